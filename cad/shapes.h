#pragma once
// Plan shapes of the entities that third-party drawings carry beside lines
// and arcs: polylines with bulges and widths, ellipses, splines, hatch
// boundaries, leaders and the text of formatted (MTEXT) notes. The plan
// picture draws them and the extents (zoom, selection) bound them, so both
// read them here and agree. Records are read as stored; nothing changes.

#include <string>
#include <string_view>
#include <vector>

#include "cad/cad_types.h"
#include "cad/dxf/drawing.h"

namespace talvo::cad {

// A 2D polyline (LWPOLYLINE or POLYLINE) with its bulges and widths; meshes
// and face lists give no vertices.
struct PathData {
    std::vector<Point3> pts;
    std::vector<double> bulges, startWidths, endWidths;
    bool closed = false;
};
PathData ReadPath(const Record& r);

// Points along a bulged segment from p to q (both ends included); a straight
// segment gives its two ends. maxStep bounds the angle step (radians).
std::vector<Point3> BulgePoints(const Point3& p, const Point3& q, double bulge, double maxStep = 0.1);

// Points along an ELLIPSE from its start to its end parameter.
std::vector<Point3> EllipsePoints(const Record& r);

// The curve of a SPLINE: from its control points and knots (rational where
// weighted); through its fit points when it stores no control points.
std::vector<Point3> SplinePoints(const Record& r);

// A B-spline of the given degree; knots and weights that do not fit the
// control points are replaced by a clamped uniform vector and unit weights.
std::vector<Point3> BSplinePoints(int degree, std::vector<double> knots, const std::vector<Point3>& control,
                                  std::vector<double> weights, int samples);

// The boundary loops of a HATCH (in plan, arcs, ellipses and splines made
// into points), whether it is a solid (or gradient) fill, and its pattern.
struct HatchData {
    std::vector<std::vector<Point3>> loops;
    bool solid = false;
    std::string pattern;
    // Pattern lines: angle (degrees), base point, offset to the next line,
    // dashes (positive drawn, negative gaps).
    struct Line {
        double angle = 0;
        Point3 base, offset;
        std::vector<double> dashes;
    };
    std::vector<Line> lines;
};
HatchData ReadHatch(const Record& r);

// The vertices of a LEADER.
std::vector<Point3> LeaderPoints(const Record& r);

// Text of a TEXT or attribute with the %% codes made into their characters
// (diameter, degree, plus-minus) and the underline/overline toggles removed.
std::string PlainText(std::string_view raw);

// The stored text of an MTEXT (groups 3 then 1).
std::string MTextRaw(const Record& r);
// The lines an MTEXT shows: inline formatting removed, paragraph breaks
// (\P) start a new line, stacked fractions written inline ("1/2"), and lines
// wrapped at spaces to the reference width when one is set (0: no wrap),
// measured with the same character width the extents use.
std::vector<std::string> MTextLines(std::string_view raw, double height, double width);

// How an MTEXT lies: its lines, height, line pitch, rotation (radians),
// attachment (1..9) and the corners of its box in order round.
struct MTextLayout {
    std::vector<std::string> lines;
    Point3 at;
    double height = 1, pitch = 5.0 / 3.0, rotation = 0, width = 0;
    int attachment = 1;
    std::vector<Point3> corners;
};
MTextLayout LayoutMText(const Record& r);

// Width of a character in text heights that extents and wrapping assume.
inline constexpr double kCharWidth = 0.8;
// Characters of a text as shown (UTF-8 sequences counted once).
std::size_t ShownLength(std::string_view s);

// Whether an entity in object coordinates is seen mirrored from above
// (extrusion pointing down): its x is then negated.
bool ExtrusionDown(const Record& r);

}  // namespace talvo::cad
