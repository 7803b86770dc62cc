#include "common/free_memory.h"

#include <cstddef>
#include <cstdlib>   // brings the C library's own macros

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace talvo::common {

namespace {
// Trimming walks every free block and gives its pages back, and the next
// command faults them in again: on a large drawing that costs a quarter of
// a command such as Region when it runs after every refresh. Below this
// much free memory the allocator keeps it for the next command.
constexpr std::size_t kKeptFree = std::size_t(32) << 20;
}  // namespace

void ReturnFreeMemory() noexcept {
#if defined(__GLIBC__)
    if (::mallinfo2().fordblks < kKeptFree) return;
    ::malloc_trim(0);
#endif
}

}  // namespace talvo::common
