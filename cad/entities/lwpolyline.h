#pragma once
// LWPOLYLINE: vertices in the record itself, with bulges.

#include <vector>

#include "cad/entities/entity.h"

namespace talvo::cad {

struct LwVertex {
    double x = 0, y = 0;
    double startWidth = 0, endWidth = 0;
    double bulge = 0;
};

class LWPolyline final : public Entity {
public:
    LWPolyline() = default;
    explicit LWPolyline(const Entity& e);   // throws TypeMismatch unless an LWPOLYLINE

    bool Closed() const;
    void SetClosed(bool closed);
    double Elevation() const;
    std::vector<LwVertex> Vertices() const;
    // Vertices as (x, y, elevation) points.
    std::vector<Point3> Coordinates() const;
    // Replaces the vertex list (counts and bulges rewritten together).
    void SetVertices(const std::vector<LwVertex>& vertices);
    double Bulge(std::size_t i) const;      // throws InvalidInput out of range
    void SetBulge(std::size_t i, double bulge);
    double Length() const;
};

}  // namespace talvo::cad
