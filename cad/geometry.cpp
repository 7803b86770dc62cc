/*
 * Turns drawing records into shapes that can be measured and selected: straight and arc pieces,
 * bounding boxes and flat outlines. RecordPieces splits lines, arcs and polylines; RecordBox
 * builds on it, on text corners or on stored points. For a block reference RecordBox asks
 * BlockBoxCache, which calls RecordBox back for the block's entities and keeps the result, so the
 * two recurse through nested blocks with a depth count. RecordOutline reduces a record to paths,
 * an area or a point, falling back on its box, and the Outline tests at the end hand these to
 * Boost.Geometry in x and y alone. The cache also notes the block and style names it looked for
 * and did not find.
 */
#include "cad/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/geometries/segment.hpp>

#include "cad/cad_errors.h"
#include "cad/record_factory.h"
#include "cad/record_fields.h"
#include "cad/shapes.h"
#include "common/text.h"

namespace talvo::cad {

namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<double>;
using BgLine = bg::model::linestring<BgPoint>;
using BgPolygon = bg::model::polygon<BgPoint>;
using BgBox = bg::model::box<BgPoint>;
using BgSegment = bg::model::segment<BgPoint>;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// Chords for a full circle when an arc is flattened; a quarter turn gets 16.
constexpr int kFullTurnSides = 64;
// Limit on nested blocks: BlockBoxCache::Get answers with no box for anything deeper.
constexpr int kMaxBlockDepth = 16;

// fmod keeps the sign of its argument, so -90 degrees stays negative and needs a full turn added
// to become 270. A tiny negative angle can round up to the full turn itself, which AngleOnArc
// allows for.
double NormAngle(double a) {
    a = std::fmod(a, kTwoPi);
    return a < 0 ? a + kTwoPi : a;
}

bool AngleOnArc(const Piece& p, double angle) {
    // Measuring from the start of the arc spares a special case for arcs that pass zero. With a
    // start of 350 degrees and a sweep of 20, the angle 5 becomes 15 and lies on the arc. The
    // second test below takes an angle a hair before the start, which wraps to almost a full turn.
    const double rel = NormAngle(angle - p.start);
    const double eps = 1e-9;
    return rel <= p.sweep + eps || rel >= kTwoPi - eps;
}

Point3 OnCircle(const Point3& c, double r, double a) { return {c.x + r * std::cos(a), c.y + r * std::sin(a), c.z}; }

// Arc piece of a bulged segment from p to q.
Piece BulgeArc(const Point3& p, const Point3& q, double bulge) {
    // A bulge is the tangent of a quarter of the included angle, so a bulge of 1 gives a half turn
    // and its sign tells the direction.
    const double theta = 4 * std::atan(bulge);            // signed included angle
    const double chord = std::hypot(q.x - p.x, q.y - p.y);
    Piece a;
    // Without a chord or a bulge there is no circle to compute, and the divisions below would
    // fail; the piece stays straight.
    if (chord == 0 || bulge == 0) {
        a.a = p;
        a.b = q;
        return a;
    }
    // Half the chord is the radius times the sine of half the angle: a chord of 2 with a bulge of
    // 1 gives a radius of 1.
    const double r = chord / (2 * std::sin(std::fabs(theta) / 2));
    // Centre lies to the left of p->q for a positive bulge.
    const double mx = (p.x + q.x) / 2, my = (p.y + q.y) / 2;
    // Negative beyond a half turn: the centre then lies on the other side.
    const double d = r * std::cos(std::fabs(theta) / 2);
    const double ux = -(q.y - p.y) / chord, uy = (q.x - p.x) / chord;   // left normal
    const double s = bulge > 0 ? 1.0 : -1.0;
    a.arc = true;
    a.center = {mx + s * d * ux, my + s * d * uy, p.z};
    a.radius = r;
    const double ap = std::atan2(p.y - a.center.y, p.x - a.center.x);
    const double aq = std::atan2(q.y - a.center.y, q.x - a.center.x);
    // Arc pieces sweep counterclockwise from `start`. A negative bulge runs clockwise from p to q,
    // so its sweep starts at q, while a and b keep the order of the path.
    a.start = NormAngle(bulge > 0 ? ap : aq);
    a.sweep = std::fabs(theta);
    a.a = p;
    a.b = q;
    return a;
}

void AddPathPieces(std::vector<Piece>& out, const std::vector<Point3>& pts, const std::vector<double>& bulges,
                   bool closed) {
    const std::size_t n = pts.size();
    if (n < 2) return;
    // A closed path has one segment more, from the last point back to the first, which the modulo
    // below finds. Two closed points give two segments, so two bulges of 1 make a full circle.
    const std::size_t segs = closed ? n : n - 1;
    for (std::size_t i = 0; i < segs; ++i) {
        const Point3& p = pts[i];
        const Point3& q = pts[(i + 1) % n];
        // The bulge at an index belongs to the segment that leaves that point; a list that is too
        // short leaves the rest straight.
        const double b = i < bulges.size() ? bulges[i] : 0.0;
        if (b != 0) {
            out.push_back(BulgeArc(p, q, b));
        } else {
            Piece s;
            s.a = p;
            s.b = q;
            out.push_back(s);
        }
    }
}

// The points and bulges of a polyline, index for index; both readers below add to the two lists
// together.
struct PolyData {
    std::vector<Point3> pts;
    std::vector<double> bulges;
    bool closed = false;
};

PolyData ReadLwPolyline(const Fields& r) {
    PolyData d;
    d.closed = (r.Int(70, 0) & 1) != 0;
    const double z = r.Real(38, 0.0);
    // The vertices lie in one flat run of tags: a 10 opens a vertex, and the 20 and 42 after it
    // belong to the latest one opened. Those that come before any 10 are passed over.
    for (const Tag* it = r.begin(); it != r.OwnEnd(); ++it) {
        const Tag& t = *it;
        if (t.code == 10) {
            d.pts.push_back({ParseReal(t.value()).value_or(0.0), 0, z});
            // Every vertex gets a bulge of zero at once, so the lists stay in step when no 42
            // follows.
            d.bulges.push_back(0);
        } else if (t.code == 20 && !d.pts.empty()) {
            d.pts.back().y = ParseReal(t.value()).value_or(0.0);
        } else if (t.code == 42 && !d.pts.empty()) {
            d.bulges.back() = ParseReal(t.value()).value_or(0.0);
        }
    }
    return d;
}

PolyData ReadPolyline(const Fields& r) {
    PolyData d;
    const long long flags = r.Int(70, 0);
    d.closed = (flags & 1) != 0;
    // The empty result gives RecordPieces nothing to return, and RecordBox then falls back on the
    // vertices.
    if (flags & (16 | 64)) return d;       // meshes and face lists are not paths
    for (const Record& vertex : r.record().subs) {
        if (vertex.erased || vertex.Type() != "VERTEX") continue;
        const Fields v(vertex);
        const long long vf = v.Int(70, 0);
        if (vf & (16 | 128)) continue;     // spline frame points and face records
        d.pts.push_back(v.Point(10).value_or(Point3{}));
        d.bulges.push_back(v.Real(42, 0.0));
    }
    return d;
}

std::vector<Point3> Tessellate(const Piece& p) {
    if (!p.arc) return {p.a, p.b};
    // At least two chords, so that a slight arc keeps a point off its straight line. A sweep of 90
    // degrees gives 16 chords and 17 points, both ends included.
    const int n = std::max(2, int(std::ceil(kFullTurnSides * p.sweep / kTwoPi)));
    std::vector<Point3> out;
    out.reserve(std::size_t(n) + 1);
    for (int i = 0; i <= n; ++i) out.push_back(OnCircle(p.center, p.radius, p.start + p.sweep * i / n));
    return out;
}

void AddArcBox(Box3& box, const Piece& p) {
    if (!p.arc) {
        box.Add(p.a);
        box.Add(p.b);
        return;
    }
    box.Add(OnCircle(p.center, p.radius, p.start));
    box.Add(OnCircle(p.center, p.radius, p.start + p.sweep));
    // An arc reaches furthest at its ends or where it passes a quarter turn. From 45 to 135
    // degrees with radius 1, the ends reach a height of only 0.707; the point at 90 degrees brings
    // the full 1.
    for (int k = 0; k < 4; ++k) {
        const double a = k * kPi / 2;
        if (AngleOnArc(p, a)) box.Add(OnCircle(p.center, p.radius, a));
    }
}

const Record* FindStyle(const Drawing& d, std::string_view style) {
    for (const Table& t : d.tables)
        if (SameName(t.Name(), "STYLE"))
            if (const Record* e = FindTableEntry(t, style)) return e;
    return nullptr;
}

double StyleWidth(const Drawing& d, std::string_view style) {
    const Record* e = FindStyle(d, style);
    // 1 serves both for a style that is not found and for one that gives no width factor.
    return e ? FieldReal(*e, 41, 1.0) : 1.0;
}

}  // namespace

