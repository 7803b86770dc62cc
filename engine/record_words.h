#pragma once
// Record fields as words, for keys that are compared whole: loaded straight
// into registers, none put together in memory.

#include <bit>
#include <cstdint>
#include <cstring>

namespace talvo::engine {

inline std::uint64_t FloatBits(float x) { return std::bit_cast<std::uint32_t>(x); }

// Four characters of a fixed text from `c` on.
inline std::uint64_t Word32(const char* c) {
    std::uint32_t w;
    std::memcpy(&w, c, 4);
    return w;
}

}  // namespace talvo::engine
