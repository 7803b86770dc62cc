/*
 * Trims a block to whole 2 MiB stretches before calling madvise.
 */
#include "common/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace talvo::common {

void AdviseHugePages(void* memory, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t from = (start + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
    const std::uintptr_t to = (start + bytes) / kLargeBlock * kLargeBlock;
    // A small block can give `to` below `from`, and the unsigned difference would wrap.
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}

}  // namespace talvo::common
