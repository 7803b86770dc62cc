#include "common/large_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace talvo::common {

namespace {

std::size_t RoundedUp(std::size_t bytes) {
    if (bytes > std::size_t(-1) - kLargeBlock) throw std::bad_alloc();
    return (bytes + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
}

}  // namespace

void* AllocateLarge(std::size_t bytes) {
    const std::size_t size = RoundedUp(bytes == 0 ? 1 : bytes);
    // Mapped with one block to spare, then trimmed to a 2 MiB boundary: the
    // kernel only backs aligned 2 MiB ranges with huge pages.
    void* mapped = ::mmap(nullptr, size + kLargeBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::uintptr_t tail = aligned + size;
    const std::uintptr_t end = start + size + kLargeBlock;
    if (end > tail) ::munmap(reinterpret_cast<void*>(tail), end - tail);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void FreeLarge(void* memory, std::size_t bytes) noexcept {
    if (memory != nullptr) ::munmap(memory, RoundedUp(bytes == 0 ? 1 : bytes));
}

void AdviseHugePages(void* memory, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t from = (start + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
    const std::uintptr_t to = (start + bytes) / kLargeBlock * kLargeBlock;
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}

}  // namespace talvo::common
