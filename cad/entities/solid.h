#pragma once
// SOLID: a filled figure of four corners (the third and fourth in "Z" order
// as the file stores them).

#include <array>

#include "cad/entities/entity.h"

namespace talvo::cad {

class Solid final : public Entity {
public:
    Solid() = default;
    explicit Solid(const Entity& e);    // throws TypeMismatch unless a SOLID

    // Corner i, 0..3 (groups 10..13). Throws InvalidInput for another index.
    Point3 Coordinate(int i) const;
    void SetCoordinate(int i, const Point3& p);
    std::array<Point3, 4> Coordinates() const;
};

}  // namespace talvo::cad
