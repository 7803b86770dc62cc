#pragma once
// VIEWPORT in paper space: a window onto model space.

#include "cad/entities/entity.h"

namespace talvo::cad {

class Viewport final : public Entity {
public:
    Viewport() = default;
    explicit Viewport(const Entity& e);   // throws TypeMismatch unless a VIEWPORT

    Point3 Center() const;                // in paper space
    void SetCenter(const Point3& p);
    double Width() const;
    double Height() const;
    void SetWidth(double w);
    void SetHeight(double h);
    // The model-space point shown at the viewport's centre.
    Point3 ViewCenter() const;
    void SetViewCenter(const Point3& p);
    // The view's twist in degrees, as the file holds it (51).
    double TwistAngle() const;
    void SetTwistAngle(double degrees);
    // The model-space point the view looks at (17).
    Point3 Target() const;
    void SetTarget(const Point3& p);
    // Model-space height shown; the scale is Height() / ViewHeight().
    double ViewHeight() const;
    void SetViewHeight(double h);
    // Paper units per model unit (1 = 1:1); sets the view height.
    double CustomScale() const;
    void SetCustomScale(double scale);
    bool DisplayOn() const;               // status (68) above 0
    void SetDisplayOn(bool on);
};

}  // namespace talvo::cad