// Character count of a text, control codes (%%c, %%d, %%p) counted as one.
std::size_t VisibleLength(std::string_view s) {
    // "%%c20" counts as 3. In UTF-8 the continuation bytes (10xxxxxx) are skipped along with their
    // lead byte, so an accented letter counts once. A "%%" with nothing after it counts as two
    // plain characters.
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i, ++n)
        if (s[i] == '%' && i + 2 < s.size() && s[i + 1] == '%') i += 2;
        else if (static_cast<unsigned char>(s[i]) >= 0x80) {
            while (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) ++i;
        }
    return n;
}

double BoxRadians(double degrees) { return degrees * kPi / 180; }

Turn TurnOfDegrees(double degrees) {
    const double rot = BoxRadians(degrees);
    return {std::cos(rot), std::sin(rot)};
}

std::array<Point3, 4> TextBoxCorners(const TextBoxValues& t) {
    const double h = t.height;
    // An estimate, not a measurement of the font: 0.8 of the height for each character. Four
    // characters of height 2.5 with a factor of 1 come to a width of 8.
    const double width = 0.8 * h * std::fabs(t.widthFactor) * double(t.length);
    const int ha = t.horizontal, va = t.vertical;
    const Point3 p10 = t.at;
    const Point3 p11 = t.alignment;
    // The box is laid out in the text's own axes around this anchor, with x0 and y0 as its lower
    // left corner, and turned at the end. Left-justified text on the baseline hangs on the first
    // point; the cases below move the anchor to the second.
    Point3 anchor = p10;
    double x0 = 0, y0 = 0, w = width;
    if (ha == 3 || ha == 5) {              // aligned and fit run from p10 to p11
        // The two points fix the width here, so the estimate from the character count is dropped.
        w = std::hypot(p11.x - p10.x, p11.y - p10.y);
    } else if (ha == 1 || ha == 4) {
        anchor = p11;
        x0 = -width / 2;
    } else if (ha == 2) {
        anchor = p11;
        x0 = -width;
    } else if (va != 0) {
        anchor = p11;
    }
    // Horizontal code 4 centres the height too, but only while no vertical code is given. Right
    // and top justified (2 and 3), a box 8 by 2.5 runs from (-8, -2.5) to (0, 0) around the anchor
    // before the turn.
    if (ha == 4 && va == 0) y0 = -h / 2;
    else if (va == 1) y0 = 0;              // bottom: descenders ignored
    else if (va == 2) y0 = -h / 2;
    else if (va == 3) y0 = -h;
    const double c = t.turn.c, s = t.turn.s;
    std::array<Point3, 4> out;
    std::size_t k = 0;
    // The corners go round the box, not across it, since RecordOutline uses them as a ring.
    for (auto [u, v] : {std::pair{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}})
        out[k++] = {anchor.x + u * c - v * s, anchor.y + u * s + v * c, anchor.z};
    return out;
}

