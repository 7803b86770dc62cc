#pragma once
// POLYLINE with its VERTEX records (2D and 3D), the old-style polyline that
// AddPolyline makes.

#include <vector>

#include "cad/entities/entity.h"

namespace talvo::cad {

class Polyline final : public Entity {
public:
    Polyline() = default;
    explicit Polyline(const Entity& e);   // throws TypeMismatch unless a POLYLINE

    bool Is3D() const;                    // flag 8
    bool Closed() const;                  // flag 1
    void SetClosed(bool closed);
    // Vertices in order; a 2D polyline's z is its elevation. Mesh and face
    // vertices (flag 16, 64, 128) are left out.
    std::vector<Point3> Coordinates() const;
    std::size_t VertexCount() const;
    Point3 Coordinate(std::size_t i) const;          // throws InvalidInput out of range
    void SetCoordinate(std::size_t i, const Point3& p);
    // Bulge of the segment that starts at vertex i (0 straight).
    double Bulge(std::size_t i) const;
    void SetBulge(std::size_t i, double bulge);
    // Start and end width of the segment that starts at vertex i.
    void SetWidth(std::size_t segment, double startWidth, double endWidth);
    // SetWidth of `count` segments from `first` in turn, the vertices found
    // once. Throws InvalidInput, changing nothing, when a width is below 0
    // or the run goes past the last vertex.
    void SetWidths(std::size_t first, std::size_t count, double startWidth, double endWidth);
    void GetWidth(std::size_t segment, double& startWidth, double& endWidth) const;
    // Plan length of all segments (arcs included).
    double Length() const;
};

}  // namespace talvo::cad
