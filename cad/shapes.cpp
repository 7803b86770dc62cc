/*
 * Turns drawing records, which are lists of coded tags, into plain geometry and text: point lists
 * for curves, vertex arrays for polylines, loops and pattern lines for hatches, and wrapped lines
 * with a corner box for notes. Fields indexes a record's tags once, and the readers work on it;
 * the overloads taking a Record build a Fields and pass it on. Values found by code go through
 * that index, while data whose meaning depends on order is walked tag by tag, for hatches with a
 * Cursor. Missing or unreadable values mostly fall back to defaults, and counts and curve steps
 * are capped, so a damaged record still gives a bounded result.
 */
#include "cad/shapes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <optional>

#include "cad/record_fields.h"

namespace talvo::cad {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// Curves are made into at most this many points, whatever the drawing says.
constexpr int kMaxCurvePoints = 4096;
// Counts read from a record are trusted only this far.
constexpr std::size_t kMaxCount = 1'000'000;

// Reads the tags of a record one after another; the hatch's boundary data is
// a sequence whose meaning depends on the counts before it.
class Cursor {
public:
    // The walk ends where the record's own tags end, so extended data is not taken for boundary
    // data. The cursor points into the tags of the Fields, which must outlive it.
    explicit Cursor(const Fields& r) : tags_(r.begin()), end_(std::size_t(r.OwnEnd() - r.begin())) {}
    bool AtEnd() const { return i_ >= end_; }
    // The -1 past the end matches no code asked for, so the readers below return their fallback
    // there without an end check of their own.
    int Code() const { return AtEnd() ? -1 : tags_[i_].code; }
    std::size_t Left() const { return end_ - std::min(i_, end_); }
    void Skip() { ++i_; }
    // The value of the current tag when it has this code (then consumed).
    std::optional<double> Real(int code) {
        // A tag with another code stays where it is, which is what makes optional tags work. A
        // matching tag is consumed even when its value does not parse, so an empty result can mean
        // either case.
        if (Code() != code) return std::nullopt;
        return ParseReal(tags_[i_++].value());
    }
    double Real(int code, double fallback) { return Real(code).value_or(fallback); }
    long long Int(int code, long long fallback) {
        if (Code() != code) return fallback;
        return ParseInt(tags_[i_++].value()).value_or(fallback);
    }
    Point3 Xy(int code) {
        Point3 p;
        p.x = Real(code, 0);
        p.y = Real(code + 10, 0);
        return p;
    }
    // Moves to the next tag with this code; false when there is none.
    bool SeekTo(int code) {
        while (!AtEnd() && Code() != code) ++i_;
        return !AtEnd();
    }
    // A stated count cannot exceed the tags that remain by more than one: 5000000 with 12 tags
    // left gives 13. Callers reserve memory by this number, and their loops also stop at the first
    // unexpected code. Zero, negative and missing counts give 0.
    std::size_t Count(int code) {
        const long long n = Int(code, 0);
        return n <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), std::min(Left() + 1, kMaxCount));
    }

private:
    const Tag* tags_;
    std::size_t end_;
    std::size_t i_ = 0;
};

// Number of equal steps, none larger than maxStep unless the cap is reached. A full turn at a 64th
// of a turn gives 64, a quarter turn 16; a sweep that is not finite gives 1, so callers can divide
// by the result.
int StepsFor(double sweep, double maxStep) {
    const double n = std::ceil(std::fabs(sweep) / maxStep);
    return static_cast<int>(std::clamp(std::isfinite(n) ? n : 1.0, 1.0, double(kMaxCurvePoints)));
}

// Points of a circular arc from angle a0 through a signed sweep.
void ArcPoints(std::vector<Point3>& out, const Point3& c, double r, double a0, double sweep) {
    // n steps give n + 1 points, both ends included. A negative sweep runs clockwise.
    const int n = StepsFor(sweep, kTwoPi / 64);
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + sweep * i / n;
        out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a), c.z});
    }
}

void EllipseArcPoints(std::vector<Point3>& out, const Point3& c, const Point3& major, double ratio, double t0,
                      double sweep, bool mirrored) {
    // The minor axis is the major one turned a quarter and scaled by the ratio. Major (10, 0) with
    // ratio 0.5 gives (0, 5), or (0, -5) when mirrored, which reverses the direction of travel.
    const Point3 minor = mirrored ? Point3{major.y * ratio, -major.x * ratio, 0}
                                  : Point3{-major.y * ratio, major.x * ratio, 0};
    const int n = StepsFor(sweep, kTwoPi / 64);
    for (int i = 0; i <= n; ++i) {
        const double t = t0 + sweep * i / n;
        out.push_back({c.x + major.x * std::cos(t) + minor.x * std::sin(t),
                       c.y + major.y * std::cos(t) + minor.y * std::sin(t), c.z});
    }
}

// Brings the turn from one angle to the other into the range above 0 up to a full turn. From 350
// to 10 degrees the difference is -340, and adding 360 gives 20. Equal angles give a full turn,
// not an empty arc.
double CcwSweep(double from, double to) {
    double s = std::fmod(to - from, kTwoPi);
    if (s <= 1e-12) s += kTwoPi;
    return s;
}

