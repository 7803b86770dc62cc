// Regions from linework and the placement points inside outlines.

#include <gtest/gtest.h>

#include <algorithm>

#include "attributes/geos_polygonize.h"
#include "attributes/placement.h"

namespace talvo::attributes {
namespace {

std::vector<double> Areas(const std::vector<PlanRegion>& regions) {
    std::vector<double> out;
    for (const PlanRegion& r : regions) out.push_back(r.area);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PolygonizeSegments, GivesOneRegionPerFace) {
    // A rectangle split by a middle line: the two halves, no outer region.
    std::vector<PlanSegment> split = {{{0, 0}, {40, 0}}, {{40, 0}, {40, 10}}, {{40, 10}, {0, 10}},
                                      {{0, 10}, {0, 0}},  {{30, 0}, {30, 10}}};
    EXPECT_EQ(Areas(PolygonizeSegments(split)), (std::vector<double>{100, 300}));

    // A square inside a square: the outer face has the inner as a hole.
    std::vector<PlanSegment> nested = {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 10}}, {{0, 10}, {0, 0}},
                                       {{4, 4}, {6, 4}},  {{6, 4}, {6, 6}},    {{6, 6}, {4, 6}},    {{4, 6}, {4, 4}}};
    const std::vector<PlanRegion> r = PolygonizeSegments(nested);
    EXPECT_EQ(Areas(r), (std::vector<double>{4, 96}));
    const auto outer = std::find_if(r.begin(), r.end(), [](const PlanRegion& x) { return x.area == 96; });
    EXPECT_EQ(outer->holes.size(), 1u);

    // Crossing lines are noded: an X through a square makes four faces;
    // a dangling line and an open chain make none.
    std::vector<PlanSegment> cross = {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 10}},
                                      {{0, 10}, {0, 0}}, {{0, 0}, {10, 10}},  {{0, 10}, {10, 0}}, {{10, 5}, {20, 5}}};
    EXPECT_EQ(Areas(PolygonizeSegments(cross)), (std::vector<double>{25, 25, 25, 25}));
    EXPECT_TRUE(PolygonizeSegments({{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{2, 2}, {2, 2}}}).empty());
    EXPECT_TRUE(PolygonizeSegments({}).empty());

    for (const PlanRegion& face : PolygonizeSegments(split)) {
        EXPECT_EQ(face.outer.front(), face.outer.back());
        EXPECT_GT(face.interior.x, 0);
        EXPECT_LT(face.interior.x, 40);
    }
}

TEST(Placement, AnchorsAndPlacementPoints) {
    // The triangle of the region command: L = (0,0), C0 = (8.1, 0.1), C = (2.025, 0.025).
    const RegionAnchor a = AnchorOfRegion({{0, 0, 0}, {12, 3, 0}, {12, -3, 0}, {0, 0, 0}});
    EXPECT_EQ(a.leftmost, (cad::Point3{0, 0, 0}));
    EXPECT_DOUBLE_EQ(a.inside.x, 2.025);
    EXPECT_DOUBLE_EQ(a.inside.y, 0.025);
    // On equal x the region takes the first vertex in ring order.
    EXPECT_EQ(AnchorOfRegion({{0, 10, 0}, {0, 0, 0}, {10, 0, 0}, {0, 10, 0}}).leftmost, (cad::Point3{0, 10, 0}));

    // A 50 x 20 rectangle from (0,0): V is the later of the two vertices at
    // x = 0, (0,20); N = (0,0) wraps round, W = (50,20).
    const std::vector<cad::Point3> rect = {{0, 0, 0}, {50, 0, 0}, {50, 20, 0}, {0, 20, 0}};
    const OutlinePlacement area = PlaceInOutline(rect, PlacementRule::Area);
    EXPECT_EQ(area.leftmost, (cad::Point3{0, 20, 0}));
    EXPECT_EQ(area.rightmost, (cad::Point3{50, 0, 0}));
    // N spread to x 5 (it is not 5 right of V); G = (55/3 + 0.1, 40/3 + 0.1); P = (G + V) / 2.
    EXPECT_DOUBLE_EQ(area.point.x, ((0 + 5 + 50) / 3.0 + 0.1) / 2);
    EXPECT_DOUBLE_EQ(area.point.y, ((20 + 0 + 20) / 3.0 + 0.1 + 20) / 2);
    const OutlinePlacement pack = PlaceInOutline(rect, PlacementRule::Package);
    EXPECT_NEAR(pack.point.x, ((0 + 0 + 50) / 3.0 + 0.1) / 4, 1e-12);
    EXPECT_NEAR(pack.point.y, 20 + ((20 + 0 + 20) / 3.0 + 0.1 - 20) / 4, 1e-12);
    EXPECT_EQ(pack.extents.max.x, 50);
}

}  // namespace
}  // namespace talvo::attributes
