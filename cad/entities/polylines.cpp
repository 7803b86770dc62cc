// POLYLINE (with VERTEX records) and LWPOLYLINE views.

#include <cmath>

#include "cad/cad_doc.h"
#include "cad/cad_errors.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/polyline.h"
#include "cad/geometry.h"
#include "cad/record_factory.h"
#include "cad/record_fields.h"

namespace talvo::cad {

namespace {

// Plan length only: z is not read. An arc adds radius times sweep, which takes the sweep in
// radians, so radius 2 with sweep 1.5 adds 3. No pieces give 0.
double PiecesLength(const std::vector<Piece>& pieces) {
    double len = 0;
    for (const Piece& p : pieces)
        len += p.arc ? p.radius * p.sweep : std::hypot(p.b.x - p.a.x, p.b.y - p.a.y);
    return len;
}

// Changes one bit of group 70 and keeps the rest: clearing 1 in a 9 (closed and 3D) leaves 8. A
// missing 70 counts as 0. It does not call Touched, so the caller has to.
void SetFlag(Drawing& d, Record& r, int bit, bool on) {
    long long f = FieldInt(r, 70, 0);
    f = on ? (f | bit) : (f & ~static_cast<long long>(bit));
    SetFieldInt(d, r, 70, f);
}

}  // namespace

// ---- POLYLINE

Polyline::Polyline(const Entity& e) : Entity(e) { Expect({"POLYLINE"}); }
bool Polyline::Is3D() const { return (FieldInt(*rec_, 70, 0) & 8) != 0; }
bool Polyline::Closed() const { return (FieldInt(*rec_, 70, 0) & 1) != 0; }
void Polyline::SetClosed(bool closed) {
    SetFlag(drawing(), *rec_, 1, closed);
    Touched(Change::Geometry);
}

namespace {
// The path vertices of a POLYLINE (spline frame points and faces left out).
std::vector<Record*> PathVertices(Record& r) {
    // An index in the methods below counts the vertices kept here, not the sub-records: with a
    // path vertex, a frame point and a second path vertex, index 1 is the third record. The
    // pointers lead into r.subs and hold only while that list is unchanged.
    std::vector<Record*> out;
    for (Record& v : r.subs)
        if (!v.erased && v.Type() == "VERTEX" && !(FieldInt(v, 70, 0) & (16 | 128))) out.push_back(&v);
    return out;
}
}  // namespace

std::vector<Point3> Polyline::Coordinates() const {
    std::vector<Point3> out;
    // A vertex without a point stands as the origin instead of being dropped, so the indices match
    // those of Coordinate.
    for (Record* v : PathVertices(*rec_)) out.push_back(FieldPoint(*v, 10).value_or(Point3{}));
    return out;
}
std::size_t Polyline::VertexCount() const { return PathVertices(*rec_).size(); }

namespace {
// Collects the whole vertex list for one index, so calling it in a loop costs the square of the
// vertex count. An index equal to the count throws too.
Record& VertexAt(Record& r, std::size_t i) {
    auto v = PathVertices(r);
    if (i >= v.size()) throw InvalidInput("vertex " + std::to_string(i) + " of a polyline of " + std::to_string(v.size()));
    return *v[i];
}
}  // namespace

Point3 Polyline::Coordinate(std::size_t i) const { return FieldPoint(VertexAt(*rec_, i), 10).value_or(Point3{}); }
void Polyline::SetCoordinate(std::size_t i, const Point3& p) {
    SetFieldPoint(drawing(), VertexAt(*rec_, i), 10, p);
    Touched(Change::Geometry);
}
double Polyline::Bulge(std::size_t i) const { return FieldReal(VertexAt(*rec_, i), 42, 0.0); }
void Polyline::SetBulge(std::size_t i, double bulge) {
    SetFieldReal(drawing(), VertexAt(*rec_, i), 42, bulge);
    Touched(Change::Geometry);
}
void Polyline::SetWidth(std::size_t segment, double startWidth, double endWidth) {
    if (startWidth < 0 || endWidth < 0) throw InvalidInput("a polyline width below 0");
    Record& v = VertexAt(*rec_, segment);
    SetFieldReal(drawing(), v, 40, startWidth);
    SetFieldReal(drawing(), v, 41, endWidth);
    Touched(Change::Geometry);   // the box takes in half the widths
}
void Polyline::SetWidths(std::size_t first, std::size_t count, double startWidth, double endWidth) {
    // A run of no segments is no error, whatever the other arguments are, and does not mark the
    // entity as changed.
    if (count == 0) return;
    if (startWidth < 0 || endWidth < 0) throw InvalidInput("a polyline width below 0");
    const std::vector<Record*> v = PathVertices(*rec_);
    // The whole run is checked before any vertex changes: a call that
    // throws leaves the polyline as it was.
    if (first >= v.size() || count > v.size() - first) {
        // The first index that has no vertex: with 5 vertices, first 3 and count 4 it is 5. The
        // test above subtracts instead of adding, so a huge count cannot wrap round and pass.
        const std::size_t bad = first >= v.size() ? first : v.size();
        throw InvalidInput("vertex " + std::to_string(bad) + " of a polyline of " + std::to_string(v.size()));
    }
    RealText startText, endText;
    const std::string_view start = FormatRealInto(startText, startWidth), end = FormatRealInto(endText, endWidth);
    for (std::size_t i = first; i < first + count; ++i) {
        SetFieldText(drawing(), *v[i], 40, start);
        SetFieldText(drawing(), *v[i], 41, end);
    }
    Touched(Change::Geometry);
}
void Polyline::GetWidth(std::size_t segment, double& startWidth, double& endWidth) const {
    Record& v = VertexAt(*rec_, segment);
    // A vertex without its own width takes the polyline's default from the main record. A width of
    // 0 stored on the vertex still wins over that default.
    startWidth = FieldReal(v, 40, FieldReal(*rec_, 40, 0.0));
    endWidth = FieldReal(v, 41, FieldReal(*rec_, 41, 0.0));
}
double Polyline::Length() const { return PiecesLength(RecordPieces(*rec_)); }

// ---- LWPOLYLINE

LWPolyline::LWPolyline(const Entity& e) : Entity(e) { Expect({"LWPOLYLINE"}); }
bool LWPolyline::Closed() const { return (FieldInt(*rec_, 70, 0) & 1) != 0; }
void LWPolyline::SetClosed(bool closed) {
    SetFlag(drawing(), *rec_, 1, closed);
    Touched(Change::Geometry);
}
double LWPolyline::Elevation() const { return FieldReal(*rec_, 38, 0.0); }

std::vector<LwVertex> LWPolyline::Vertices() const {
    std::vector<LwVertex> out;
    const std::size_t end = rec_->XDataStart();
    for (std::size_t i = 0; i < end; ++i) {
        const Tag& t = rec_->tags[i];
        const double v = ParseReal(t.value()).value_or(0.0);
        // A 10 opens a vertex and the codes after it fill that vertex until the next 10. Tags
        // 10=1, 20=2, 42=0.5, 10=4, 20=2 give (1, 2) with bulge 0.5 and (4, 2) with bulge 0. Other
        // tags before the first 10 are skipped.
        if (t.code == 10) out.push_back({v, 0, 0, 0, 0});
        else if (out.empty()) continue;
        else if (t.code == 20) out.back().y = v;
        else if (t.code == 40) out.back().startWidth = v;
        else if (t.code == 41) out.back().endWidth = v;
        else if (t.code == 42) out.back().bulge = v;
    }
    return out;
}

std::vector<Point3> LWPolyline::Coordinates() const {
    std::vector<Point3> out;
    const double z = Elevation();
    for (const LwVertex& v : Vertices()) out.push_back({v.x, v.y, z});
    return out;
}

void LWPolyline::SetVertices(const std::vector<LwVertex>& vertices) {
    Drawing& d = drawing();
    Record& r = *rec_;
    const std::size_t end = r.XDataStart();
    // The vertex tags start at the first 10; everything before stays.
    std::size_t first = end;
    for (std::size_t i = 0; i < end; ++i)
        if (r.tags[i].code == 10) {
            first = i;
            break;
        }
    std::vector<Tag> kept(r.tags.begin(), r.tags.begin() + std::ptrdiff_t(first));
    // Tags between or after the vertices that are not vertex data, such as the extrusion, are kept
    // in their order. A 91 goes with the old vertices and is not written again.
    for (std::size_t i = first; i < end; ++i) {
        const int c = r.tags[i].code;
        if (c != 10 && c != 20 && c != 40 && c != 41 && c != 42 && c != 91) kept.push_back(r.tags[i]);
    }
    std::vector<Tag> vtags;
    for (const LwVertex& v : vertices) {
        // A tag points at its text, and FormatReal's result is gone after this statement, so the
        // drawing keeps the text.
        vtags.emplace_back(10, d.Keep(FormatReal(v.x)));
        vtags.emplace_back(20, d.Keep(FormatReal(v.y)));
        // Both widths are written when either is set. Leaving out zeros loses nothing, since
        // Vertices reads a missing width or bulge as 0.
        if (v.startWidth != 0 || v.endWidth != 0) {
            vtags.emplace_back(40, d.Keep(FormatReal(v.startWidth)));
            vtags.emplace_back(41, d.Keep(FormatReal(v.endWidth)));
        }
        if (v.bulge != 0) vtags.emplace_back(42, d.Keep(FormatReal(v.bulge)));
    }
    // Vertices go where the first one was, or before the extrusion and XData.
    std::size_t at = std::min(first, kept.size());
    // There was no vertex, so the tags kept so far are everything before the XData, and their end
    // is the place unless a 210 comes earlier.
    if (first == end) {
        at = kept.size();
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (kept[i].code == 210) {
                at = i;
                break;
            }
    }
    // The vertices go in before the XData is put back, while r.tags is still the old list that
    // `end` was counted in.
    kept.insert(kept.begin() + std::ptrdiff_t(at), vtags.begin(), vtags.end());
    kept.insert(kept.end(), r.tags.begin() + std::ptrdiff_t(end), r.tags.end());
    r.tags = std::move(kept);
    SetFieldInt(d, r, 90, static_cast<long long>(vertices.size()));
    Touched(Change::Geometry);
}

double LWPolyline::Bulge(std::size_t i) const {
    auto v = Vertices();
    if (i >= v.size()) throw InvalidInput("vertex " + std::to_string(i) + " of a polyline of " + std::to_string(v.size()));
    return v[i].bulge;
}
void LWPolyline::SetBulge(std::size_t i, double bulge) {
    auto v = Vertices();
    if (i >= v.size()) throw InvalidInput("vertex " + std::to_string(i) + " of a polyline of " + std::to_string(v.size()));
    v[i].bulge = bulge;
    // SetVertices writes the list anew and marks the change. A bulge of 0 thereby removes the
    // vertex's 42.
    SetVertices(v);
}
double LWPolyline::Length() const { return PiecesLength(RecordPieces(*rec_)); }

}  // namespace talvo::cad
