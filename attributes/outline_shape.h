#pragma once
// The shape an outline polyline draws: its straight sides and its arcs
// (bulges). Set Area takes an outline's area, what lies inside it and what
// its sides cross from this shape, as a CAD program takes a polyline's own
// area, and not from the polygon through its vertices: an arc side would
// otherwise lose its segment of the catchment.

#include <memory>
#include <vector>

#include "cad/cad_types.h"
#include "cad/entities/entity.h"

namespace talvo::attributes {

class OutlineShape {
public:
    // An LWPOLYLINE or POLYLINE; anything else has no vertices. An open
    // polyline is closed by a straight side, as its area in a CAD program.
    explicit OutlineShape(const cad::Entity& polyline);
    ~OutlineShape();
    OutlineShape(OutlineShape&&) noexcept;
    OutlineShape& operator=(OutlineShape&&) noexcept;

    // The vertices as drawn, in plan (z 0).
    const std::vector<cad::Point3>& Vertices() const { return vertices_; }
    // The edge of the shape, arcs as chords short enough to lie within a
    // centimetre of them; not closed (a polygon selection closes it).
    const std::vector<cad::Point3>& Ring() const { return ring_; }
    // The sides as drawn, from the first vertex on, arcs as in Ring(): the
    // closing side only when the polyline is closed.
    const std::vector<cad::Point3>& Sides() const { return sides_; }
    // Square drawing units, arcs counted exactly.
    double Area() const { return area_; }
    // Whether the point lies inside the shape or on its edge.
    bool Holds(const cad::Point3& p) const;
    // `preferred` when the shape holds it, else a point the shape holds
    // (`preferred` again when the shape holds none, such as a line).
    cad::Point3 PointInside(const cad::Point3& preferred) const;

private:
    struct Polygon;
    std::vector<cad::Point3> vertices_, ring_, sides_;
    double area_ = 0;
    std::unique_ptr<Polygon> polygon_;
};

// The area between a chord and its arc, as a bulge draws it (tan of a
// quarter of the included angle): positive for an arc turning
// counter-clockwise, which lies to the right of the chord's direction.
double BulgeSegmentArea(const cad::Point3& from, const cad::Point3& to, double bulge);

}  // namespace talvo::attributes
