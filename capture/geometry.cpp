#include "capture/geometry.h"

#include <cmath>

#include "common/format.h"
#include "common/rounding.h"

namespace talvo::capture {

LabelPlace LateralLabelPlace(const Point3& start, const Point3& end) {
    const common::SegmentAngle dir = common::CalcSegmentAngle(start.x, start.y, end.x, end.y);
    const double r = dir.radians;
    double d = dir.degrees;
    // Lines pointing left get a text reading the other way; nearly straight
    // down gets one reading upward.
    if (d > 90 && d < 360) d -= 180;
    if (d > -90 && d < -85) d -= 180;
    // The offset keeps the text off the line; 3.14 is the program's own constant.
    double a = (r > 0 && r <= 1.571) ? r + 3.14 : r;
    if (r > -1.48 && r <= 0) a = r + 3.14;
    LabelPlace place;
    place.at.x = (start.x + end.x) / 2 - 5 * std::sin(a);
    place.at.y = (start.y + end.y) / 2 + 4 * std::cos(a);
    place.at.z = 0;
    place.rotation = d * common::kPi / 180;
    return place;
}

}  // namespace talvo::capture
