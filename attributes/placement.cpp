/*
 * Computes plan points near the leftmost corner of a ring or outline. Both placements average that
 * corner with its two neighbours, add 0.1 to x and y, then halve the distance back to the corner
 * once or twice. PolylineVertices yields the flat vertex list that PlaceInOutline takes, and
 * nothing is kept between calls.
 */
#include "attributes/placement.h"

#include "cad/entities/lwpolyline.h"
#include "cad/entities/polyline.h"

namespace talvo::attributes {

RegionAnchor AnchorOfRegion(const std::vector<cad::Point3>& ring) {
    RegionAnchor r;
    // The closing vertex repeats the first: the corners are the others.
    const std::size_t m = ring.size() >= 2 && ring.front() == ring.back() ? ring.size() - 1 : ring.size();
    if (m == 0) return r;
    std::size_t li = 0;
    for (std::size_t i = 1; i < m; ++i)
        if (ring[i].x < ring[li].x) li = i;
    const cad::Point3 l = ring[li];
    const cad::Point3 a = ring[(li + 1) % m];
    // Adding m before subtracting 1 keeps the unsigned index from wrapping below zero when the
    // leftmost corner is vertex 0.
    const cad::Point3 b = ring[(li + m - 1) % m];
    const double c0x = (l.x + a.x + b.x) / 3 + 0.1, c0y = (l.y + a.y + b.y) / 3 + 0.1;
    double cx = (c0x + l.x) / 2, cy = (c0y + l.y) / 2;
    cx = (cx + l.x) / 2;
    cy = (cy + l.y) / 2;
    r.leftmost = {l.x, l.y, 0};
    r.inside = {cx, cy, 0};
    return r;
}

OutlinePlacement PlaceInOutline(std::vector<cad::Point3> vertices, PlacementRule rule) {
    OutlinePlacement out;
    // Heights go before the extents are taken, so the box is flat at z 0.
    for (cad::Point3& p : vertices) {
        p.z = 0;
        out.extents.Add(p);
    }
    out.vertices = std::move(vertices);
    const std::vector<cad::Point3>& v = out.vertices;
    const std::size_t m = v.size();
    if (m == 0) return out;
    std::size_t vi = 0, ri = 0;
    for (std::size_t i = 0; i < m; ++i) {
        if (v[i].x <= v[vi].x) vi = i;
        if (v[i].x > v[ri].x) ri = i;
    }
    const cad::Point3 vv = v[vi];
    cad::Point3 n = v[(vi + 1) % m];
    cad::Point3 w = v[(vi + m - 1) % m];
    out.leftmost = vv;
    out.rightmost = v[ri];
    if (rule == PlacementRule::Area) {
        // Spread the neighbours so that a narrow corner still gets a point
        // clear of the outline.
        if (n.x - w.x > 0 && n.x - w.x < 5) n.x = w.x + 5;
        if (w.x - n.x > 0 && w.x - n.x < 5) w.x = n.x + 5;
        if (n.x - vv.x < 5) n.x += 5;
        if (w.x - vv.x < 5) w.x += 5;
        // In y only a neighbour above V by less than 5 moves; one level with it or below stays.
        if (n.y - vv.y > 0 && n.y - vv.y < 5) n.y += 5;
        if (w.y - vv.y > 0 && w.y - vv.y < 5) w.y += 5;
    }
    const double gx = (vv.x + n.x + w.x) / 3 + 0.1, gy = (vv.y + n.y + w.y) / 3 + 0.1;
    double px = (gx + vv.x) / 2, py = (gy + vv.y) / 2;
    if (rule == PlacementRule::Package) {
        px = (px + vv.x) / 2;
        py = (py + vv.y) / 2;
    }
    out.point = {px, py, 0};
    return out;
}

std::vector<cad::Point3> PolylineVertices(const cad::Entity& e) {
    std::vector<cad::Point3> pts;
    if (e.Type() == "LWPOLYLINE") pts = cad::LWPolyline(e).Coordinates();
    else if (e.Type() == "POLYLINE") pts = cad::Polyline(e).Coordinates();
    for (cad::Point3& p : pts) p.z = 0;
    return pts;
}

}  // namespace talvo::attributes
