#include "common/free_memory.h"

#include <cstdlib>   // brings the C library's own macros

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace talvo::common {

void ReturnFreeMemory() noexcept {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace talvo::common