// A smooth curve through fit points (Catmull-Rom), for splines stored by them.
std::vector<Point3> ThroughPoints(const std::vector<Point3>& fit) {
    if (fit.size() < 3) return fit;
    std::vector<Point3> out;
    const std::size_t n = fit.size();
    // Steps per segment shrink as points grow: 100 points get 8 each, 1000 get 4, and beyond 4096
    // each segment gets just its start.
    const int sub = static_cast<int>(std::clamp<std::size_t>(kMaxCurvePoints / n, 1, 8));
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // At both ends the missing neighbour is replaced by the end point itself, so the first and
        // last segments need no formula of their own.
        const Point3& p0 = fit[i == 0 ? 0 : i - 1];
        const Point3& p1 = fit[i];
        const Point3& p2 = fit[i + 1];
        const Point3& p3 = fit[std::min(i + 2, n - 1)];
        for (int k = 0; k < sub; ++k) {
            // At t = 0 the formula gives p1 exactly, so the curve passes through the fit points. t
            // stops short of 1 because the next segment starts there.
            const double t = double(k) / sub, t2 = t * t, t3 = t2 * t;
            auto f = [&](double a, double b, double c, double d) {
                return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
            };
            out.push_back({f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y), f(p0.z, p1.z, p2.z, p3.z)});
        }
    }
    // The loop writes segment starts, so the final point has to be added here.
    out.push_back(fit.back());
    return out;
}

// Writes a code point as one to four bytes: 0xB0 becomes C2 B0. Values of 0x110000 and above add
// nothing.
void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x110000) {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Splits a paragraph at spaces so that no line is wider than the width
// (a single long word keeps its own line).
void WrapInto(std::vector<std::string>& lines, const std::string& paragraph, double maxChars) {
    // A limit of 0 or one that is not a number turns wrapping off. The length counts characters,
    // not bytes, as the limit does.
    if (!(maxChars > 0) || double(ShownLength(paragraph)) <= maxChars) {
        lines.push_back(paragraph);
        return;
    }
    std::string line;
    std::size_t start = 0;
    // The bound includes the size itself so that a trailing space yields one last empty word;
    // after the last word start is size + 1, which ends the loop.
    while (start <= paragraph.size()) {
        std::size_t space = paragraph.find(' ', start);
        if (space == std::string::npos) space = paragraph.size();
        const std::string word = paragraph.substr(start, space - start);
        const std::string joined = line.empty() ? word : line + ' ' + word;
        // With a limit of 5, "ab cd ef" keeps "ab cd" and starts a new line at "ef". The test for
        // an empty line lets an overlong word stand alone without an empty line before it.
        if (!line.empty() && double(ShownLength(joined)) > maxChars) {
            lines.push_back(line);
            line = word;
        } else {
            line = joined;
        }
        start = space + 1;
    }
    lines.push_back(line);
}

}  // namespace

// Codes the shapes and the picture read, each with its slot.
constinit const std::array<std::uint8_t, Fields::kCodes> Fields::kSlot = [] {
    std::array<std::uint8_t, kCodes> slot{};
    slot.fill(kNone);
    // A code missing from this list is still readable through Real, by a scan of the tags on each
    // call instead of a cached slot. Add codes that are read often, each once and below kCodes.
    constexpr int kRead[] = {1,  2,  3,  5,  7,  8,  10, 11, 12, 13, 20, 21, 22,  23,  30,  31,  38,  39,  40,  41,  42, 43,
                             44, 45, 50, 51, 60, 62, 66, 67, 70, 71, 72, 73, 74, 75, 76, 90, 91, 210, 220, 230, 420, 450};
    // Without enough slots two things would break: first_ and reals_ would be indexed past their
    // ends, and the slot number would no longer fit its place in the bit masks.
    static_assert(std::size(kRead) <= kSlots);
    std::uint8_t next = 0;
    for (int code : kRead) slot[std::size_t(code)] = next++;
    return slot;
}();

// Only pointers are kept, so the record and its tags must outlive this object and stay unchanged
// while it is used.
Fields::Fields(const Record& r) : r_(&r) {
    tags_ = r.tags.data();
    end_ = tags_ + r.tags.size();
    Index();
}

// Peek is handed the caller's room for the tags, so keep the room alive and untouched for as long
// as this object, just like the record.
Fields::Fields(const Record& r, std::vector<Tag>& room) : r_(&r) {
    std::size_t count = 0;
    tags_ = r.tags.Peek(room, count);
    end_ = tags_ + count;
    Index();
}

// Splits the tags in two places: own_ is the first code of 1000 or more, xdata_ the first 1001
// from there on, and both are the end when no such tag exists. Lookups by slot see the part before
// own_.
void Fields::Index() {
    const Tag* t = tags_;
    for (; t != end_ && t->code < 1000; ++t)
        if (t->code >= 0 && t->code < kCodes && kSlot[std::size_t(t->code)] != kNone) {
            const Tag*& first = first_[kSlot[std::size_t(t->code)]];
            // The first tag of a code wins; repeated codes, such as the vertices of a polyline,
            // have to be walked from begin() to OwnEnd().
            if (!first) first = t;
        }
    own_ = t;
    while (t != end_ && t->code != 1001) ++t;
    xdata_ = t;
}

