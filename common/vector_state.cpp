#include "common/vector_state.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace talvo::common {

#if defined(__x86_64__) || defined(__i386__)

namespace {
// Only this function is built for AVX; it runs only where the processor has it.
__attribute__((target("avx"))) void ZeroUpper() { _mm256_zeroupper(); }
}  // namespace

void ClearUpperVectorState() {
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) ZeroUpper();
}

#else

void ClearUpperVectorState() {}

#endif

}  // namespace talvo::common
