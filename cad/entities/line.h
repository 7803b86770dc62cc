#pragma once
// LINE.

#include "cad/entities/entity.h"

namespace talvo::cad {

class Line final : public Entity {
public:
    Line() = default;
    explicit Line(const Entity& e);     // throws TypeMismatch unless a LINE

    Point3 StartPoint() const;
    Point3 EndPoint() const;
    void SetStartPoint(const Point3& p);
    void SetEndPoint(const Point3& p);
    // Plan-and-height length of the segment.
    double Length() const;
    // The same of a segment whose ends were read already.
    static double Length(const Point3& start, const Point3& end);
    // Angle of the segment in the XY plane, radians in [0, 2 pi).
    double Angle() const;
};

}  // namespace talvo::cad
