#include "common/free_memory.h"

#include <cstddef>
#include <cstdlib>   // brings the C library's own macros

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace talvo::common {

#if defined(__GLIBC__)
namespace {

// Giving memory back costs a system call for every free stretch, also for
// those given back before: a pass is made only once a good deal more is
// free than after the last one.
constexpr std::size_t kWorthReturning = std::size_t(16) << 20;

// What was free after the last pass (the windows call from one thread).
std::size_t freeAfterLastPass = 0;

}  // namespace
#endif

void ReturnFreeMemory() noexcept {
#if defined(__GLIBC__)
    const std::size_t free = ::mallinfo2().fordblks;
    if (free < freeAfterLastPass + kWorthReturning) {
        if (free < freeAfterLastPass) freeAfterLastPass = free;
        return;
    }
    ::malloc_trim(0);
    freeAfterLastPass = ::mallinfo2().fordblks;
#endif
}

}  // namespace talvo::common