const Tag* Fields::FindSlow(int code) const {
    for (const Tag* t = tags_; t != own_; ++t)
        if (t->code == code) return t;
    return nullptr;
}

// Parses a listed code at most once per object. The method is const but writes the cache, so one
// object should not be read from two threads at the same time.
std::optional<double> Fields::Real(int code) const {
    if (code < 0 || code >= kCodes || kSlot[std::size_t(code)] == kNone) {
        const Tag* t = FindSlow(code);
        return t ? ParseReal(t->value()) : std::nullopt;
    }
    const std::size_t slot = kSlot[std::size_t(code)];
    const std::uint64_t bit = std::uint64_t(1) << slot;
    if (!(read_ & bit)) {
        // Marked as read before parsing, so a missing or unreadable value is remembered too and
        // not tried again; valid_ tells those from a stored number.
        read_ |= bit;
        const Tag* t = first_[slot];
        if (const std::optional<double> v = t ? ParseReal(t->value()) : std::nullopt) {
            valid_ |= bit;
            reals_[slot] = *v;
        }
    }
    return valid_ & bit ? std::optional<double>(reals_[slot]) : std::nullopt;
}

std::optional<long long> Fields::Int(int code) const {
    const Tag* t = Find(code);
    return t ? ParseInt(t->value()) : std::nullopt;
}

std::optional<std::string_view> Fields::Text(int code) const {
    const Tag* t = Find(code);
    if (!t) return std::nullopt;
    return t->value();
}

// No point without a readable x; a missing or unreadable y or z becomes 0.
std::optional<Point3> Fields::Point(int code) const {
    const Tag* t = Find(code);
    if (!t) return std::nullopt;
    auto x = Real(code);
    if (!x) return std::nullopt;
    // y and z nearly always follow x; look further only when they do not.
    auto coordinate = [&](int offset, int c) {
        const Tag* n = t + offset;
        // The neighbour may not be the first tag of its code, for example when a stray 20 stands
        // before the 10. The cache holds the first one's value, so the neighbour is then parsed
        // itself. For the order 10, 40, 20 the neighbour does not match and y comes from the first
        // 20.
        if (n < end_ && n->code == c) return n == Find(c) ? Real(c, 0.0) : ParseReal(n->value()).value_or(0.0);
        return Real(c, 0.0);
    };
    return Point3{*x, coordinate(1, code + 10), coordinate(2, code + 20)};
}

