#pragma once
// Huge pages for large arrays filled soon after they are made.
//
// Memory comes from the standard allocator. The first touch of each 4 KiB
// page costs a fault, which is dear on virtual machines; where the system
// grants transparent huge pages, a large block advised for them costs one
// fault per 2 MiB instead.

#include <cstddef>
#include <vector>

namespace talvo::common {

inline constexpr std::size_t kLargeBlock = std::size_t(2) << 20;

// Asks for huge pages in the 2 MiB stretches wholly inside [memory,
// memory + bytes) of memory not yet touched; nothing where the system has
// no such advice. Changes no byte.
void AdviseHugePages(void* memory, std::size_t bytes) noexcept;

// For callers written when large blocks had an allocator of their own:
// zero-filled memory from the standard allocator, advised for huge pages.
// Throws std::bad_alloc when none is left.
void* AllocateLarge(std::size_t bytes);
// Gives back what AllocateLarge returned.
void FreeLarge(void* memory, std::size_t bytes) noexcept;
template <class T>
using LargeVector = std::vector<T>;

}  // namespace talvo::common
