#pragma once
// Plan geometry the capture commands share: the point tolerance of the
// network (ends meet when X and Y each differ by less than 0.1) and the
// placement of lateral labels.

#include "cad/cad_types.h"

namespace talvo::capture {

using Point3 = cad::Point3;

// Two line ends meet when X and Y each differ by less than this (strictly).
inline constexpr double kPointTolerance = 0.1;

inline bool Coincide(const Point3& a, const Point3& b) {
    double dx = a.x - b.x, dy = a.y - b.y;
    return dx < kPointTolerance && dx > -kPointTolerance && dy < kPointTolerance &&
           dy > -kPointTolerance;
}

// Where the lateral label of a line stands and how it is turned (radians),
// so that it reads along the line beside its midpoint.
struct LabelPlace {
    Point3 at;
    double rotation = 0;
};
LabelPlace LateralLabelPlace(const Point3& start, const Point3& end);

}  // namespace talvo::capture
