#pragma once
// Huge pages for large arrays filled soon after they are made.
//
// Memory comes from the standard allocator. The first touch of each 4 KiB
// page costs a fault, which is dear on virtual machines; where the system
// grants transparent huge pages, a large block advised for them costs one
// fault per 2 MiB instead.

#include <cstddef>

namespace talvo::common {

inline constexpr std::size_t kLargeBlock = std::size_t(2) << 20;

// Asks for huge pages in the 2 MiB stretches wholly inside [memory,
// memory + bytes) of memory not yet touched; nothing where the system has
// no such advice. Changes no byte.
void AdviseHugePages(void* memory, std::size_t bytes) noexcept;

}  // namespace talvo::common
