#pragma once
// The rules by which the plan labels are laid out and coloured: the reading
// angle of a label along a line, the side a label is offset to, the depth
// and velocity classes, and the number texts joined to label prefixes.
// Pure functions: no drawing, no records.

#include <string>
#include <string_view>

#include "cad/cad_types.h"

namespace talvo::annotation {

// Direction of a line from (x1, y1) to (x2, y2) in degrees, above -90 and at
// most 270 (east 0, north 90, west 180, south 270).
double LineDegrees(const cad::Point3& p1, const cad::Point3& p2);

// The angle a label along a line of direction `degrees` is turned by so that
// it reads from left to right or upward: 180 off when the line points to the
// left, 180 more within 5 degrees below due south-east of vertical.
double ReadingDegrees(double degrees);

// The reading angle in radians, converted with the factor each command
// uses: 3.14159 for Set Data and DS Block, 3.14 for the result labels.
double ReadingRadians(double degrees, double pi);

// The side Set Data offsets its labels to: a unit normal n = (-sin a, cos a)
// of the offset angle a, which is the direction r turned by 3.14 for lines
// in the first quarter and for lines just east of south.
double OffsetAngle(double radians);
cad::Point3 OffsetNormal(double radians);

// Set Data's depth class of the upstream depth h (colour of the depth label).
int DepthLabelColour(float h);
// Direct's colour of a flow arrow by velocity and of a manhole marker by
// depth; 0 when none is set (velocity or depth 0 or below).
int ArrowColour(float vd);
int MarkerColour(float depth);

// A number as a label joins it to its text: its shortest plain decimal form
// (2.3, 1.05, 35). Single for values stored in single precision, Double for
// computed values.
std::string SingleText(double v);
std::string DoubleText(double v);

// Value rounded to `decimals`, a half to the even neighbour.
double Rounded(double v, int decimals);

// `FormatNumber` without its leading and trailing blanks.
std::string TrimmedNumber(double v, int decimals);

// Whether a conduit code marks an open canal: for the station blocks, the
// code begins (after blanks) with R in either case; for the size labels, it
// is exactly R (trailing blanks aside).
bool IsCanalCode(std::string_view conduit);
bool IsPlainCanalCode(std::string_view conduit);

}  // namespace talvo::annotation