void AddTextBox(Box3& box, const TextBoxValues& t) {
    for (const Point3& p : TextBoxCorners(t)) box.Add(p);
}

namespace {

// Corners of a text's box in order round; styleWidth(name) gives its
// style's width factor, asked only for a text without one of its own.
template <class StyleWidthOf>
std::array<Point3, 4> TextBoxCorners(const Fields& r, StyleWidthOf styleWidth) {
    TextBoxValues t;
    t.height = r.Real(40, 1.0);
    std::string_view style = r.Text(7).value_or("Standard");
    const std::optional<double> own = r.Real(41);
    t.widthFactor = own ? *own : styleWidth(TrimBlanks(style));
    t.length = VisibleLength(r.Text(1).value_or(""));
    t.turn = TurnOfDegrees(r.Real(50, 0.0));
    t.horizontal = int(r.Int(72, 0));
    // In TEXT the vertical justification is code 73; in attributes 73 is the field length and the
    // justification moves to 74.
    t.vertical = int(r.Int(r.Type() == "TEXT" ? 73 : 74, 0));
    t.at = r.Point(10).value_or(Point3{});
    // Without a second point the first stands in, so a justified text still has an anchor.
    t.alignment = r.Point(11).value_or(t.at);
    return TextBoxCorners(t);
}

}  // namespace

void AddTextBox(Box3& box, const Fields& r, BlockBoxCache& blocks) {
    // Asking the cache for the style, not the drawing, also notes a style that is missing.
    for (const Point3& p : TextBoxCorners(r, [&](std::string_view style) { return blocks.StyleWidth(style); }))
        box.Add(p);
}

bool ShowsABlock(const Record& r) {
    const std::string_view type = r.Type();
    return type == "INSERT" || type == "DIMENSION" || type == "ACAD_TABLE";
}

std::string_view ShownBlock(const Record& r) { return TrimBlanks(FieldText(r, 2).value_or("")); }

std::vector<Point3> TextCorners(const Record& r, const Drawing& d) {
    std::vector<Tag> room;   // see RecordBox
    // Reads the style from the drawing directly: the STYLE table is searched at each call that
    // needs it, and a missing style is not noted in any cache.
    const auto corners = TextBoxCorners(Fields(r, room), [&](std::string_view style) { return StyleWidth(d, style); });
    return {corners.begin(), corners.end()};
}

std::vector<Point3> RingOfBox(const Box3& b) {
    // The first corner is not repeated at the end; ToPolygon closes the ring.
    return {{b.min.x, b.min.y, 0}, {b.max.x, b.min.y, 0}, {b.max.x, b.max.y, 0}, {b.min.x, b.max.y, 0}};
}

namespace {

std::array<Point3, 8> BoxCorners(const Box3& b) {
    std::array<Point3, 8> out;
    // The three bits of i choose between min and max for x, y and z: 5 is the corner with the
    // largest x, the smallest y and the largest z.
    for (int i = 0; i < 8; ++i)
        out[std::size_t(i)] = {i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z};
    return out;
}

BgLine ToLine(const std::vector<Point3>& pts) {
    BgLine l;
    for (const Point3& p : pts) l.emplace_back(p.x, p.y);
    // A linestring needs two points, so a single one is doubled.
    if (l.size() == 1) l.push_back(l.front());
    return l;
}

BgPolygon ToPolygon(const std::vector<Point3>& ring) {
    BgPolygon poly;
    for (const Point3& p : ring) bg::append(poly.outer(), BgPoint(p.x, p.y));
    if (!ring.empty()) bg::append(poly.outer(), BgPoint(ring.front().x, ring.front().y));
    // Puts the ring in the direction that Boost expects, so callers may list their points either
    // way round.
    bg::correct(poly);
    return poly;
}

BgBox ToBox(const Box3& b) { return BgBox(BgPoint(b.min.x, b.min.y), BgPoint(b.max.x, b.max.y)); }

void AddUnique(std::vector<Point3>& out, const Point3& p) {
    // The tolerance grows with the coordinate, as rounding does: about 1e-9 near zero and 1e-6
    // near 1000. Points are compared in x and y alone, so of two at different heights the first
    // found stays.
    for (const Point3& q : out)
        if (std::fabs(q.x - p.x) <= 1e-9 * (1 + std::fabs(p.x)) && std::fabs(q.y - p.y) <= 1e-9 * (1 + std::fabs(p.y)))
            return;
    out.push_back(p);
}

void SegmentArc(const Piece& s, const Piece& arc, std::vector<Point3>& out) {
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const double fx = s.a.x - arc.center.x, fy = s.a.y - arc.center.y;
    // Puts the segment, as a start plus t times its direction, into the circle's equation and
    // solves for t. From (-2, 0) to (2, 0) against a unit circle at the origin, a is 16, b is -16
    // and c is 3, so t is 0.25 and 0.75 and the hits are at x = -1 and 1.
    const double a = dx * dx + dy * dy;
    if (a == 0) return;
    const double b = 2 * (fx * dx + fy * dy);
    const double c = fx * fx + fy * fy - arc.radius * arc.radius;
    double disc = b * b - 4 * a * c;
    const double tol = 1e-12 * std::max(1.0, b * b);
    // A touching line may give a value slightly below zero through rounding; it counts as zero,
    // not as a miss.
    if (disc < -tol) return;
    disc = std::max(0.0, disc);
    const double root = std::sqrt(disc);
    for (double t : {(-b - root) / (2 * a), (-b + root) / (2 * a)}) {
        // t from 0 to 1 is the segment itself; the slack keeps a crossing right at an end.
        if (t < -1e-12 || t > 1 + 1e-12) continue;
        const Point3 p{s.a.x + t * dx, s.a.y + t * dy, s.a.z + t * (s.b.z - s.a.z)};
        if (AngleOnArc(arc, std::atan2(p.y - arc.center.y, p.x - arc.center.x))) AddUnique(out, p);
        // With a root of zero both solutions are the same point.
        if (root == 0) break;
    }
}

void ArcArc(const Piece& p, const Piece& q, std::vector<Point3>& out) {
    const double dx = q.center.x - p.center.x, dy = q.center.y - p.center.y;
    const double d = std::hypot(dx, dy);
    // Circles too far apart or one inside the other do not meet. Circles about one centre give no
    // points either, even when they coincide, and the division by d below needs them gone.
    if (d == 0 || d > p.radius + q.radius + 1e-12 || d < std::fabs(p.radius - q.radius) - 1e-12) return;
    // a is the way from p's centre to the line through both crossings, and h is half the distance
    // between them. Two circles of radius 5 with centres 6 apart give a = 3 and h = 4.
    const double a = (p.radius * p.radius - q.radius * q.radius + d * d) / (2 * d);
    const double h = std::sqrt(std::max(0.0, p.radius * p.radius - a * a));
    const double mx = p.center.x + a * dx / d, my = p.center.y + a * dy / d;
    for (double sgn : {1.0, -1.0}) {
        const Point3 x{mx - sgn * h * dy / d, my + sgn * h * dx / d, p.center.z};
        // The crossings belong to the full circles, so each must also lie on both arcs.
        if (AngleOnArc(p, std::atan2(x.y - p.center.y, x.x - p.center.x)) &&
            AngleOnArc(q, std::atan2(x.y - q.center.y, x.x - q.center.x)))
            AddUnique(out, x);
        if (h == 0) break;
    }
}

}  // namespace

