#pragma once
// Whether the processor has fused multiply-add. The exact fast paths are
// built for it and chosen at run time; without it the library answers.

#if defined(__x86_64__)
namespace talvo::engine {

inline const bool kProcessorHasFma = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") != 0;
}();

}  // namespace talvo::engine
#endif
