#include "attributes/outline_shape.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <boost/geometry.hpp>
#include <boost/geometry/algorithms/point_on_surface.hpp>

#include "cad/shapes.h"

namespace talvo::attributes {

namespace {

namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<double>;
// Counter-clockwise and open: the vertices as drawn, whose signed area
// then has the sign the bulges' segments take.
using BgOpenRing = bg::model::ring<BgPoint, false, false>;
using BgPolygon = bg::model::polygon<BgPoint>;

// How far a chord of an arc may lie from the arc: well inside a label's
// or a block's distance from an outline an engineer draws.
constexpr double kChordError = 0.01;
constexpr int kMostChordsPerArc = 4096;

// The largest angle step whose chords keep within kChordError of an arc
// of the bulge between the points.
double ArcStep(const cad::Point3& p, const cad::Point3& q, double bulge) {
    const double chord = std::hypot(q.x - p.x, q.y - p.y);
    const double theta = 4 * std::atan(std::abs(bulge));
    const double half = std::sin(theta / 2);
    if (!(chord > 0) || !(half > 0)) return 0.1;
    const double radius = chord / 2 / half;
    const double step = radius > kChordError ? 2 * std::acos(1 - kChordError / radius) : 0.1;
    return std::clamp(step, theta / kMostChordsPerArc, 0.1);
}

// The side from p to q with its bulge, without q (the next side starts there).
void AppendSide(std::vector<cad::Point3>& out, const cad::Point3& p, const cad::Point3& q, double bulge) {
    if (bulge == 0 || !std::isfinite(bulge)) {
        out.push_back(p);
        return;
    }
    cad::AppendBulgePoints(out, p, q, bulge, ArcStep(p, q, bulge));
    out.pop_back();
}

}  // namespace

double BulgeSegmentArea(const cad::Point3& from, const cad::Point3& to, double bulge) {
    const double chord = std::hypot(to.x - from.x, to.y - from.y);
    if (bulge == 0 || !std::isfinite(bulge) || chord == 0) return 0;
    // The segment of a circle: r^2 / 2 (theta - sin theta), signed with theta.
    const double theta = 4 * std::atan(bulge);
    const double half = std::sin(theta / 2);
    const double r2 = chord * chord / (4 * half * half);
    return r2 / 2 * (theta - std::sin(theta));
}

struct OutlineShape::Polygon {
    BgPolygon polygon;
};

OutlineShape::OutlineShape(const cad::Entity& polyline) : polygon_(std::make_unique<Polygon>()) {
    const std::string_view type = polyline.Type();
    if (type != "LWPOLYLINE" && type != "POLYLINE") return;
    const cad::PathData path = cad::ReadPath(*polyline.record());
    for (cad::Point3 p : path.pts) vertices_.push_back({p.x, p.y, 0});
    const std::size_t n = vertices_.size();
    if (n == 0) return;
    auto bulge = [&](std::size_t i) { return i < path.bulges.size() ? path.bulges[i] : 0.0; };

    // Boost.Geometry knows no arcs: the polygon through the vertices gives
    // the area over the chords, and each arc adds (or, turning the other
    // way, takes) its circle segment exactly.
    BgOpenRing chords;
    for (const cad::Point3& p : vertices_) chords.push_back(BgPoint(p.x, p.y));
    double signedArea = n >= 3 ? bg::area(chords) : 0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        signedArea += BulgeSegmentArea(vertices_[i], vertices_[i + 1], bulge(i));
        AppendSide(sides_, vertices_[i], vertices_[i + 1], bulge(i));
    }
    // The closing side is drawn only by a closed polyline; an open one is
    // closed straight, as its area in a CAD program.
    const double closing = path.closed && n >= 2 ? bulge(n - 1) : 0;
    signedArea += BulgeSegmentArea(vertices_[n - 1], vertices_[0], closing);
    ring_ = sides_;
    AppendSide(ring_, vertices_[n - 1], vertices_[0], closing);
    if (path.closed && n >= 2) {
        AppendSide(sides_, vertices_[n - 1], vertices_[0], closing);
        sides_.push_back(vertices_[0]);
    } else {
        sides_.push_back(vertices_[n - 1]);
    }
    area_ = std::abs(signedArea);

    for (const cad::Point3& p : ring_) bg::append(polygon_->polygon.outer(), BgPoint(p.x, p.y));
    bg::append(polygon_->polygon.outer(), BgPoint(ring_.front().x, ring_.front().y));
    bg::correct(polygon_->polygon);
}

OutlineShape::~OutlineShape() = default;
OutlineShape::OutlineShape(OutlineShape&&) noexcept = default;
OutlineShape& OutlineShape::operator=(OutlineShape&&) noexcept = default;

bool OutlineShape::Holds(const cad::Point3& p) const {
    if (ring_.size() < 3) return false;
    return bg::covered_by(BgPoint(p.x, p.y), polygon_->polygon);
}

cad::Point3 OutlineShape::PointInside(const cad::Point3& preferred) const {
    if (ring_.size() < 3 || Holds(preferred)) return preferred;
    BgPoint p;
    try {
        bg::point_on_surface(polygon_->polygon, p);
    } catch (const std::exception&) {
        return preferred;   // a shape without a surface (its sides fold onto each other)
    }
    const cad::Point3 inside{p.x(), p.y(), 0};
    return Holds(inside) ? inside : preferred;
}

}  // namespace talvo::attributes
