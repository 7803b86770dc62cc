// LINE, CIRCLE, POINT, SOLID and VIEWPORT views.

#include <cmath>

#include "cad/cad_errors.h"
#include "cad/cad_doc.h"
#include "cad/entities/circle.h"
#include "cad/entities/line.h"
#include "cad/entities/point.h"
#include "cad/entities/solid.h"
#include "cad/entities/viewport.h"
#include "cad/record_fields.h"

namespace talvo::cad {

namespace {
constexpr double kTwoPi = 6.28318530717958647692;
}

Line::Line(const Entity& e) : Entity(e) { Expect({"LINE"}); }
Point3 Line::StartPoint() const { return FieldPoint(*rec_, 10).value_or(Point3{}); }
Point3 Line::EndPoint() const { return FieldPoint(*rec_, 11).value_or(Point3{}); }
void Line::SetStartPoint(const Point3& p) {
    SetFieldPoint(drawing(), *rec_, 10, p);
    Touched(Change::Geometry);
}
void Line::SetEndPoint(const Point3& p) {
    SetFieldPoint(drawing(), *rec_, 11, p);
    Touched(Change::Geometry);
}
double Line::Length() const { return Length(StartPoint(), EndPoint()); }
// Height counts as well: a segment that runs 3 in x, 4 in y and 12 in z is 13 long.
double Line::Length(const Point3& a, const Point3& b) {
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
}
double Line::Angle() const {
    const Point3 a = StartPoint(), b = EndPoint();
    // atan2 gives -pi to pi, so the lower half is moved up by a full turn: straight down is -pi/2
    // and becomes 3 pi/2. Two ends at one place in plan give 0 or pi by the signs of the zeros,
    // not an error.
    double t = std::atan2(b.y - a.y, b.x - a.x);
    return t < 0 ? t + kTwoPi : t;
}

Circle::Circle(const Entity& e) : Entity(e) { Expect({"CIRCLE"}); }
Point3 Circle::Center() const { return FieldPoint(*rec_, 10).value_or(Point3{}); }
void Circle::SetCenter(const Point3& p) {
    SetFieldPoint(drawing(), *rec_, 10, p);
    Touched(Change::Geometry);
}
double Circle::Radius() const { return FieldReal(*rec_, 40, 0.0); }
void Circle::SetRadius(double r) {
    // Written as a negated comparison so that a value that is not a number is refused too; `r <=
    // 0` would let it through.
    if (!(r > 0)) throw InvalidInput("a circle's radius must be above 0");
    SetFieldReal(drawing(), *rec_, 40, r);
    Touched(Change::Geometry);
}

PointEntity::PointEntity(const Entity& e) : Entity(e) { Expect({"POINT"}); }
Point3 PointEntity::Coordinates() const { return FieldPoint(*rec_, 10).value_or(Point3{}); }
void PointEntity::SetCoordinates(const Point3& p) {
    SetFieldPoint(drawing(), *rec_, 10, p);
    Touched(Change::Geometry);
}

Solid::Solid(const Entity& e) : Entity(e) { Expect({"SOLID", "TRACE"}); }
Point3 Solid::Coordinate(int i) const {
    // The corner number is added to group 10, so the check keeps the call within groups 10 to 13.
    // Without it, corner 4 would read or write group 14.
    if (i < 0 || i > 3) throw InvalidInput("a solid has corners 0 to 3");
    return FieldPoint(*rec_, 10 + i).value_or(Point3{});
}
void Solid::SetCoordinate(int i, const Point3& p) {
    if (i < 0 || i > 3) throw InvalidInput("a solid has corners 0 to 3");
    SetFieldPoint(drawing(), *rec_, 10 + i, p);
    Touched(Change::Geometry);
}
std::array<Point3, 4> Solid::Coordinates() const {
    return {Coordinate(0), Coordinate(1), Coordinate(2), Coordinate(3)};
}

Viewport::Viewport(const Entity& e) : Entity(e) { Expect({"VIEWPORT"}); }
Point3 Viewport::Center() const { return FieldPoint(*rec_, 10).value_or(Point3{}); }
void Viewport::SetCenter(const Point3& p) {
    SetFieldPoint(drawing(), *rec_, 10, p);
    Touched(Change::Geometry);
}
double Viewport::Width() const { return FieldReal(*rec_, 40, 0.0); }
double Viewport::Height() const { return FieldReal(*rec_, 41, 0.0); }
void Viewport::SetWidth(double w) {
    SetFieldReal(drawing(), *rec_, 40, w);
    Touched(Change::Geometry);
}
void Viewport::SetHeight(double h) {
    SetFieldReal(drawing(), *rec_, 41, h);
    Touched(Change::Geometry);
}
Point3 Viewport::ViewCenter() const {
    // The view centre has two coordinates in the record, read as separate numbers; SetViewCenter
    // drops the z it is given.
    return {FieldReal(*rec_, 12, 0.0), FieldReal(*rec_, 22, 0.0), 0};
}
void Viewport::SetViewCenter(const Point3& p) {
    SetFieldReal(drawing(), *rec_, 12, p.x);
    SetFieldReal(drawing(), *rec_, 22, p.y);
    // The view inside the frame changes while the frame stays where it is, hence Look. Center,
    // Width and Height move the frame and count as Geometry.
    Touched(Change::Look);
}
double Viewport::TwistAngle() const { return FieldReal(*rec_, 51, 0.0); }
void Viewport::SetTwistAngle(double degrees) {
    SetFieldReal(drawing(), *rec_, 51, degrees);
    Touched(Change::Look);
}
Point3 Viewport::Target() const { return FieldPoint(*rec_, 17).value_or(Point3{}); }
void Viewport::SetTarget(const Point3& p) {
    SetFieldPoint(drawing(), *rec_, 17, p);
    Touched(Change::Look);
}
// Without a stored view height the viewport shows its own height, which makes CustomScale 1.
double Viewport::ViewHeight() const { return FieldReal(*rec_, 45, Height()); }
void Viewport::SetViewHeight(double h) {
    if (!(h > 0)) throw InvalidInput("a viewport's view height must be above 0");
    SetFieldReal(drawing(), *rec_, 45, h);
    Touched(Change::Look);
}
double Viewport::CustomScale() const {
    const double vh = ViewHeight();
    // A frame 200 high that shows 400 model units has scale 0.5. A view height of 0 would divide
    // by zero, so it gives 1.
    return vh > 0 ? Height() / vh : 1.0;
}
void Viewport::SetCustomScale(double scale) {
    if (!(scale > 0)) throw InvalidInput("a viewport's scale must be above 0");
    // The scale itself is not stored, only the view height: height 200 at scale 0.5 stores 400. A
    // later SetHeight therefore changes the scale, and a caller who wants both sets the height
    // first. With a height of 0 SetViewHeight throws.
    SetViewHeight(Height() / scale);
}
bool Viewport::DisplayOn() const { return FieldInt(*rec_, 68, 1) > 0; }
void Viewport::SetDisplayOn(bool on) {
    // Switching on stores the viewport's id (69) as its status, but at least 1 so that DisplayOn
    // reads true: id 5 gives 5, id 0 gives 1. A missing id counts as 2. Switching off stores 0 and
    // leaves the id alone.
    const long long id = FieldInt(*rec_, 69, 2);
    SetFieldInt(drawing(), *rec_, 68, on ? std::max<long long>(1, id) : 0);
    Touched(Change::Look);
}

}  // namespace talvo::cad
