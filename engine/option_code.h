#pragma once
// The option letters of a line's code (SewerLine.Status) and its conduit
// type, as the design reads them.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/leading_number.h"
#include "common/text.h"
#include "model/records.h"

namespace talvo::engine {

inline std::string UpperCode(const model::SewerLine& s) { return common::ToUpper(s.Status.View()); }

// Asked many times in every line's design: the seven characters of the
// code tested at once, a letter in either case.
inline bool HasOption(const model::SewerLine& s, char letter) {
    if (letter >= 'a' && letter <= 'z') return false;   // an upper-cased code never holds one
    static_assert(sizeof s.Status.chars == 7);
    if (letter < 'A' || letter > 'Z') {
        for (char c : s.Status.chars)
            if (c == letter) return true;
        return false;
    }
    // A byte is the letter in either case when, with the case bit set, it is
    // the lower-case letter; the eighth byte stays 0, which is no letter.
    // Two overlapping words, read straight into registers.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    std::uint32_t low = 0, high = 0;
    std::memcpy(&low, s.Status.chars.data(), 4);
    std::memcpy(&high, s.Status.chars.data() + 3, 4);
    const std::uint64_t code = low | static_cast<std::uint64_t>(high) << 24;
    const std::uint64_t x = (code | 0x20 * kOnes) ^ (static_cast<std::uint64_t>(letter | 0x20) * kOnes);
    return ((x - kOnes) & ~x & 0x80 * kOnes) != 0;   // some byte of x is 0
}

// The number read from the rest of the code after the first occurrence of
// `letter`, which the code holds.
double NumberAfterOption(const model::SewerLine& s, char letter);

// Whether the code holds `letter`, and the number read from the rest of the
// code after its first occurrence (0 when none). Most codes hold no such
// letter: they take the look alone, in line.
inline bool NumberAfter(const model::SewerLine& s, char letter, double& number) {
    if (!HasOption(s, letter)) {
        number = 0;
        return false;
    }
    number = NumberAfterOption(s, letter);
    return true;
}

// The Manning n after "N" in the code when it lies in 0.01..0.04, else
// the table's `tableN`.
inline double CodeNOr(const model::SewerLine& s, double tableN) {
    double n = 0;
    return NumberAfter(s, 'N', n) && n >= 0.01 && n <= 0.04 ? n : tableN;
}

// An open trapezoidal canal: the conduit begins with "R" in either case.
inline bool IsCanal(const model::SewerLine& s) { return common::ToUpperAscii(s.Conduit.chars[0]) == 'R'; }

// Side slope z of a canal: the number after the conduit's first character.
inline double CanalSideSlopeOf(const model::SewerLine& s) {
    return common::ReadLeadingNumber(s.Conduit.View().substr(1));
}

}  // namespace talvo::engine
