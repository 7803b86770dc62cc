/*
 * Holds the small calculations the label commands share: angles, colour classes, number texts and
 * conduit code tests. Each result depends on the arguments alone, so calls may come in any order.
 */
#include "plan/annotation/label_rules.h"

#include <cmath>

#include "common/format.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "common/text.h"

namespace talvo::annotation {

double LineDegrees(const cad::Point3& p1, const cad::Point3& p2) {
    return common::CalcSegmentAngle(p1.x, p1.y, p2.x, p2.y).degrees;
}

// The first step can lead into the second: 93 becomes -87 and then -267, the same direction as 93,
// so a line barely left of vertical still reads upward. An angle of 135 stops at -45.
double ReadingDegrees(double d) {
    if (d > 90 && d < 360) d -= 180;
    if (d < -85 && d > -90) d -= 180;
    return d;
}

double ReadingRadians(double degrees, double pi) { return ReadingDegrees(degrees) * pi / 180; }

double OffsetAngle(double r) {
    if ((r > 0 && r <= 1.571) || (r > -1.48 && r < 0)) return r + 3.14;
    return r;
}

cad::Point3 OffsetNormal(double r) {
    const double a = OffsetAngle(r);
    return {-std::sin(a), std::cos(a), 0};
}

// Upper limits belong to their class: 2 gives 6, while 2.1 gives 5.
int DepthLabelColour(float h) {
    if (h <= 2) return 6;
    if (h <= 3) return 5;
    if (h <= 4) return 4;
    if (h <= 5) return 3;
    if (h <= 6) return 2;
    return 1;
}

// Here a limit opens the next class: exactly 1 gives 4, not 3.
int ArrowColour(float vd) {
    if (vd <= 0) return 0;
    if (vd < 0.3f) return 1;
    if (vd < 0.6f) return 2;
    if (vd < 1) return 3;
    if (vd < 2) return 4;
    if (vd < 3) return 5;
    return 6;
}

// A depth of 0.5 or 1.5 gives 1, 6.5 gives 6, and from 7 on it is 7.
int MarkerColour(float d) {
    if (d <= 0) return 0;
    for (int k = 1; k <= 6; ++k)
        if (d < static_cast<float>(k + 1)) return k;
    return 7;
}

std::string SingleText(double v) { return common::PlainForm(v, common::Precision::Single); }
std::string DoubleText(double v) { return common::PlainForm(v, common::Precision::Double); }

double Rounded(double v, int decimals) { return common::RoundToDecimals(v, decimals); }

std::string TrimmedNumber(double v, int decimals) {
    return std::string(common::Trim(common::FormatNumber(v, decimals)));
}

namespace {
std::string_view TrimBlanksAndNuls(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}
}  // namespace

bool IsCanalCode(std::string_view conduit) {
    const std::string_view s = common::TrimLeft(conduit);
    return !s.empty() && common::ToUpperAscii(s.front()) == 'R';
}

// Stricter than IsCanalCode: "R1" passes there but not here.
bool IsPlainCanalCode(std::string_view conduit) { return common::SameName(TrimBlanksAndNuls(conduit), "R"); }

}  // namespace talvo::annotation
