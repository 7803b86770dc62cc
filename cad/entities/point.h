#pragma once
// POINT.

#include "cad/entities/entity.h"

namespace talvo::cad {

class PointEntity final : public Entity {
public:
    PointEntity() = default;
    explicit PointEntity(const Entity& e);   // throws TypeMismatch unless a POINT

    Point3 Coordinates() const;
    void SetCoordinates(const Point3& p);
};

}  // namespace talvo::cad