InsertPlacement::InsertPlacement(const Point3& base, const Point3& at, double sx, double sy, double sz,
                                 double rotation)
    : base_(base), at_(at), sx_(sx), sy_(sy), sz_(sz), rot_(rotation), c_(std::cos(rotation)),
      s_(std::sin(rotation)) {}

Point3 InsertPlacement::ToDrawing(const Point3& p) const {
    // The order matters: the base point is taken off first, then come scale, turn and shift. With
    // base (1, 0), scale 2, a turn of 90 degrees and the insert at (10, 10), the block point (3,
    // 0) lands on (10, 14).
    const double x = (p.x - base_.x) * sx_, y = (p.y - base_.y) * sy_;
    return {at_.x + x * c_ - y * s_, at_.y + x * s_ + y * c_, at_.z + (p.z - base_.z) * sz_};
}

Point3 InsertPlacement::ToBlock(const Point3& p) const {
    const double dx = p.x - at_.x, dy = p.y - at_.y;
    // Undoes ToDrawing backwards, turning by the opposite angle before dividing by the scale. A
    // scale of zero has flattened that axis beyond recovery, so the base coordinate is given.
    const double x = dx * c_ + dy * s_, y = -dx * s_ + dy * c_;
    return {base_.x + (sx_ != 0 ? x / sx_ : 0), base_.y + (sy_ != 0 ? y / sy_ : 0),
            base_.z + (sz_ != 0 ? (p.z - at_.z) / sz_ : 0)};
}

std::size_t BlockBoxCache::NameHash::operator()(std::string_view s) const {
    // Names that differ only in the case of ASCII letters hash alike, as a map that compares names
    // without case requires.
    std::size_t h = 14695981039346656037ull;   // FNV-1a of the upper-cased name
    for (char c : s) h = (h ^ static_cast<unsigned char>(common::ToUpperAscii(c))) * 1099511628211ull;
    return h;
}

BlockBoxCache::Entry* BlockBoxCache::Find(std::string_view name) {
    // The index is built on the first call from the blocks as they stand then, leaving out erased
    // ones. Nothing here adds to it later, so the Entry pointer that Get holds stays good through
    // its nested calls.
    if (!indexed_) {
        for (const auto& b : d_.blocks)
            if (!b->begin.erased) blocks_.emplace(b->Name(), Entry{b.get(), false, std::nullopt, std::nullopt});
        indexed_ = true;
    }
    auto it = blocks_.find(TrimBlanks(name));
    if (it != blocks_.end()) return &it->second;
    NoteUnfound(true, TrimBlanks(name));
    return nullptr;
}

void BlockBoxCache::NoteUnfound(bool block, std::string_view name) {
    NameSet& names = block ? unfoundBlocks_ : unfoundStyles_;
    if (names.find(name) == names.end()) names.emplace(name);
    // making_ is a stack of lists, the innermost block being measured on top. Its list is stored
    // with its box, so that the names can be noted again when the stored box is used.
    if (!making_.empty()) making_.back()->emplace_back(block, std::string(name));
}

