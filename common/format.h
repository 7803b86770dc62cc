#pragma once
// Number, station, colour and geometry helpers used by every table,
// report, label and profile: stateless, touching neither drawing nor records.

#include <array>
#include <cstdint>
#include <string>

namespace talvo::common {

// x, y, z.
using Point3 = std::array<double, 3>;

// `value` with exactly `decimals` decimals (a negative count counts as 0):
// rounded half to even, a blank before a non-negative number, "-" before a
// negative one, the point as separator ("-0.25", " 12.34", " 0.00").
// OverflowError when value x 10^decimals does not fit 32 bits.
std::string FormatNumber(double value, int decimals);
// `value` as printf's "%.*f" gives it, with no blank before it and no
// limit on its size: for log and message texts, which are not columns.
std::string FixedText(double value, int decimals);
// The same as FormatNumber for 0..9 decimals written at `out` (room for 24 chars); returns
// the end.
char* WriteFixed(char* out, double value, int decimals);

// Chainage in the hundreds-plus-metres form: 1234 -> " 12+34", -56 -> "-0+56".
std::string FormatStation(double distance);

// CAD colour index to 0x00BBGGRR: 1..255 the standard palette, 256 and 257
// (by layer, by block) white, anything else black.
std::uint32_t ConvertAciToRgb(int aci);

struct SegmentAngle {
    double tangent = 0;
    double radians = 0;
    double degrees = 0;
};

// Direction from (x1, y1) to (x2, y2), between -90 and 270 degrees, with pi
// taken as 3.14159: a vertical segment has tangent 0; a zero-length one 90.
SegmentAngle CalcSegmentAngle(double x1, double y1, double x2, double y2);

inline void CalcSegmentAngle(double x1, double y1, double x2, double y2,
                             double& tangent, double& radians, double& degrees) {
    const SegmentAngle a = CalcSegmentAngle(x1, y1, x2, y2);
    tangent = a.tangent;
    radians = a.radians;
    degrees = a.degrees;
}

// Plan length between p and q; z is ignored.
double CalcPlanDistance(const Point3& p, const Point3& q);

}  // namespace talvo::common
