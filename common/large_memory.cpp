/*
 * Takes zeroed blocks from calloc and advises them before the caller first writes; free releases
 * them.
 */
#include "common/large_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace talvo::common {

void AdviseHugePages(void* memory, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    // 3 MiB starting at address 1 MiB gives the stretch from 2 to 4 MiB.
    const std::uintptr_t from = (start + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
    const std::uintptr_t to = (start + bytes) / kLargeBlock * kLargeBlock;
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}

void* AllocateLarge(std::size_t bytes) {
    // One byte for an empty request, so that null means only failure.
    void* p = std::calloc(1, bytes == 0 ? 1 : bytes);
    if (!p) throw std::bad_alloc();
    AdviseHugePages(p, bytes);
    return p;
}

void FreeLarge(void* memory, std::size_t) noexcept { std::free(memory); }

}  // namespace talvo::common