std::optional<Box3> BlockBoxCache::Get(std::string_view blockName, int depth) {
    if (depth > kMaxBlockDepth) return std::nullopt;
    Entry* entry = Find(blockName);
    if (!entry) return std::nullopt;
    if (entry->boxRead) {
        // The stored box saves the work but not the notes: an outer block being measured now
        // depends on these missing names too.
        for (const auto& [block, name] : entry->unfound) NoteUnfound(block, name);
        return entry->box;
    }
    // Set before the entities are read. A reference back to this block then finds the mark with no
    // box yet, and stands for just its insertion point.
    entry->boxRead = true;    // a block that contains itself ends here
    Box3 box;
    std::vector<std::pair<bool, std::string>> unfound;
    making_.push_back(&unfound);
    // Takes the list off the stack even when an exception leaves the loop; otherwise making_ would
    // keep a pointer to a local that is gone. The inner scope ends before the merge below, so that
    // back() is then the enclosing block's list.
    struct Made {
        std::vector<std::vector<std::pair<bool, std::string>>*>& making;
        ~Made() { making.pop_back(); }
    };
    {
        Made made{making_};
        for (const auto& e : entry->block->entities)
            if (!e->erased)
                if (auto b = RecordBox(*e, *this, depth + 1)) box.Add(*b);
    }
    // A block with nothing to measure keeps no box, which callers take as a cue to use a point of
    // the reference.
    if (!box.Empty()) entry->box = box;
    // What the box asked for, the block holding this one asked for too.
    if (!making_.empty()) making_.back()->insert(making_.back()->end(), unfound.begin(), unfound.end());
    entry->unfound = std::move(unfound);
    return entry->box;
}

Point3 BlockBoxCache::Base(std::string_view blockName) {
    Entry* entry = Find(blockName);
    if (!entry) return Point3{};
    // Read once and kept; a block that is not found has its base at the origin.
    if (!entry->base) entry->base = FieldPoint(entry->block->begin, 10).value_or(Point3{});
    return *entry->base;
}

double BlockBoxCache::StyleWidth(std::string_view style) {
    // Texts in a row mostly share one style, spelt alike.
    if (!lastStyleEntry_ || style != lastStyle_) {
        auto it = styleWidths_.find(style);
        if (it == styleWidths_.end())
            it = styleWidths_.emplace(std::string(style), std::pair{talvo::cad::StyleWidth(d_, style), FindStyle(d_, style) != nullptr}).first;
        lastStyle_.assign(style);
        // Points into styleWidths_, so that container must keep its elements in place as it grows.
        lastStyleEntry_ = &it->second;
    }
    // Noted on each call, also for a remembered style, because another block may be on top of
    // making_ by now.
    if (!lastStyleEntry_->second) NoteUnfound(false, style);
    return lastStyleEntry_->first;
}

void AddPathBox(Box3& box, const std::vector<Point3>& pts, const std::vector<double>& bulges, bool closed) {
    std::vector<Piece> pieces;
    AddPathPieces(pieces, pts, bulges, closed);
    for (const Piece& p : pieces) AddArcBox(box, p);
}

std::vector<Piece> RecordPieces(const Record& r) {
    std::vector<Tag> room;   // see RecordBox
    return RecordPieces(Fields(r, room));
}

std::vector<Piece> RecordPieces(const Fields& r) {
    std::vector<Piece> out;
    const std::string_view type = r.Type();
    if (type == "LINE") {
        Piece s;
        s.a = r.Point(10).value_or(Point3{});
        s.b = r.Point(11).value_or(Point3{});
        out.push_back(s);
    } else if (type == "CIRCLE" || type == "ARC") {
        Piece a;
        a.arc = true;
        a.center = r.Point(10).value_or(Point3{});
        a.radius = std::fabs(r.Real(40, 0.0));
        if (type == "CIRCLE") {
            a.start = 0;
            a.sweep = kTwoPi;
        } else {
            a.start = NormAngle(r.Real(50, 0.0) * kPi / 180);
            const double end = NormAngle(r.Real(51, 360.0) * kPi / 180);
            // From 350 to 10 degrees the difference is -340, which becomes a sweep of 20. Equal
            // angles give zero, which is read as a full circle below.
            a.sweep = NormAngle(end - a.start);
            if (a.sweep == 0) a.sweep = kTwoPi;
        }
        a.a = OnCircle(a.center, a.radius, a.start);
        a.b = OnCircle(a.center, a.radius, a.start + a.sweep);
        // A circle without a radius gives no piece.
        if (a.radius > 0) out.push_back(a);
    } else if (type == "LWPOLYLINE") {
        PolyData d = ReadLwPolyline(r);
        AddPathPieces(out, d.pts, d.bulges, d.closed);
    } else if (type == "POLYLINE") {
        PolyData d = ReadPolyline(r);
        AddPathPieces(out, d.pts, d.bulges, d.closed);
    }
    return out;
}

// Where a block reference (or a table, which places its block the same way)
// puts one copy of its block; an array (MINSERT) repeats it along the
// reference's turned axes.
void AddInsertBox(Box3& box, const Fields& r, BlockBoxCache& blocks, int depth) {
    const Point3 at = r.Point(10).value_or(Point3{});
    const std::string_view name = r.Text(2).value_or("");
    auto inner = blocks.Get(name, depth);
    if (!inner) {
        // With no box to place, the reference still counts at its insertion point.
        box.Add(at);
        return;
    }
    const double rot = BoxRadians(r.Real(50, 0.0));
    const InsertPlacement t(blocks.Base(name), at, r.Real(41, 1.0), r.Real(42, 1.0), r.Real(43, 1.0), rot);
    // Only block references repeat as arrays; a table's 70 and 71 mean other things.
    const bool array = r.Type() == "INSERT";
    // A count of zero or less is taken as one copy, and the upper limit keeps a damaged count from
    // blowing up the box.
    const long long cols = array ? std::clamp(r.Int(70, 1), 1LL, 100000LL) : 1;
    const long long rows = array ? std::clamp(r.Int(71, 1), 1LL, 100000LL) : 1;
    // The distance to the last copy, not the count: 4 columns spaced 10 apart reach 30. The copies
    // between lie within the outer ones and need no adding.
    const double dc = r.Real(44, 0.0) * double(cols - 1), dr = r.Real(45, 0.0) * double(rows - 1);
    AddPlacedBox(box, *inner, t, dc, dr);
}

