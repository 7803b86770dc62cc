// The shape of an outline polyline as drawn: arcs counted for its area, for
// what it holds and for the sides a fence runs along.

#include <gtest/gtest.h>

#include <cmath>

#include "attributes/outline_shape.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/polyline.h"
#include "test_support/attribute_fixture.h"

namespace talvo::attributes {
namespace {

using testing::Bench;

constexpr double kPi = 3.14159265358979323846;

struct Drawn {
    std::vector<std::pair<double, double>> pts;
    std::vector<double> bulges;   // by the vertex that starts the side; missing ones 0
    bool closed = true;
};

// The outline as an LWPOLYLINE and as an old-style POLYLINE.
std::vector<cad::Entity> BothKinds(Bench& b, const Drawn& d) {
    cad::LWPolyline lw(b.Outline(d.pts, "Area-pline"));
    lw.SetClosed(d.closed);
    std::vector<cad::Point3> vertices;
    for (auto [x, y] : d.pts) vertices.push_back({x, y, 0});
    cad::Polyline old = b.doc->ModelSpace().AddPolyline(vertices);
    old.SetClosed(d.closed);
    for (std::size_t i = 0; i < d.bulges.size(); ++i) {
        lw.SetBulge(i, d.bulges[i]);
        old.SetBulge(i, d.bulges[i]);
    }
    return {lw, old};
}

TEST(OutlineShape, AreaCountsEachArcExactly) {
    const double quarter = std::tan(kPi / 8);   // a quarter turn
    struct Case {
        const char* name;
        Drawn drawn;
        double area;
    } cases[] = {
        // 150 x 40, its left side a half circle of radius 20.
        {"half circle out, counter-clockwise", {{{0, 40}, {0, 0}, {150, 0}, {150, 40}}, {1}}, 6000 + 200 * kPi},
        {"half circle out, clockwise", {{{0, 0}, {0, 40}, {150, 40}, {150, 0}}, {-1}}, 6000 + 200 * kPi},
        {"half circle in", {{{0, 40}, {0, 0}, {150, 0}, {150, 40}}, {-1}}, 6000 - 200 * kPi},
        {"the closing side an arc", {{{0, 0}, {150, 0}, {150, 40}, {0, 40}}, {0, 0, 0, 1}}, 6000 + 200 * kPi},
        // An open polyline is closed straight: its last bulge draws nothing.
        {"open, its last bulge unused", {{{0, 0}, {150, 0}, {150, 40}, {0, 40}}, {0, 0, 0, 1}, false}, 6000},
        {"a circle of two half circles", {{{0, 0}, {10, 0}}, {1, 1}}, 25 * kPi},
        // A square of 10 whose top bulges a quarter turn: r^2 = 50,
        // segment r^2 / 2 (pi / 2 - 1).
        {"a quarter arc", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {0, 0, quarter}}, 100 + 25 * (kPi / 2 - 1)},
        {"straight sides", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {}}, 100},
    };
    for (const Case& c : cases) {
        Bench b;
        for (const cad::Entity& e : BothKinds(b, c.drawn)) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::string(e.Type()));
            const OutlineShape shape(e);
            EXPECT_NEAR(shape.Area(), c.area, 1e-9 * c.area);
            EXPECT_EQ(shape.Vertices().size(), c.drawn.pts.size());
        }
    }
}

TEST(OutlineShape, HoldsWhatTheArcEnclosesAndItsSidesFollowTheArc) {
    Bench b;
    for (const cad::Entity& e : BothKinds(b, {{{0, 40}, {0, 0}, {150, 0}, {150, 40}}, {1}})) {
        SCOPED_TRACE(std::string(e.Type()));
        const OutlineShape shape(e);
        EXPECT_TRUE(shape.Holds({-19.9, 20, 0})) << "just inside the arc's apex";
        EXPECT_TRUE(shape.Holds({-14.128, 34.128, 0})) << "two centimetres inside the arc at 135 degrees";
        EXPECT_FALSE(shape.Holds({-20.05, 20, 0})) << "beyond the apex";
        EXPECT_FALSE(shape.Holds({-1, 41, 0}));
        EXPECT_TRUE(shape.Holds({0, 20, 0})) << "on the chord";
        // Every point of the edge lies on the arc or on a straight side,
        // and no chord strays more than a centimetre inside the arc.
        const std::vector<cad::Point3>& ring = shape.Ring();
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const cad::Point3& p = ring[i];
            if (p.x >= 0) continue;
            EXPECT_NEAR(std::hypot(p.x, p.y - 20), 20, 1e-9);
            const cad::Point3& q = ring[(i + 1) % ring.size()];
            EXPECT_GT(std::hypot((p.x + q.x) / 2, (p.y + q.y) / 2 - 20), 20 - 0.01);
        }
        // A closed outline's sides run all the way round, back to its start.
        EXPECT_EQ(shape.Sides().front(), (cad::Point3{0, 40, 0}));
        EXPECT_EQ(shape.Sides().back(), (cad::Point3{0, 40, 0}));
        EXPECT_GT(shape.Sides().size(), shape.Vertices().size() + 10);
    }
    // An open one's stop at its last vertex.
    for (const cad::Entity& e : BothKinds(b, {{{0, 40}, {0, 0}, {150, 0}, {150, 40}}, {1}, false}))
        EXPECT_EQ(OutlineShape(e).Sides().back(), (cad::Point3{150, 40, 0})) << e.Type();
}

// A point the shape holds: the one asked for when it does, else one inside.
TEST(OutlineShape, PointInsideKeepsAHeldPointAndFindsOneForAnotherPoint) {
    Bench b;
    const OutlineShape narrow(b.Outline({{300, 0}, {301.41, 0}, {301.41, 1.42}, {300, 1.42}}, "Area-pline"));
    EXPECT_EQ(narrow.PointInside({300.5, 0.5, 0}), (cad::Point3{300.5, 0.5, 0}));
    const cad::Point3 p = narrow.PointInside({301.72, 1.23, 0});
    EXPECT_TRUE(narrow.Holds(p));
    EXPECT_TRUE(p.x > 300 && p.x < 301.41 && p.y > 0 && p.y < 1.42) << p.x << ", " << p.y;
}

}  // namespace
}  // namespace talvo::attributes
