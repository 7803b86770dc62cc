#pragma once
// Plan shapes of the entities that third-party drawings carry beside lines
// and arcs: polylines with bulges and widths, ellipses, splines, hatch
// boundaries, leaders and the text of formatted (MTEXT) notes. The plan
// picture draws them and the extents (zoom, selection) bound them, so both
// read them here and agree. Records are read as stored; nothing changes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/cad_types.h"
#include "cad/dxf/drawing.h"

namespace talvo::cad {

// The fields of one record as the record_fields readers give them (the
// first tag of a code in the record's own data, numbers read the same way),
// found in one pass over its tags and each number read once: the picture
// and the extents read a dozen fields of every entity, some twice, and a
// look-up apiece went over each record a dozen times, whole for each field
// it lacks.
class Fields {
public:
    explicit Fields(const Record& r);
    // A record still held as its text is split into `room` rather than into
    // the record itself (a drawing read from a file stays as lean as read);
    // `room` must outlive these fields and serve nothing else meanwhile.
    Fields(const Record& r, std::vector<Tag>& room);
    const Record& record() const { return *r_; }
    std::string_view Type() const { return tags_ == end_ ? std::string_view{} : tags_->value(); }

    // As Record::Find, FieldReal, FieldInt, FieldText and FieldPoint.
    const Tag* Find(int code) const {
        if (code >= 0 && code < kCodes && kSlot[std::size_t(code)] != kNone) return first_[kSlot[std::size_t(code)]];
        return FindSlow(code);
    }
    std::optional<double> Real(int code) const;
    double Real(int code, double fallback) const { return Real(code).value_or(fallback); }
    std::optional<long long> Int(int code) const;
    long long Int(int code, long long fallback) const { return Int(code).value_or(fallback); }
    std::optional<std::string_view> Text(int code) const;
    std::optional<Point3> Point(int code) const;

    // The record's tags before its XData (Record::XDataStart).
    const Tag* begin() const { return tags_; }
    const Tag* OwnEnd() const { return xdata_; }

private:
    static constexpr int kCodes = 500;
    static constexpr std::uint8_t kNone = 0xFF;
    static const std::array<std::uint8_t, kCodes> kSlot;
    static constexpr std::size_t kSlots = 48;
    static_assert(kSlots <= 64, "a bit per slot in read_ and valid_");
    const Tag* FindSlow(int code) const;
    void Index();

    const Record* r_;
    const Tag* tags_;
    const Tag* end_;     // all tags
    const Tag* own_;     // first tag of code 1000 or more
    const Tag* xdata_;   // first tag of code 1001
    std::array<const Tag*, kSlots> first_{};
    // Numbers of the slots read so far (bit per slot), and which of them are numbers.
    mutable std::uint64_t read_ = 0, valid_ = 0;
    mutable std::array<double, kSlots> reals_;
};

// A 2D polyline (LWPOLYLINE or POLYLINE) with its bulges and widths; meshes
// and face lists give no vertices.
struct PathData {
    std::vector<Point3> pts;
    std::vector<double> bulges, startWidths, endWidths;
    bool closed = false;
};
PathData ReadPath(const Record& r);
PathData ReadPath(const Fields& r);
// The same into `out`, whose vectors keep their room from one path to the next.
void ReadPath(const Fields& r, PathData& out);

// Points along a bulged segment from p to q (both ends included); a straight
// segment gives its two ends. maxStep bounds the angle step (radians).
std::vector<Point3> BulgePoints(const Point3& p, const Point3& q, double bulge, double maxStep = 0.1);
// The same points appended to `out`.
void AppendBulgePoints(std::vector<Point3>& out, const Point3& p, const Point3& q, double bulge, double maxStep = 0.1);

// Points along an ELLIPSE from its start to its end parameter.
std::vector<Point3> EllipsePoints(const Record& r);
std::vector<Point3> EllipsePoints(const Fields& r);

// The curve of a SPLINE: from its control points and knots (rational where
// weighted); through its fit points when it stores no control points.
std::vector<Point3> SplinePoints(const Record& r);
std::vector<Point3> SplinePoints(const Fields& r);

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
HatchData ReadHatch(const Fields& r);

// The vertices of a LEADER.
std::vector<Point3> LeaderPoints(const Record& r);
std::vector<Point3> LeaderPoints(const Fields& r);

// Text of a TEXT or attribute with the %% codes made into their characters
// (diameter, degree, plus-minus) and the underline/overline toggles removed.
std::string PlainText(std::string_view raw);

// The stored text of an MTEXT (groups 3 then 1).
std::string MTextRaw(const Record& r);
std::string MTextRaw(const Fields& r);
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
MTextLayout LayoutMText(const Fields& r);

// Width of a character in text heights that extents and wrapping assume.
inline constexpr double kCharWidth = 0.8;
// Characters of a text as shown (UTF-8 sequences counted once).
std::size_t ShownLength(std::string_view s);

// Whether an entity in object coordinates is seen mirrored from above
// (extrusion pointing down): its x is then negated.
bool ExtrusionDown(const Record& r);
bool ExtrusionDown(const Fields& r);

}  // namespace talvo::cad