void AddPlacedBox(Box3& box, const Box3& inner, const InsertPlacement& t, double dc, double dr) {
    const double c = t.Cos(), s = t.Sin();
    // A single copy (both spans a plain zero) gives the same point four
    // times: it is added once.
    const bool single = dc == 0 && dr == 0 && !std::signbit(dc) && !std::signbit(dr);
    // All eight corners are placed because a turn can make any of them the outermost. The result
    // may exceed the turned content: a square of side 2 at 45 degrees gives a box 2.83 wide.
    for (const Point3& p : BoxCorners(inner)) {
        const Point3 q = t.ToDrawing(p);
        if (single) {
            // The zero terms repeat the sums of the loop below with u and v at zero, so that both
            // ways give identical values, down to the sign of a zero.
            box.Add(Point3{q.x + 0.0 * c - 0.0 * s, q.y + 0.0 * s + 0.0 * c, q.z});
            continue;
        }
        // The spans run along the turned axes but are not scaled with the block.
        for (auto [u, v] : {std::pair{0.0, 0.0}, {dc, 0.0}, {0.0, dr}, {dc, dr}})
            box.Add(Point3{q.x + u * c - v * s, q.y + u * s + v * c, q.z});
    }
}

std::optional<Box3> RecordBox(const Record& r, BlockBoxCache& blocks, int depth) {
    if (r.erased) return std::nullopt;
    // A record still as read or packed is split into room of its own, so
    // that it stays as lean as it is: a spatial index asks every entity of
    // a space for its box once, and would leave each split.
    std::vector<Tag> room;
    return RecordBox(Fields(r, room), blocks, depth);
}

std::optional<Box3> RecordBox(const Fields& r, BlockBoxCache& blocks, int depth) {
    if (r.record().erased) return std::nullopt;
    const std::string_view type = r.Type();
    // Each branch below adds what its type shows. A box still empty at the end, from missing
    // points or unknown content, becomes nullopt and not a box at the origin.
    Box3 box;
    if (type == "LINE" || type == "CIRCLE" || type == "ARC" || type == "LWPOLYLINE" || type == "POLYLINE") {
        for (const Piece& p : RecordPieces(r)) AddArcBox(box, p);
        if (type == "POLYLINE" && box.Empty())   // meshes: their vertices
            for (const Record& v : r.record().subs)
                if (auto p = FieldPoint(v, 10)) box.Add(*p);
        // ReadPath is called only when a width tag or sub-records suggest that the polyline may be
        // wide.
        if ((type == "LWPOLYLINE" || type == "POLYLINE") && !box.Empty() &&
            (r.Find(43) || r.Find(40) || r.Find(41) || !r.record().subs.empty())) {   // wide polylines
            const PathData path = ReadPath(r);
            double w = 0;
            for (std::size_t i = 0; i < path.startWidths.size(); ++i)
                w = std::max({w, std::fabs(path.startWidths[i]), std::fabs(path.endWidths[i])});
            // The widest spot of the path sets the margin for the whole box: a width of 4 adds 2
            // on each side in x and y. A width that is not finite would spoil the box, so it is
            // ignored.
            if (w > 0 && std::isfinite(w)) {
                box.Add(Point3{box.min.x - w / 2, box.min.y - w / 2, box.min.z});
                box.Add(Point3{box.max.x + w / 2, box.max.y + w / 2, box.max.z});
            }
        }
    } else if (type == "ELLIPSE") {
        for (const Point3& p : EllipsePoints(r)) box.Add(p);
    } else if (type == "SPLINE") {
        for (const Point3& p : SplinePoints(r)) box.Add(p);
    } else if (type == "HATCH") {
        for (const auto& loop : ReadHatch(r).loops)
            for (const Point3& p : loop) box.Add(p);
    } else if (type == "LEADER") {
        for (const Point3& p : LeaderPoints(r)) box.Add(p);
    } else if (type == "DIMENSION") {
        // Its block holds what it shows, in drawing coordinates.
        if (auto inner = blocks.Get(r.Text(2).value_or(""), depth)) box.Add(*inner);
        else if (auto p = r.Point(10)) box.Add(*p);
    } else if (type == "ACAD_TABLE") {
        AddInsertBox(box, r, blocks, depth);
    } else if (type == "TEXT" || type == "ATTRIB" || type == "ATTDEF") {
        AddTextBox(box, r, blocks);
    } else if (type == "POINT") {
        box.Add(r.Point(10).value_or(Point3{}));
    } else if (type == "SOLID" || type == "TRACE" || type == "3DFACE") {
        for (int c = 10; c <= 13; ++c)
            if (auto p = r.Point(c)) box.Add(*p);
    } else if (type == "VIEWPORT") {
        const Point3 c = r.Point(10).value_or(Point3{});
        // The stored sizes are full width and height around the centre, so half of each goes to
        // either side.
        const double w = r.Real(40, 0.0) / 2, h = r.Real(41, 0.0) / 2;
        box.Add(Point3{c.x - w, c.y - h, c.z});
        box.Add(Point3{c.x + w, c.y + h, c.z});
    } else if (type == "INSERT") {
        AddInsertBox(box, r, blocks, depth);
        // Attributes are read into room of their own too: a box asked of
        // every sheet drawn would otherwise leave each of them split.
        std::vector<Tag> room;
        for (const Record& a : r.record().subs)
            if (!a.erased && a.Type() == "ATTRIB") {
                const Fields attribute(a, room);
                // Flag 1 marks an invisible attribute. The others hold their place in the
                // drawing's coordinates, so they are added without the placement of the block.
                if (!(attribute.Int(70, 0) & 1)) AddTextBox(box, attribute, blocks);
            }
    } else if (type == "MTEXT") {
        for (const Point3& p : LayoutMText(r).corners) box.Add(p);
    } else if (type == "MLINE") {
        // Its start and vertices; the other pairs it stores are directions.
        const Tag* tags = r.begin();
        const std::size_t end = std::size_t(r.OwnEnd() - tags);
        for (std::size_t i = 0; i + 1 < end; ++i)
            if ((tags[i].code == 10 || tags[i].code == 11) && tags[i + 1].code == tags[i].code + 10) {
                auto x = ParseReal(tags[i].value());
                auto y = ParseReal(tags[i + 1].value());
                if (x && y) box.Add(Point3{*x, *y, 0});
            }
    } else {
        // Other types: every point they store.
        const Tag* tags = r.begin();
        const std::size_t end = std::size_t(r.OwnEnd() - tags);
        // A point is a code directly followed by the same code plus 10, such as 11 and 21;
        // stopping one tag early keeps the look ahead within the record.
        for (std::size_t i = 0; i + 1 < end; ++i)
            if (tags[i].code >= 10 && tags[i].code <= 18 && tags[i + 1].code == tags[i].code + 10) {
                auto x = ParseReal(tags[i].value());
                auto y = ParseReal(tags[i + 1].value());
                if (x && y) box.Add(Point3{*x, *y, 0});
            }
    }
    if (box.Empty()) return std::nullopt;
    // Object coordinates seen from below: x runs the other way.
    if (ExtrusionDown(r) && (type == "CIRCLE" || type == "ARC" || type == "LWPOLYLINE" || type == "TEXT" ||
                             type == "INSERT" || type == "SOLID" || type == "TRACE")) {
        // Negating swaps the ends, so the old maximum gives the new minimum: 2 to 5 becomes -5 to
        // -2.
        const double lo = -box.max.x, hi = -box.min.x;
        box.min.x = lo;
        box.max.x = hi;
    }
    return box;
}

