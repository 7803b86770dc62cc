#pragma once
// The option letters of a line's code (SewerLine.Status) and its conduit
// type, as the design reads them.

#include <string>
#include <string_view>

#include "common/leading_number.h"
#include "common/text.h"
#include "model/records.h"

namespace talvo::engine {

inline std::string UpperCode(const model::SewerLine& s) { return common::ToUpper(s.Status.View()); }

// Whether the code holds `letter` (an upper-case letter: in either case).
inline bool HasOption(const model::SewerLine& s, char letter) {
    for (char c : s.Status.chars)
        if (common::ToUpperAscii(c) == letter) return true;
    return false;
}

// The number read from the rest of the code after the first occurrence of
// `letter`, which the code holds.
double NumberAfterOption(const model::SewerLine& s, char letter);

// Whether the code holds `letter`, and the number read from the rest of the
// code after its first occurrence (0 when none).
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

// A size given by the code: "D" anywhere in it, for pipes as for canals
// (an inflow block's line gets "SD").
inline bool GivesSize(const model::SewerLine& s) { return HasOption(s, 'D'); }

// An existing line ("E") whose levels are both typed keeps its upstream
// invert, and takes its slope from the two where it has none; one without
// them has them placed by the design, on every pass.
inline bool KeepsOwnLevels(const model::SewerLine& s) {
    return HasOption(s, 'E') && !s.LevelsPlaced && s.InvUp != 0 && s.InvDown != 0;
}

// An open trapezoidal canal: the conduit begins with "R" in either case.
inline bool IsCanal(const model::SewerLine& s) { return common::ToUpperAscii(s.Conduit.chars[0]) == 'R'; }

// Side slope z of a canal: the number after the conduit's first character.
inline double CanalSideSlopeOf(const model::SewerLine& s) {
    return common::ReadLeadingNumber(s.Conduit.View().substr(1));
}

}  // namespace talvo::engine
