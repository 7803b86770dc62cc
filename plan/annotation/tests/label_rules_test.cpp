// The layout and colour rules of the labels, against the worked directions,
// depths and velocities.

#include <gtest/gtest.h>

#include "plan/annotation/label_rules.h"

namespace talvo::annotation {
namespace {

TEST(ReadingAngle, TurnsLabelsToReadFromLeftOrUpward) {
    struct Case {
        double direction, reading;
    };
    // A direction a few degrees past vertical still reads upward: 92 becomes 92 - 360 = -268, the
    // same heading, while 95 is turned by 180 to -85. Likewise -87 turns to -267, but -85 stays.
    for (const Case& c : {Case{0, 0}, Case{180, 0}, Case{90, 90}, Case{270, 90}, Case{92, -268}, Case{95, -85},
                          Case{100, -80}, Case{45, 45}, Case{135, -45}, Case{225, 45}, Case{-45, -45},
                          Case{-87, -267}, Case{-85.94, -265.94}, Case{-85, -85}})
        EXPECT_NEAR(ReadingDegrees(c.direction), c.reading, 1e-9) << c.direction;
}

TEST(ReadingAngle, DirectionOfLineEnds) {
    struct Case {
        cad::Point3 a, b;
        double reading;
    };
    // The last case has both ends at one point: with no direction to take, the label reads upward
    // at 90.
    for (const Case& c : {Case{{0, 0, 0}, {10, 10, 0}, 45}, Case{{0, 0, 0}, {-10, 10, 0}, -45},
                          Case{{0, 0, 0}, {-10, -10, 0}, 45}, Case{{0, 0, 0}, {10, -10, 0}, -45},
                          Case{{0, 0, 0}, {0, 10, 0}, 90}, Case{{0, 0, 0}, {0, -10, 0}, 90},
                          Case{{0, 0, 0}, {-10, 0, 0}, 0}, Case{{3, 3, 0}, {3, 3, 0}, 90}})
        EXPECT_NEAR(ReadingDegrees(LineDegrees(c.a, c.b)), c.reading, 1e-3) << c.b.x << "," << c.b.y;
    // The result labels turn with 3.14, Set Data and DS Block with 3.14159.
    EXPECT_DOUBLE_EQ(ReadingRadians(92, 3.14), -268 * 3.14 / 180);
    EXPECT_DOUBLE_EQ(ReadingRadians(45, 3.14159), 45 * 3.14159 / 180);
}

TEST(OffsetSide, NormalOfTheWorkedDirections) {
    struct Case {
        double r, nx, ny;
    };
    // Only 0.5 is turned round here: its normal is (-sin 3.64, cos 3.64); the others are (-sin r,
    // cos r) of r itself.
    for (const Case& c : {Case{0, 0, 1}, Case{0.5, 0.478, -0.878}, Case{3.14159, 0, -1}, Case{9.42477 / 2, 1, 0},
                          Case{-1.5, 0.998, 0.071}}) {
        const cad::Point3 n = OffsetNormal(c.r);
        EXPECT_NEAR(n.x, c.nx, 2e-3) << c.r;
        EXPECT_NEAR(n.y, c.ny, 2e-3) << c.r;
    }
    // The half turn is 3.14, not pi. The 2e-3 tolerance above would pass either, so this check
    // pins it.
    EXPECT_NEAR(OffsetAngle(0.5), 3.64, 1e-12);
}

TEST(Colours, DepthLabelClasses) {
    // A class includes its upper limit: 6.0 is still 2, and 6.01 is 1.
    for (auto [h, colour] : {std::pair{1.0f, 6}, {2.0f, 6}, {2.5f, 5}, {3.0f, 5}, {4.0f, 4}, {5.0f, 3}, {6.0f, 2},
                             {6.01f, 1}})
        EXPECT_EQ(DepthLabelColour(h), colour) << h;
}

TEST(Colours, ArrowByVelocityAndMarkerByDepth) {
    for (auto [v, colour] : {std::pair{0.0f, 0}, {-1.0f, 0}, {0.1f, 1}, {0.3f, 2}, {0.6f, 3}, {1.0f, 4}, {2.0f, 5},
                             {3.0f, 6}, {7.5f, 6}})
        EXPECT_EQ(ArrowColour(v), colour) << v;
    // Here a whole depth opens the next class, unlike the depth labels: 1.99 gives 1, 2.0 gives 2.
    for (auto [d, colour] : {std::pair{0.0f, 0}, {-0.2f, 0}, {1.99f, 1}, {2.0f, 2}, {3.0f, 3}, {6.5f, 6}, {7.0f, 7},
                             {12.0f, 7}})
        EXPECT_EQ(MarkerColour(d), colour) << d;
}

TEST(NumberTexts, ShortestFormsAndCanalCodes) {
    EXPECT_EQ(SingleText(300.0f), "300");
    EXPECT_EQ(SingleText(1.5f), "1.5");
    // Widened to double, 0.1f would show digits beyond single precision.
    EXPECT_EQ(SingleText(0.1f), "0.1");
    // The float nearest 1.735 lies slightly above it, so it rounds up.
    EXPECT_EQ(DoubleText(Rounded(1.735f, 2)), "1.74");
    EXPECT_EQ(TrimmedNumber(12.5, 2), "12.50");
    EXPECT_TRUE(IsCanalCode("R"));
    EXPECT_TRUE(IsCanalCode(" r2 "));
    EXPECT_FALSE(IsCanalCode("P"));
    // The plain form allows trailing blanks but no leading one.
    EXPECT_TRUE(IsPlainCanalCode("r   "));
    EXPECT_FALSE(IsPlainCanalCode("R1.5"));
    EXPECT_FALSE(IsPlainCanalCode(" R"));
}

}  // namespace
}  // namespace talvo::annotation