// Counts the bytes that start a UTF-8 character: the degree sign followed by C is three bytes and
// gives 2.
std::size_t ShownLength(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool ExtrusionDown(const Record& r) { return ExtrusionDown(Fields(r)); }
// The sign of the extrusion's z decides; without a 230 it counts as up.
bool ExtrusionDown(const Fields& r) { return r.Real(230, 1.0) < 0; }

PathData ReadPath(const Record& r) { return ReadPath(Fields(r)); }

PathData ReadPath(const Fields& r) {
    PathData d;
    ReadPath(r, d);
    return d;
}

// Refills a caller's PathData, so its vectors can be reused from record to record. The four
// vectors run in parallel, one entry per vertex, and each branch that adds a vertex must push to
// all of them.
void ReadPath(const Fields& r, PathData& d) {
    d.pts.clear();
    d.bulges.clear();
    d.startWidths.clear();
    d.endWidths.clear();
    const long long flags = r.Int(70, 0);
    d.closed = (flags & 1) != 0;
    if (r.Type() == "LWPOLYLINE") {
        const double constant = r.Real(43, 0.0);
        // Order carries the meaning here: a 10 opens a vertex, and the 20, 40, 41 and 42 after it
        // belong to that vertex until the next 10. Both widths start from the constant width and
        // are replaced by the vertex's own.
        for (const Tag* it = r.begin(); it != r.OwnEnd(); ++it) {
            const Tag& t = *it;
            if (t.code == 10) {
                d.pts.push_back({ParseReal(t.value()).value_or(0.0), 0, 0});
                d.bulges.push_back(0);
                d.startWidths.push_back(constant);
                d.endWidths.push_back(constant);
            } else if (d.pts.empty()) {
                // Before the first 10 there is no vertex to change, and back() on an empty vector
                // is undefined.
                continue;
            } else if (t.code == 20) {
                d.pts.back().y = ParseReal(t.value()).value_or(0.0);
            } else if (t.code == 42) {
                d.bulges.back() = ParseReal(t.value()).value_or(0.0);
            } else if (t.code == 40) {
                d.startWidths.back() = ParseReal(t.value()).value_or(0.0);
            } else if (t.code == 41) {
                d.endWidths.back() = ParseReal(t.value()).value_or(0.0);
            }
        }
        return;
    }
    if (flags & (16 | 64)) return;   // meshes and face lists are not paths
    // Widths on the polyline itself serve as the default for vertices that give none.
    const double w0 = r.Real(40, 0.0), w1 = r.Real(41, 0.0);
    for (const Record& vertex : r.record().subs) {
        if (vertex.erased || vertex.Type() != "VERTEX") continue;
        const Fields v(vertex);
        if (v.Int(70, 0) & (16 | 128)) continue;   // spline frame points and face records
        // A vertex without a readable position still counts, at the origin, so the parallel
        // vectors keep their length.
        d.pts.push_back(v.Point(10).value_or(Point3{}));
        d.bulges.push_back(v.Real(42, 0.0));
        d.startWidths.push_back(v.Real(40, w0));
        d.endWidths.push_back(v.Real(41, w1));
    }
}

std::vector<Point3> BulgePoints(const Point3& p, const Point3& q, double bulge, double maxStep) {
    std::vector<Point3> out;
    AppendBulgePoints(out, p, q, bulge, maxStep);
    return out;
}

// Appends both ends and the arc points between them. The bulge is the tangent of a quarter of the
// included angle, so 1 is a half circle and its sign gives the direction.
void AppendBulgePoints(std::vector<Point3>& out, const Point3& p, const Point3& q, double bulge, double maxStep) {
    const double chord = std::hypot(q.x - p.x, q.y - p.y);
    // Equal ends would divide by zero below. Two points are written even then, which lets
    // ReadHatch drop the last one without a check.
    if (bulge == 0 || !std::isfinite(bulge) || chord == 0) {
        out.push_back(p);
        out.push_back(q);
        return;
    }
    const double theta = 4 * std::atan(bulge);   // included angle, counter-clockwise when positive
    // Signed distance from the chord's middle to the centre, along the left normal. From (0, 0) to
    // (2, 0), bulge 1 gives about 0 and centre (1, 0); bulge 0.4142 is a quarter turn, gives 1 and
    // centre (1, 1). Past a half circle the tangent turns negative and the centre changes sides.
    const double d = chord / 2 / std::tan(theta / 2);
    const double ux = -(q.y - p.y) / chord, uy = (q.x - p.x) / chord;   // left normal
    const Point3 c{(p.x + q.x) / 2 + d * ux, (p.y + q.y) / 2 + d * uy, p.z};
    const int n = StepsFor(theta, maxStep > 0 ? maxStep : 0.1);
    out.push_back(p);
    // Each step turns the radius vector by the same angle.
    const double cs = std::cos(theta / n), sn = std::sin(theta / n);
    // Radius vector from the centre to p, turned a step at a time so that sine and cosine are
    // computed once per arc.
    double ux0 = p.x - c.x, uy0 = p.y - c.y;
    for (int i = 1; i < n; ++i) {
        const double x = ux0 * cs - uy0 * sn, y = ux0 * sn + uy0 * cs;
        ux0 = x;
        uy0 = y;
        out.push_back({c.x + x, c.y + y, p.z});
    }
    // The given end is written instead of a computed one, so rounding from the repeated turns
    // leaves no gap to the next segment.
    out.push_back(q);
}

std::vector<Point3> EllipsePoints(const Record& r) { return EllipsePoints(Fields(r)); }

std::vector<Point3> EllipsePoints(const Fields& r) {
    const Point3 c = r.Point(10).value_or(Point3{});
    const Point3 major = r.Point(11).value_or(Point3{1, 0, 0});
    const double ratio = r.Real(40, 1.0);
    const double t0 = r.Real(41, 0.0), t1 = r.Real(42, kTwoPi);
    std::vector<Point3> out;
    if (!std::isfinite(t0) || !std::isfinite(t1)) return out;
    // Parameters are in radians. The full turn is tested first because a span of a full turn plus
    // 1e-10 would leave CcwSweep as a sliver of 1e-10.
    const double sweep = std::fabs(t1 - t0) >= kTwoPi - 1e-9 ? kTwoPi : CcwSweep(t0, t1);
    EllipseArcPoints(out, c, major, ratio, t0, sweep, ExtrusionDown(r));
    return out;
}

// Samples a rational B-spline with de Boor's algorithm at equal parameter steps, giving samples +
// 1 points. Knots or weights that do not fit the control points are replaced, not refused, so
// damaged data still gives a curve.
std::vector<Point3> BSplinePoints(int degree, std::vector<double> knots, const std::vector<Point3>& control,
                                  std::vector<double> weights, int samples) {
    const int n = static_cast<int>(control.size());
    if (n < 2) return control;
    // A curve of degree p needs p + 1 control points, so three points allow degree 2 at most. The
    // knot count below is checked against this reduced degree.
    const int p = std::clamp(degree, 1, n - 1);
    bool knotsOk = static_cast<int>(knots.size()) == n + p + 1;
    for (std::size_t i = 1; knotsOk && i < knots.size(); ++i)
        knotsOk = std::isfinite(knots[i]) && knots[i] >= knots[i - 1];
    // The curve runs from knots[p] to knots[n]; equal values there would leave no range to sample.
    if (knotsOk) knotsOk = knots[n] > knots[p];
    if (!knotsOk) {   // clamped and uniform
        knots.assign(std::size_t(n + p + 1), 0);
        // For 4 points of degree 2 this gives 0 0 0 1 2 2 2; the repeated end knots make the curve
        // start and finish on the outer control points.
        for (int i = 0; i <= n + p; ++i) knots[std::size_t(i)] = std::clamp(i - p, 0, n - p);
    }
    // One missing, zero, negative or infinite weight resets them all to 1, which gives the plain,
    // unweighted curve.
    if (static_cast<int>(weights.size()) != n ||
        std::any_of(weights.begin(), weights.end(), [](double w) { return !(w > 0) || !std::isfinite(w); }))
        weights.assign(std::size_t(n), 1.0);
    samples = std::clamp(samples, 1, kMaxCurvePoints);
    const double lo = knots[std::size_t(p)], hi = knots[std::size_t(n)];
    std::vector<Point3> out;
    out.reserve(std::size_t(samples) + 1);
    struct H {
        double x, y, z, w;
    };
    std::vector<H> d(std::size_t(p + 1));
    // The parameter rises from sample to sample, so the span moves forward from where it was. It
    // stops at n - 1 so that the final sample, at the upper end, stays in the last span.
    int span = p;
    for (int k = 0; k <= samples; ++k) {
        const double t = lo + (hi - lo) * k / samples;
        while (span < n - 1 && t >= knots[std::size_t(span + 1)]) ++span;
        for (int j = 0; j <= p; ++j) {
            const Point3& c = control[std::size_t(span - p + j)];
            const double w = weights[std::size_t(span - p + j)];
            // Coordinates are multiplied by their weight and blended together with it; dividing by
            // the blended weight at the end gives the rational curve.
            d[std::size_t(j)] = {c.x * w, c.y * w, c.z * w, w};
        }
        // Each round blends neighbours in place. j runs downwards so that d[j - 1] still holds the
        // previous round's value when it is read.
        for (int rr = 1; rr <= p; ++rr)
            for (int j = p; j >= rr; --j) {
                const double a0 = knots[std::size_t(j + span - p)];
                const double a1 = knots[std::size_t(j + 1 + span - rr)];
                // Repeated knots make an interval of zero width; 0 takes the previous point there
                // and avoids the division.
                const double a = a1 > a0 ? (t - a0) / (a1 - a0) : 0;
                H& cur = d[std::size_t(j)];
                const H& prev = d[std::size_t(j - 1)];
                cur = {(1 - a) * prev.x + a * cur.x, (1 - a) * prev.y + a * cur.y, (1 - a) * prev.z + a * cur.z,
                       (1 - a) * prev.w + a * cur.w};
            }
        const H& h = d[std::size_t(p)];
        if (h.w != 0) out.push_back({h.x / h.w, h.y / h.w, h.z / h.w});
    }
    return out;
}

std::vector<Point3> SplinePoints(const Record& r) { return SplinePoints(Fields(r)); }

std::vector<Point3> SplinePoints(const Fields& r) {
    std::vector<double> knots, weights;
    std::vector<Point3> control, fit;
    // The 10, 11, 40 and 41 tags repeat, so they are collected in order instead of looked up. A 20
    // or 21 completes the latest point of its list, and z stays 0.
    for (const Tag* it = r.begin(); it != r.OwnEnd(); ++it) {
        const Tag& t = *it;
        const double v = ParseReal(t.value()).value_or(0.0);
        switch (t.code) {
        case 10: control.push_back({v, 0, 0}); break;
        case 20: if (!control.empty()) control.back().y = v; break;
        case 11: fit.push_back({v, 0, 0}); break;
        case 21: if (!fit.empty()) fit.back().y = v; break;
        case 40: knots.push_back(v); break;
        case 41: weights.push_back(v); break;
        default: break;
        }
    }
    if (control.size() >= 2) {
        // Sixteen steps per control point: 5 points give 80 steps and 81 points, and the cap is
        // reached at 256.
        const int samples = static_cast<int>(std::min<std::size_t>(control.size() * 16, kMaxCurvePoints));
        return BSplinePoints(static_cast<int>(r.Int(71, 3)), std::move(knots), control, std::move(weights),
                             samples);
    }
    return ThroughPoints(fit);
}

HatchData ReadHatch(const Record& r) { return ReadHatch(Fields(r)); }

// Reads the boundary paths in tag order, then the pattern lines. Each call on the cursor moves it,
// so the order of the reads below is the order of the tags and must not be changed, even where a
// value is thrown away.
HatchData ReadHatch(const Fields& r) {
    HatchData h;
    h.solid = r.Int(70, 0) == 1 || r.Int(450, 0) != 0;
    h.pattern = std::string(TrimBlanks(r.Text(2).value_or("")));
    const bool mirrored = ExtrusionDown(r);
    Cursor c(r);
    // Steps over the tags before the path count, among which a 10 may stand that is no boundary
    // point.
    if (!c.SeekTo(91)) return h;
    const std::size_t paths = c.Count(91);
    for (std::size_t k = 0; k < paths && !c.AtEnd(); ++k) {
        // Finding the next path by its 92 puts the cursor back in step when the path before it
        // left tags unread.
        if (!c.SeekTo(92)) break;
        const long long flags = c.Int(92, 0);
        std::vector<Point3> loop;
        if (flags & 2) {   // a polyline
            // These two are read just to step over them; when absent, nothing is consumed.
            c.Int(72, 0);
            c.Int(73, 0);
            const std::size_t n = c.Count(93);
            std::vector<Point3> pts;
            std::vector<double> bulges;
            pts.reserve(n);
            bulges.reserve(n);
            for (std::size_t i = 0; i < n && c.Code() == 10; ++i) {
                pts.push_back(c.Xy(10));
                // A vertex without a 42 gets bulge 0, which keeps both vectors the same length.
                bulges.push_back(c.Real(42, 0));
            }
            for (std::size_t i = 0; i < pts.size(); ++i) {
                // The modulo closes the polygon: of 4 vertices, the last segment runs from number
                // 3 back to number 0. With each segment's end dropped, the loop does not repeat
                // its first point.
                AppendBulgePoints(loop, pts[i], pts[(i + 1) % pts.size()], bulges[i]);
                loop.pop_back();   // the next segment's start
            }
        } else {
            const std::size_t edges = c.Count(93);
            for (std::size_t e = 0; e < edges && c.Code() == 72; ++e) {
                const long long type = c.Int(72, 0);
                if (type == 1) {
                    // Two declarators are evaluated left to right, so the start is consumed before
                    // the end. Both are stored, so a corner shared by two edges appears twice.
                    const Point3 a = c.Xy(10), b = c.Xy(11);
                    loop.push_back(a);
                    loop.push_back(b);
                } else if (type == 2) {
                    const Point3 centre = c.Xy(10);
                    const double radius = c.Real(40, 0);
                    const double s = c.Real(50, 0) * kPi / 180, t = c.Real(51, 360) * kPi / 180;
                    const bool ccw = c.Int(73, 1) != 0;
                    // A clockwise arc stored as 0 to 90 degrees gets a sweep of 90 here and is
                    // then drawn from 0 to -90.
                    const double sweep = std::fabs(t - s) >= kTwoPi - 1e-9 ? kTwoPi : CcwSweep(s, t);
                    // Clockwise arcs store their angles mirrored.
                    if (ccw) ArcPoints(loop, centre, radius, s, sweep);
                    else ArcPoints(loop, centre, radius, -s, -sweep);
                } else if (type == 3) {
                    const Point3 centre = c.Xy(10), major = c.Xy(11);
                    const double ratio = c.Real(40, 1);
                    // Angles of an ellipse edge are taken in degrees, whereas EllipsePoints takes
                    // its parameters as radians.
                    const double s = c.Real(50, 0) * kPi / 180, t = c.Real(51, 360) * kPi / 180;
                    const bool ccw = c.Int(73, 1) != 0;
                    const double sweep = std::fabs(t - s) >= kTwoPi - 1e-9 ? kTwoPi : CcwSweep(s, t);
                    if (ccw) EllipseArcPoints(loop, centre, major, ratio, s, sweep, false);
                    else EllipseArcPoints(loop, centre, major, ratio, -s, -sweep, false);
                } else if (type == 4) {
                    const int degree = static_cast<int>(c.Int(94, 3));
                    c.Int(73, 0);
                    c.Int(74, 0);
                    const std::size_t nk = c.Count(95), nc = c.Count(96);
                    std::vector<double> knots, weights;
                    std::vector<Point3> control, fit;
                    for (std::size_t i = 0; i < nk && c.Code() == 40; ++i) knots.push_back(c.Real(40, 0));
                    for (std::size_t i = 0; i < nc && c.Code() == 10; ++i) {
                        control.push_back(c.Xy(10));
                        // Weights are optional. If just some points carry one, the count differs
                        // from the control points and BSplinePoints uses 1 for all.
                        if (auto w = c.Real(42)) weights.push_back(*w);
                    }
                    // Fit points and the codes after them are consumed even when the control
                    // points make the curve, because the edge loop goes on only if the next tag is
                    // a 72.
                    const std::size_t nf = c.Count(97);
                    for (std::size_t i = 0; i < nf && c.Code() == 11; ++i) fit.push_back(c.Xy(11));
                    while (c.Code() == 12 || c.Code() == 22 || c.Code() == 13 || c.Code() == 23) c.Skip();
                    auto pts = control.size() >= 2
                                   ? BSplinePoints(degree, std::move(knots), control, std::move(weights),
                                                   static_cast<int>(std::min<std::size_t>(control.size() * 16, 1024)))
                                   : ThroughPoints(fit);
                    loop.insert(loop.end(), pts.begin(), pts.end());
                } else {
                    // Leaves the edge loop but keeps the points of the edges before it; the next
                    // path is then sought by its 92.
                    break;   // unknown edge: the rest of this path cannot be read
                }
            }
        }
        // The whole loop is mirrored once here, which is why the ellipse edges above are built
        // unmirrored.
        if (mirrored)
            for (Point3& p : loop) p.x = -p.x;
        if (loop.size() >= 2) h.loops.push_back(std::move(loop));
    }
    // Pattern lines follow the paths, so this search continues from where the boundary ended.
    if (!h.solid && c.SeekTo(78)) {
        const std::size_t n = c.Count(78);
        for (std::size_t k = 0; k < n && c.Code() == 53; ++k) {
            HatchData::Line line;
            line.angle = c.Real(53, 0);
            // Braces evaluate their items from left to right, so 43 is consumed before 44.
            // Function arguments would not promise that order.
            line.base = {c.Real(43, 0), c.Real(44, 0), 0};
            line.offset = {c.Real(45, 0), c.Real(46, 0), 0};
            const std::size_t dashes = c.Count(79);
            for (std::size_t i = 0; i < dashes && c.Code() == 49; ++i) line.dashes.push_back(c.Real(49, 0));
            if (mirrored) {
                // Mirroring in x turns a direction of 30 degrees into 150; base and offset change
                // sign in x to match.
                line.angle = 180 - line.angle;
                line.base.x = -line.base.x;
                line.offset.x = -line.offset.x;
            }
            h.lines.push_back(std::move(line));
        }
    }
    return h;
}

std::vector<Point3> LeaderPoints(const Record& r) { return LeaderPoints(Fields(r)); }

std::vector<Point3> LeaderPoints(const Fields& r) {
    std::vector<Point3> out;
    const Tag* tags = r.begin();
    const std::size_t end = std::size_t(r.OwnEnd() - tags);
    // A vertex is a 10 with its 20 directly after it; a 10 without one is left out. Writing the
    // bound as i + 1 also covers a record with no tags.
    for (std::size_t i = 0; i + 1 < end; ++i)
        if (tags[i].code == 10 && tags[i + 1].code == 20)
            out.push_back({ParseReal(tags[i].value()).value_or(0.0), ParseReal(tags[i + 1].value()).value_or(0.0), 0});
    return out;
}

// Replaces the %% codes with the characters they show, in either case: "%%c50" becomes a diameter
// sign and 50. An unknown code is kept as written.
std::string PlainText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && s[i + 1] == '%') {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 2])));
            if (c == 'c') out += "\xC3\x98";           // diameter
            else if (c == 'd') out += "\xC2\xB0";      // degree
            else if (c == 'p') out += "\xC2\xB1";      // plus-minus
            else if (c == '%') out += '%';
            else if (c == 'u' || c == 'o' || c == 'k') {}   // underline, overline, strike toggles
            else if (std::isdigit(static_cast<unsigned char>(c))) {
                // Up to three digits name a character: "%%176" is the degree sign, and "%%1234" is
                // character 123 followed by a 4.
                unsigned code = 0;
                std::size_t j = i + 2;
                for (int k = 0; k < 3 && j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])); ++k, ++j)
                    code = code * 10 + unsigned(s[j] - '0');
                AppendUtf8(out, code);
                // Left on the last digit, since the loop itself moves on by one.
                i = j - 1;
                continue;
            } else {
                out.append(s.substr(i, 3));
            }
            i += 2;
            continue;
        }
        out += s[i];
    }
    return out;
}

