/*
 * Gives typed access to a circle's centre and radius, the diameter being derived: setting a
 * diameter of 10 calls SetRadius with 5.
 */
#pragma once
// CIRCLE.

#include "cad/entities/entity.h"

namespace talvo::cad {

class Circle final : public Entity {
public:
    Circle() = default;
    explicit Circle(const Entity& e);   // throws TypeMismatch unless a CIRCLE

    Point3 Center() const;
    void SetCenter(const Point3& p);
    double Radius() const;
    void SetRadius(double r);
    double Diameter() const { return 2 * Radius(); }
    void SetDiameter(double d) { SetRadius(d / 2); }
};

}  // namespace talvo::cad
