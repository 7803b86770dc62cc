#pragma once
// The curve data view: what the three-point intensity curve of one return
// period gives for fifteen durations, ten minutes apart from its first point,
// so the engineer sees the curve before the design uses it.

#include <array>
#include <optional>
#include <string>

#include "model/records.h"

namespace talvo::project {

inline constexpr int kCurveTableRows = 15;
inline constexpr double kCurveTableStep = 10;   // minutes between rows

struct CurveTableRow {
    double duration = 0;                  // min
    std::optional<double> intensity;      // mm/hr; none where the curve gives no value
    std::string label;                    // the duration with a sign blank: " 15"
    std::string value;                    // the intensity, shortest form; empty without one
};

// Intensity at duration t as the design computes it: straight-line
// interpolation of ln I over ln t between the first two points up to T2, on
// the line through the last two beyond (also past T3). None when a logarithm
// or the slope is undefined (a duration or intensity not above zero, two
// equal durations).
std::optional<double> CurveIntensity(const model::IntensityCurve& curve, double t);

// Rows for t = T1, T1 + 10, ..., T1 + 140.
std::array<CurveTableRow, kCurveTableRows> CurveTable(const model::IntensityCurve& curve);

}  // namespace talvo::project
