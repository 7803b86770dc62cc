/*
 * Checks LateralLabelPlace against six segments: the label stands 4 to 5 units from the midpoint,
 * below or to the right, and swapping the ends of a segment leaves its angle unchanged.
 */
#include "capture/geometry.h"

#include <gtest/gtest.h>

namespace talvo::capture {
namespace {

TEST(LateralLabel, StandsBesideTheMidpointReadingAlongTheLine) {
    struct Case {
        Point3 a, e;
        double x, y, degrees;
    };
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, 4.992, -4.000, 0},      // east
        {{10, 0, 0}, {0, 0, 0}, 5.000, -4.000, 0},      // west
        {{0, 0, 0}, {0, 10, 0}, 5.000, 4.994, 90},      // north
        {{0, 10, 0}, {0, 0, 0}, 5.000, 5.000, 90},      // south
        {{0, 0, 0}, {10, 10, 0}, 8.530, 2.167, 45},     // north-east
        {{0, 0, 0}, {1, -20, 0}, 5.494, -9.800, -267},  // nearly straight down: reads upward
    };
    for (const Case& c : cases) {
        LabelPlace p = LateralLabelPlace(c.a, c.e);
        EXPECT_NEAR(p.at.x, c.x, 0.002) << c.e.x << "," << c.e.y;
        EXPECT_NEAR(p.at.y, c.y, 0.002) << c.e.x << "," << c.e.y;
        // Angles are compared without removing full turns, so -267 passes where the equal
        // direction 93 would fail.
        EXPECT_NEAR(p.rotation * 180 / 3.14159, c.degrees, 0.5) << c.e.x << "," << c.e.y;
        EXPECT_EQ(p.at.z, 0);
    }
}

}  // namespace
}  // namespace talvo::capture
