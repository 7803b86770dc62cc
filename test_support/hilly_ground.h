#pragma once
// A hilly town with steps, from any network of records: the ground rises in
// terraces away from a point (the outlet of a generated tree lies at 0, 0),
// so that the lines crossing a terrace edge fall steeply. Deep enough
// steps leave such a line's depth beyond a profile band's level window.

#include <cmath>

#include "model/project_data.h"

namespace talvo::testing {

// Every line end `rise` m higher for each whole `step` m of its distance
// from (x0, y0); both ends of a manhole rise alike.
inline void AddGroundSteps(model::ProjectData& d, double step, double rise, double x0 = 0, double y0 = 0) {
    const auto lift = [&](float x, float y) {
        return static_cast<float>(rise * std::floor(std::hypot(x - x0, y - y0) / step));
    };
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
        s.GrUp += lift(s.X1, s.Y1);
        s.GrDown += lift(s.X2, s.Y2);
    }
}

}  // namespace talvo::testing
