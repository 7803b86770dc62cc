#pragma once
// Sets of bytes of a record, and whether two records differ outside such a
// set. Records are compared byte by byte: the same bytes are the same
// values, bit for bit. A record copied whole keeps its padding; a padding
// byte or a sign of zero that differ cost only a reuse, never a wrong one.
//
// A design visit compares three records of its line, so the comparison runs
// a word at a time: each word of a set holds 0xFF in the bytes that are in
// it, and two records' words differ outside it when their exclusive or has
// a bit left beyond it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace talvo::engine {

template <class T>
struct ByteSet {
    static_assert(std::is_trivially_copyable_v<T>);
    static constexpr std::size_t kWords = (sizeof(T) + 7) / 8;
    std::array<std::uint64_t, kWords> words{};

    static ByteSet Field(std::size_t offset, std::size_t size) {
        unsigned char bytes[kWords * 8] = {};
        for (std::size_t k = offset; k < offset + size && k < sizeof(T); ++k) bytes[k] = 0xFF;
        ByteSet b;
        std::memcpy(b.words.data(), bytes, sizeof bytes);
        return b;
    }
    ByteSet operator|(const ByteSet& o) const {
        ByteSet b;
        for (std::size_t k = 0; k < kWords; ++k) b.words[k] = words[k] | o.words[k];
        return b;
    }
    // Whether byte `k` of the record is in the set.
    bool Has(std::size_t k) const {
        unsigned char bytes[kWords * 8];
        std::memcpy(bytes, words.data(), sizeof bytes);
        return bytes[k] != 0;
    }
};

// Whether a and b differ in a byte that is not in `ignored`, padding
// included. The last word of a record whose size is no multiple of eight
// reads its tail with zeros after it, in both.
template <class T>
bool DiffersBeyond(const T& a, const T& b, const ByteSet<T>& ignored) {
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    constexpr std::size_t kWhole = sizeof(T) / 8;
    for (std::size_t k = 0; k < kWhole; ++k) {
        std::uint64_t u, v;
        std::memcpy(&u, x + 8 * k, 8);
        std::memcpy(&v, y + 8 * k, 8);
        if (((u ^ v) & ~ignored.words[k]) != 0) return true;
    }
    if constexpr (sizeof(T) % 8 != 0) {
        std::uint64_t u = 0, v = 0;
        std::memcpy(&u, x + 8 * kWhole, sizeof(T) % 8);
        std::memcpy(&v, y + 8 * kWhole, sizeof(T) % 8);
        if (((u ^ v) & ~ignored.words[kWhole]) != 0) return true;
    }
    return false;
}

// Two fixed-length texts with the same characters. Compared with a size
// the compiler sees, so that it compares in place: the texts' own
// comparison calls the library, and a visit compares several.
template <class Text>
bool SameText(const Text& a, const Text& b) {
    return std::memcmp(a.chars.data(), b.chars.data(), sizeof a.chars) == 0;
}

}  // namespace talvo::engine
