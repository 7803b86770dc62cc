/*
 * Turns loose boundary segments into closed regions, each with its outline, holes, area and an
 * inner point, using the GEOS library. PolygonizeSegments makes a line of each segment, gathers
 * the lines, splits them where they meet, builds the faces and copies these into plain structures,
 * so no GEOS object leaves the function. One Context serves a whole call and must outlive every
 * geometry made with it; failures leave as exceptions through Context::Fail.
 */
#include "attributes/geos_polygonize.h"

#include <geos_c.h>

#include <memory>
#include <stdexcept>

namespace talvo::attributes {
namespace {

// Only keeps the latest message and returns, since GEOS calls it from inside its own code. The
// failure itself shows in the null or zero result of the GEOS call, which the caller checks.
void OnGeosError(const char* message, void* userdata) {
    auto* text = static_cast<std::string*>(userdata);
    if (text && message) *text = message;
}

class Context {
public:
    Context() : h_(GEOS_init_r()) {
        if (!h_) throw std::runtime_error("GEOS could not start");
        GEOSContext_setErrorMessageHandler_r(h_, OnGeosError, &error_);
    }
    ~Context() { GEOS_finish_r(h_); }
    // Not copyable: a second owner would finish the same handle twice, and GEOS holds the address
    // of this object's error_.
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    GEOSContextHandle_t get() const { return h_; }
    [[noreturn]] void Fail(const char* what) const {
        throw std::runtime_error(std::string(what) + (error_.empty() ? "" : ": " + error_));
    }

private:
    GEOSContextHandle_t h_;
    std::string error_;
};

// Carries the handle because the destroy call needs it. A GeomPtr must therefore be gone before
// its Context, which holds in PolygonizeSegments because the Context is declared first.
struct GeomDeleter {
    GEOSContextHandle_t h;
    void operator()(GEOSGeometry* g) const {
        if (g) GEOSGeom_destroy_r(h, g);
    }
};
using GeomPtr = std::unique_ptr<GEOSGeometry, GeomDeleter>;

// The ring is borrowed from its polygon and not freed here. The closing point is kept, so a
// triangle yields four points.
std::vector<PlanPoint> RingPoints(const Context& c, const GEOSGeometry* ring) {
    if (!ring) c.Fail("region without outline");
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(c.get(), ring);
    unsigned int n = 0;
    if (!seq || !GEOSCoordSeq_getSize_r(c.get(), seq, &n)) c.Fail("ring without coordinates");
    std::vector<PlanPoint> out(n);
    for (unsigned int i = 0; i < n; ++i)
        if (!GEOSCoordSeq_getXY_r(c.get(), seq, i, &out[i].x, &out[i].y)) c.Fail("ring coordinate");
    return out;
}

}  // namespace

std::vector<PlanRegion> PolygonizeSegments(const std::vector<PlanSegment>& segments) {
    Context c;
    GEOSContextHandle_t h = c.get();
    std::vector<GEOSGeometry*> lines;
    lines.reserve(segments.size());
    // Until the collection owns them the lines are raw pointers, so the error exits in the loop
    // must free them by hand.
    auto freeLines = [&] {
        for (GEOSGeometry* g : lines) GEOSGeom_destroy_r(h, g);
        lines.clear();
    };
    for (const PlanSegment& s : segments) {
        // A segment of no length bounds nothing. If no other kind is left, the result is empty
        // rather than an error.
        if (s.a == s.b) continue;
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, 2, 2);
        if (!seq) {
            freeLines();
            c.Fail("coordinate sequence");
        }
        GEOSCoordSeq_setXY_r(h, seq, 0, s.a.x, s.a.y);
        GEOSCoordSeq_setXY_r(h, seq, 1, s.b.x, s.b.y);
        GEOSGeometry* line = GEOSGeom_createLineString_r(h, seq);   // takes the sequence
        if (!line) {
            freeLines();
            c.Fail("line string");
        }
        lines.push_back(line);
    }
    if (lines.empty()) return {};
    // The collection takes the lines.
    GeomPtr collection(GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(),
                                                   static_cast<unsigned>(lines.size())),
                       GeomDeleter{h});
    if (!collection) {
        freeLines();
        c.Fail("line collection");
    }
    // Only forgets the pointers. Destroying the lines here would free geometries the collection
    // now owns.
    lines.clear();
    // Noding splits crossing and touching lines at their meeting points, so
    // a boundary ending on the middle of another still closes its loop.
    GeomPtr noded(GEOSUnaryUnion_r(h, collection.get()), GeomDeleter{h});
    if (!noded) c.Fail("noding the boundary lines");
    const GEOSGeometry* input[] = {noded.get()};
    GeomPtr faces(GEOSPolygonize_r(h, input, 1), GeomDeleter{h});
    if (!faces) c.Fail("building regions");

    std::vector<PlanRegion> out;
    const int n = GEOSGetNumGeometries_r(h, faces.get());
    for (int i = 0; i < n; ++i) {
        // Borrowed from the face collection, so it is neither freed nor used after faces is gone.
        const GEOSGeometry* poly = GEOSGetGeometryN_r(h, faces.get(), i);
        if (!poly || GEOSGeomTypeId_r(h, poly) != GEOS_POLYGON) continue;
        PlanRegion r;
        r.outer = RingPoints(c, GEOSGetExteriorRing_r(h, poly));
        const int holes = GEOSGetNumInteriorRings_r(h, poly);
        for (int k = 0; k < holes; ++k) r.holes.push_back(RingPoints(c, GEOSGetInteriorRingN_r(h, poly, k)));
        // The area is net of holes: a 10 by 10 square around a separate 2 by 2 square gives 96,
        // and the inner square comes out as a region of its own with 4.
        if (!GEOSArea_r(h, poly, &r.area)) c.Fail("region area");
        // Unlike a centroid, this point stays within a U-shaped region. If GEOS gives none, the
        // first outline point stands in, which lies on the edge and not inside.
        GeomPtr inside(GEOSPointOnSurface_r(h, poly), GeomDeleter{h});
        if (inside && !GEOSisEmpty_r(h, inside.get())) {
            GEOSGeomGetX_r(h, inside.get(), &r.interior.x);
            GEOSGeomGetY_r(h, inside.get(), &r.interior.y);
        } else if (!r.outer.empty()) {
            r.interior = r.outer.front();
        }
        // Four points are the least a closed ring can have, its first being repeated at the end;
        // regions without area are dropped.
        if (r.outer.size() >= 4 && r.area > 0) out.push_back(std::move(r));
    }
    return out;
}

}  // namespace talvo::attributes
