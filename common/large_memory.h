#pragma once
// Memory for large arrays filled soon after they are made.
//
// The first touch of each 4 KiB page costs a fault in the kernel, and on
// virtual machines each fault is expensive: a 26 MB array costs thousands
// of them. Blocks of 2 MiB and more are mapped on their own, aligned to
// 2 MiB and advised for transparent huge pages, so a first touch costs one
// fault per 2 MiB where the system grants them (and the usual faults where
// it does not). Smaller blocks come from the ordinary heap.

#include <cstddef>
#include <new>
#include <vector>

namespace talvo::common {

inline constexpr std::size_t kLargeBlock = std::size_t(2) << 20;

// Zero-filled memory of `bytes`; throws std::bad_alloc when none is left.
void* AllocateLarge(std::size_t bytes);
// Gives back what AllocateLarge returned for the same `bytes`.
void FreeLarge(void* memory, std::size_t bytes) noexcept;

// Memory from AllocateLarge that its owner will fill from the front over
// the next moments: background threads fault its pages in, 2 MiB at a
// time from `memory` (blocks in the order they were given), while the
// owner works on what it has. On a virtual
// machine the first touch of fresh memory may cost milliseconds per huge
// page in the host; this moves that wait off the owner's thread. The
// contents are not changed (an untouched page reads as zeros either way).
// FreeLarge of the block first stops whatever is still to do in it.
// Where no thread can be started the owner's own touches fault the pages.
void PopulateAhead(void* memory, std::size_t bytes) noexcept;
// Whether no page of [memory, memory + bytes) waits for, or is being
// faulted in by, those threads: an owner that has a block ready in time
// takes it, and otherwise goes on with what costs it only small faults
// rather than wait on a huge page itself.
bool PopulatedAhead(const void* memory, std::size_t bytes) noexcept;

// Asks for huge pages in the 2 MiB stretches wholly inside [memory,
// memory + bytes) of memory not yet touched (a large heap block); nothing
// where the system has no such advice.
void AdviseHugePages(void* memory, std::size_t bytes) noexcept;

// A standard allocator that takes large blocks through AllocateLarge.
template <class T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() noexcept = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= kLargeBlock) {
            void* p = AllocateLarge(bytes);
            // A vector that grows copies its elements into the front and
            // fills the back later: the back half is faulted in meanwhile.
            const std::size_t half = bytes / 2 / kLargeBlock * kLargeBlock;
            if (half > 0) PopulateAhead(static_cast<char*>(p) + half, bytes - half);
            return static_cast<T*>(p);
        }
        return static_cast<T*>(::operator new(bytes, std::align_val_t(alignof(T))));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= kLargeBlock)
            FreeLarge(p, bytes);
        else
            ::operator delete(p, bytes, std::align_val_t(alignof(T)));
    }
    template <class U>
    bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

template <class T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace talvo::common
