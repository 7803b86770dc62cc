#pragma once
// Room in the engine's large work arrays, which are kept from one command
// to the next (kept_tables.h) and so first touched once in a process.

#include <algorithm>
#include <cstddef>

#include "common/large_memory.h"

namespace talvo::engine {

// Room for `count` elements. A large network's array that spans a good
// part of a huge page takes a whole one, in a block of its own
// (common/large_memory.h): its first touch is then one fault rather than
// one a page.
template <class T>
void ReserveLarge(common::LargeVector<T>& v, std::size_t count) {
    // Rounded up: a block short of the huge page's size comes from the heap.
    if (count * sizeof(T) >= common::kLargeBlock / 8)
        count = std::max(count, (common::kLargeBlock + sizeof(T) - 1) / sizeof(T));
    v.reserve(count);
}

}  // namespace talvo::engine