BoxAndOutline RecordBoxAndOutline(const Record& r, BlockBoxCache& blocks) {
    const std::string_view type = r.Type();
    // Texts alone get both results at once, from one computation of their corners. For other types
    // the outline is left null.
    if (r.erased || !(type == "TEXT" || type == "ATTRIB" || type == "ATTDEF"))
        return {RecordBox(r, blocks), std::nullopt};
    std::vector<Tag> room;   // see RecordBox
    const Fields f(r, room);
    const auto corners = TextBoxCorners(f, [&](std::string_view style) { return blocks.StyleWidth(style); });
    BoxAndOutline out;
    out.outline.emplace();
    out.outline->kind = Outline::Kind::Area;
    out.outline->paths.emplace_back(corners.begin(), corners.end());
    Box3 box;
    for (const Point3& p : corners) box.Add(p);
    if (box.Empty()) return out;
    // Of the three types handled here RecordBox mirrors only TEXT, so this test has to follow the
    // list there.
    if (type == "TEXT" && ExtrusionDown(f)) {   // as RecordBox mirrors it
        const double lo = -box.max.x, hi = -box.min.x;
        box.min.x = lo;
        box.max.x = hi;
    }
    out.box = box;
    return out;
}

Outline RecordOutline(const Record& r, BlockBoxCache& blocks) {
    Outline o;
    const std::string_view type = r.Type();
    if (type == "LINE" || type == "CIRCLE" || type == "ARC" || type == "LWPOLYLINE" || type == "POLYLINE") {
        auto pieces = RecordPieces(r);
        // A mesh has no pieces and goes on to the last case below, the box of its vertices.
        if (!pieces.empty()) {
            o.kind = Outline::Kind::Lines;
            std::vector<Point3> path;
            for (const Piece& p : pieces) {
                auto pts = Tessellate(p);
                if (!path.empty()) pts.erase(pts.begin());   // shared vertex
                path.insert(path.end(), pts.begin(), pts.end());
            }
            o.paths.push_back(std::move(path));
            return o;
        }
    }
    if (type == "POINT") {
        o.kind = Outline::Kind::Point;
        o.paths.push_back({FieldPoint(r, 10).value_or(Point3{})});
        return o;
    }
    if (type == "TEXT" || type == "ATTRIB" || type == "ATTDEF") {
        o.kind = Outline::Kind::Area;
        o.paths.push_back(TextCorners(r, blocks.drawing()));
        return o;
    }
    if (type == "SOLID" || type == "TRACE" || type == "3DFACE") {
        // Solids and traces are stored in "Z" order (corners 1, 2, 4, 3 go
        // round); faces in order round.
        std::vector<Point3> c;
        // Codes 10 to 13 are the corners 1 to 4. Taking a solid's corners in stored order would
        // make a ring that crosses itself.
        static constexpr int kRound[] = {10, 11, 12, 13}, kZ[] = {10, 11, 13, 12};
        for (int k : type == "3DFACE" ? kRound : kZ)
            if (auto p = FieldPoint(r, k)) c.push_back(*p);
        o.kind = Outline::Kind::Area;
        o.paths.push_back(c);
        return o;
    }
    // Whatever has no shape of its own above is stood for by its box, so selection can hit an
    // ellipse in an empty corner of that box.
    if (auto b = RecordBox(r, blocks)) {
        o.kind = Outline::Kind::Area;
        o.paths.push_back(RingOfBox(*b));
    }
    return o;
}

