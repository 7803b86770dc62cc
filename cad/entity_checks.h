#pragma once
// The checks that Space and EntityBatch share on what a caller asks to draw:
// both refuse the same input with the same message.

#include <cmath>
#include <string_view>

#include "cad/cad_errors.h"
#include "cad/cad_types.h"
#include "common/text.h"

namespace talvo::cad {

inline void CheckPoint(const Point3& p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        throw InvalidInput("a point with a coordinate that is not a number");
}

inline void CheckAboveZero(double v, const char* message) {
    if (!(v > 0) || !std::isfinite(v)) throw InvalidInput(message);
}

inline void CheckText(std::string_view s) {
    if (common::HasLineBreak(s))
        throw InvalidInput("a text with a line break cannot be stored in a single-line entity");
}

}  // namespace talvo::cad