std::string MTextRaw(const Record& r) { return MTextRaw(Fields(r)); }

// The continued pieces in groups 3 come first and the group 1 last, wherever the 1 stands among
// the tags.
std::string MTextRaw(const Fields& r) {
    std::string text;
    for (const Tag* t = r.begin(); t != r.OwnEnd(); ++t)
        if (t->code == 3) text += t->value();
    if (const Tag* t = r.Find(1)) text += t->value();
    return text;
}

// Works in two passes: the formatting codes are resolved into paragraphs, then each paragraph has
// its %% codes replaced and is wrapped to the width.
std::vector<std::string> MTextLines(std::string_view s, double height, double width) {
    std::vector<std::string> paragraphs(1);
    auto skipTo = [&](std::size_t from, char c) {
        const std::size_t at = s.find(c, from);
        // A missing end mark gives the end of the text, so an unfinished code takes the rest with
        // it.
        return at == std::string_view::npos ? s.size() : at;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // Fetched anew for each character, because adding a paragraph can move the strings and
        // leave an older reference dangling.
        std::string& out = paragraphs.back();
        if (c == '{' || c == '}') continue;   // formatting groups
        if (c == '^' && i + 1 < s.size()) {   // caret codes: tab, line feed
            const char n = s[i + 1];
            if (n == 'I') out += ' ';
            else if (n == 'J') paragraphs.emplace_back();
            else if (n == ' ') out += '^';
            else {
                // An unknown caret code shows the caret, and the character after it is then read
                // normally.
                out += c;
                continue;
            }
            ++i;
            continue;
        }
        // A backslash at the very end has no code after it and is shown as it is.
        if (c != '\\' || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        const char code = s[++i];
        switch (code) {
        case 'P':
        case 'X':
            paragraphs.emplace_back();
            break;
        case 'N':   // column break: shown as a new line
            paragraphs.emplace_back();
            break;
        case '~':
            out += ' ';
            break;
        case '\\':
        case '{':
        case '}':
            out += code;
            break;
        case 'S': {   // stacked text up to ';', shown inline as a fraction
            const std::size_t stop = skipTo(i + 1, ';');
            std::string stack(s.substr(i + 1, stop - i - 1));
            for (char& ch : stack)
                if (ch == '^' || ch == '#') ch = '/';
            // "^ " escapes in stacks stand for nothing shown
            std::string cleaned;
            // Drops the backslashes inside the stack and keeps what they precede. With the steps
            // around it, "2\S1#4;" reads "2 1/4".
            for (std::size_t k = 0; k < stack.size(); ++k)
                if (!(stack[k] == '\\' && k + 1 < stack.size())) cleaned += stack[k];
            // "1\S1/2;" reads "1 1/2" when it cannot be stacked
            if (!out.empty() && std::isdigit(static_cast<unsigned char>(out.back()))) out += ' ';
            out += cleaned;
            // Rests on the ';', which the loop then steps over.
            i = stop;
            break;
        }
        case 'U':
            if (i + 5 < s.size() && s[i + 1] == '+') {
                // From the U there must be a plus and four hex digits, so "\U+00B0" gives the
                // degree sign. Otherwise the backslash and U disappear and what follows is read as
                // ordinary text.
                unsigned cp = 0;
                bool ok = true;
                for (int k = 2; k < 6; ++k) {
                    const char h = s[i + std::size_t(k)];
                    cp *= 16;
                    if (h >= '0' && h <= '9') cp += unsigned(h - '0');
                    else if (h >= 'a' && h <= 'f') cp += unsigned(h - 'a' + 10);
                    else if (h >= 'A' && h <= 'F') cp += unsigned(h - 'A' + 10);
                    else ok = false;
                }
                if (ok) {
                    AppendUtf8(out, cp);
                    i += 5;
                }
            }
            break;
        case 'M':   // multibyte code \M+nXXXX: not shown
            i = std::min(s.size() - 1, i + 6);
            break;
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k':
            break;   // underline, overline and strike-through toggles
        case 'A': case 'C': case 'c': case 'F': case 'f': case 'H': case 'h': case 'Q': case 'q':
        case 'T': case 't': case 'W': case 'w': case 'p':
            i = skipTo(i + 1, ';');   // a setting that ends with ';'
            break;
        default:
            out += code;   // an unknown code shows its character
            break;
        }
    }
    std::vector<std::string> lines;
    // Characters that fit across the width, at an average of kCharWidth times the height each.
    // Without a positive width or height it is 0, which WrapInto takes as no limit.
    const double maxChars = height > 0 && width > 0 ? width / (kCharWidth * height) : 0;
    for (std::string& p : paragraphs) {
        // Done after the formatting pass, so a brace written as a %% number is not taken for a
        // group, and before wrapping, so a code counts as the one character it shows.
        std::string shown = PlainText(p);
        WrapInto(lines, shown, maxChars);
    }
    return lines;
}

MTextLayout LayoutMText(const Record& r) { return LayoutMText(Fields(r)); }

MTextLayout LayoutMText(const Fields& r) {
    MTextLayout m;
    m.at = r.Point(10).value_or(Point3{});
    m.height = std::fabs(r.Real(40, 1.0));
    // Height divides the width in MTextLines and scales the whole box, so zero, infinite or
    // unreadable results become 1.
    if (!(m.height > 0) || !std::isfinite(m.height)) m.height = 1;
    // Distance between baselines: height 3 with factor 1 gives 5. The factor is held between 0.25
    // and 4.
    m.pitch = 5.0 / 3.0 * m.height * std::clamp(r.Real(44, 1.0), 0.25, 4.0);
    m.attachment = static_cast<int>(std::clamp(r.Int(71, 1), 1LL, 9LL));
    // A direction vector wins over the angle in group 50; a zero vector has no direction and is
    // passed over.
    if (auto dir = r.Point(11); dir && (dir->x != 0 || dir->y != 0))
        m.rotation = std::atan2(dir->y, dir->x);
    else
        m.rotation = r.Real(50, 0.0) * kPi / 180;
    // Most notes are one group 1; only a note continued in groups 3 needs joining.
    std::string joined;
    // Views either the joined text or the tag's own value. The string is declared outside the
    // branch because it must live until the lines are made.
    std::string_view raw;
    if (std::any_of(r.begin(), r.OwnEnd(), [](const Tag& t) { return t.code == 3; })) {
        joined = MTextRaw(r);
        raw = joined;
    } else {
        raw = r.Text(1).value_or("");
    }
    m.lines = MTextLines(raw, m.height, r.Real(41, 0.0));
    for (const std::string& line : m.lines) m.width = std::max(m.width, kCharWidth * m.height * double(ShownLength(line)));
    // The first line takes the height and each further one a pitch: 3 lines of height 3 and pitch
    // 5 make 13.
    const double total = m.height + (m.lines.empty() ? 0 : double(m.lines.size() - 1)) * m.pitch;
    // Attachments 1 to 9 run left to right, top to bottom. 1 gives column 0 and row 0, so the box
    // hangs below and right of the point; 5 gives 1 and 1, centred; 7 gives row 2, so the box
    // stands on the point.
    const int col = (m.attachment - 1) % 3, row = (m.attachment - 1) / 3;
    const double x0 = -col * m.width / 2;
    const double top = row * total / 2;
    // The box is laid out around the insertion point first and turned about it afterwards. Its
    // corners go counter-clockwise from the lower left.
    const double c = std::cos(m.rotation), sn = std::sin(m.rotation);
    for (auto [u, v] : {std::pair{x0, top - total}, {x0 + m.width, top - total}, {x0 + m.width, top}, {x0, top}})
        m.corners.push_back({m.at.x + u * c - v * sn, m.at.y + u * sn + v * c, m.at.z});
    return m;
}

}  // namespace talvo::cad