std::vector<Point3> IntersectPieces(const std::vector<Piece>& a, const std::vector<Piece>& b) {
    std::vector<Point3> out;
    // Tries each piece of one against each of the other. All hits pass through AddUnique, so a
    // crossing at a vertex shared by two pieces is reported once.
    for (const Piece& p : a)
        for (const Piece& q : b) {
            if (!p.arc && !q.arc) {
                BgSegment s1(BgPoint(p.a.x, p.a.y), BgPoint(p.b.x, p.b.y));
                BgSegment s2(BgPoint(q.a.x, q.a.y), BgPoint(q.b.x, q.b.y));
                std::vector<BgPoint> pts;
                bg::intersection(s1, s2, pts);
                for (const BgPoint& x : pts) {
                    // z taken along the first segment
                    const double len = std::hypot(p.b.x - p.a.x, p.b.y - p.a.y);
                    // The share of the way along p, used for its height: halfway between z 0 and z
                    // 10 gives 5. A segment without length gives its start.
                    const double t = len > 0 ? std::hypot(x.x() - p.a.x, x.y() - p.a.y) / len : 0;
                    AddUnique(out, {x.x(), x.y(), p.a.z + t * (p.b.z - p.a.z)});
                }
            } else if (!p.arc) {
                SegmentArc(p, q, out);
            } else if (!q.arc) {
                // The segment goes first whichever list it came from, and its heights are the ones
                // used for z.
                SegmentArc(q, p, out);
            } else {
                ArcArc(p, q, out);
            }
        }
    return out;
}

namespace {

// Whether the outline meets an area (a box or a polygon): inside or crossing.
template <class Area>
bool OutlineMeetsArea(const Outline& o, const Area& area) {
    switch (o.kind) {
    case Outline::Kind::Lines:
        for (const auto& path : o.paths)
            if (bg::intersects(ToLine(path), area)) return true;
        return false;
    case Outline::Kind::Area:
        // The first path is the ring of an area; an area without points meets nothing.
        return !o.paths.empty() && !o.paths[0].empty() && bg::intersects(ToPolygon(o.paths[0]), area);
    case Outline::Kind::Point:
        // The first path is read without a check, so a Point outline must come with one, as
        // RecordOutline makes it. covered_by counts the border as inside.
        return bg::covered_by(BgPoint(o.paths[0][0].x, o.paths[0][0].y), area);
    default:
        return false;
    }
}

bool OutlineInsideArea(const Outline& o, const BgPolygon& poly) {
    switch (o.kind) {
    case Outline::Kind::Lines:
    case Outline::Kind::Area:
        // One path outside is enough to fail. Testing the lines of an area is sufficient because
        // ToPolygon makes polygons without holes.
        for (const auto& path : o.paths)
            if (path.empty() || !bg::covered_by(ToLine(path), poly)) return false;
        if (o.kind == Outline::Kind::Area && !o.paths.empty() && !o.paths[0].empty()) {
            // The closing edge of the ring too.
            BgLine closing{BgPoint(o.paths[0].back().x, o.paths[0].back().y),
                           BgPoint(o.paths[0].front().x, o.paths[0].front().y)};
            // In a concave polygon the stored edges can all lie inside while this last one cuts
            // across a notch.
            if (!bg::covered_by(closing, poly)) return false;
        }
        // An outline without paths passes the loop untested and must not count as inside.
        return !o.paths.empty();
    case Outline::Kind::Point:
        return bg::covered_by(BgPoint(o.paths[0][0].x, o.paths[0][0].y), poly);
    default:
        return false;
    }
}

bool OutlineMeetsFence(const Outline& o, const BgLine& fence) {
    switch (o.kind) {
    case Outline::Kind::Lines:
        for (const auto& path : o.paths) {
            // A line against a one-leg fence: the segments' own test answers
            // as the linestrings' does, without its general machinery.
            if (path.size() == 2 && fence.size() == 2) {
                const BgSegment a(BgPoint(path[0].x, path[0].y), BgPoint(path[1].x, path[1].y));
                if (bg::intersects(a, BgSegment(fence[0], fence[1]))) return true;
            } else if (bg::intersects(ToLine(path), fence)) {
                return true;
            }
        }
        return false;
    case Outline::Kind::Area:
        // The ring is tested as a filled area, so a fence that lies wholly within it counts as
        // crossing.
        return !o.paths.empty() && !o.paths[0].empty() && bg::intersects(fence, ToPolygon(o.paths[0]));
    case Outline::Kind::Point:
        return bg::intersects(BgPoint(o.paths[0][0].x, o.paths[0][0].y), fence);
    default:
        return false;
    }
}

// Boost.Geometry may refuse geometry it finds invalid; the caller gets a clear error.
template <class Test>
bool Guarded(Test test) {
    try {
        // The callers convert their shapes inside the callable, so an exception from the
        // conversion is turned into InvalidInput as well.
        return test();
    } catch (const std::exception& e) {
        throw InvalidInput(std::string("a selection shape that cannot be used: ") + e.what());
    }
}

}  // namespace

bool OutlineCrossesBox(const Outline& o, const Box3& box) {
    return Guarded([&] { return OutlineMeetsArea(o, ToBox(box)); });
}

bool OutlineInsidePolygon(const Outline& o, const std::vector<Point3>& polygon) {
    // The polygon may come open and in either direction, since ToPolygon closes and orders it.
    return Guarded([&] { return OutlineInsideArea(o, ToPolygon(polygon)); });
}

bool OutlineCrossesPolygon(const Outline& o, const std::vector<Point3>& polygon) {
    return Guarded([&] { return OutlineMeetsArea(o, ToPolygon(polygon)); });
}

bool OutlineCrossesFence(const Outline& o, const std::vector<Point3>& fence) {
    // A fence stays open: no leg joins its last point to the first, unlike the polygon tests
    // above.
    return Guarded([&] { return OutlineMeetsFence(o, ToLine(fence)); });
}

}  // namespace talvo::cad
