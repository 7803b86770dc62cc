#pragma once
// Which bytes of two records differ, as one bit per byte. Several
// comparisons of the same pair, each blind to other fields, then cost a
// mask each: no copy of a record with fields written over (whose narrow
// stores a comparison's wide loads would wait for), and no library call.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace talvo::engine {

// Bit k % 64 of word k / 64 stands for byte k of a T.
template <class T>
struct ByteBits {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) >= 16);
    static constexpr std::size_t kWords = (sizeof(T) + 63) / 64;
    std::array<std::uint64_t, kWords> words{};

    // The bytes of the field at `offset`, `size` bytes long.
    static constexpr ByteBits Field(std::size_t offset, std::size_t size) {
        ByteBits b;
        for (std::size_t k = offset; k < offset + size; ++k) b.words[k / 64] |= std::uint64_t{1} << (k % 64);
        return b;
    }
    constexpr ByteBits operator|(const ByteBits& o) const {
        ByteBits b;
        for (std::size_t w = 0; w < kWords; ++w) b.words[w] = words[w] | o.words[w];
        return b;
    }
    // Whether a byte is set outside `ignored`.
    bool AnyBut(const ByteBits& ignored) const {
        std::uint64_t any = 0;
        for (std::size_t w = 0; w < kWords; ++w) any |= words[w] & ~ignored.words[w];
        return any != 0;
    }
    bool Any() const { return AnyBut(ByteBits{}); }
};

// The bytes where a and b differ, padding included. In line: a call would
// cost as much as the comparison.
template <class T>
[[gnu::always_inline]] inline ByteBits<T> DifferingBytes(const T& a, const T& b) {
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    ByteBits<T> d;
    // Sixteen bytes at a time, the last sixteen overlapping the ones before.
    auto put = [&](std::size_t at, std::uint32_t differ) {
        d.words[at / 64] |= std::uint64_t{differ} << (at % 64);
        if (at % 64 > 48) d.words[at / 64 + 1] |= std::uint64_t{differ} >> (64 - at % 64);
    };
    auto chunk = [&](std::size_t at) {
#if defined(__SSE2__)
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + at));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + at));
        put(at, ~static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu);
#else
        std::uint32_t differ = 0;
        for (std::size_t k = 0; k < 16; ++k) differ |= std::uint32_t{pa[at + k] != pb[at + k]} << k;
        put(at, differ);
#endif
    };
    std::size_t at = 0;
    for (; at + 16 <= sizeof(T); at += 16) chunk(at);
    if (at < sizeof(T)) chunk(sizeof(T) - 16);
    return d;
}

}  // namespace talvo::engine
