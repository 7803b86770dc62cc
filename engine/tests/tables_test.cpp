// Depth classes, line cost, self-cleansing slope and size stepping.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/arithmetic.h"
#include "engine/cost.h"
#include "engine/depth_classes.h"
#include "engine/partial_flow.h"
#include "engine/self_cleansing.h"
#include "engine/size_stepping.h"
#include "test_support/engine_fixture.h"

namespace talvo::engine {
namespace {

using testing::Project;

TEST(DepthClasses, WorkedExamples) {
    // Pipe, base 2, 40 m from 2.5 to 4.5 m deep.
    model::DepthSplit s = SplitLengthByDepth(40, 2.5, 4.5, 2, 1);
    EXPECT_DOUBLE_EQ(s.Len[1], 10);
    EXPECT_DOUBLE_EQ(s.Len[2], 20);
    EXPECT_DOUBLE_EQ(s.Len[3], 10);
    EXPECT_DOUBLE_EQ(s.Len[0] + s.Len[4] + s.Len[5] + s.Len[6] + s.Len[7], 0);
    EXPECT_EQ(s.DMin, 2.5);
    EXPECT_EQ(s.DMax, 4.5);
    // Canal, base 1.2, 20 m from 1.5 to 2.0 m deep; the ends may come either way.
    s = SplitLengthByDepth(20, 2.0, 1.5, 1.2, 0.5);
    EXPECT_DOUBLE_EQ(s.Len[2], 12);
    EXPECT_DOUBLE_EQ(s.Len[1], 8);
    EXPECT_EQ(s.DMin, 1.5);
}

TEST(DepthClasses, ConstantDepth) {
    struct Case {
        double depth;
        int cls;   // -1: no class
    };
    const Case cases[] = {{4.5, 3}, {9, 7}, {1, 0}, {-0.5, 0}, {5, 3}, {2, -1}};
    for (const Case& c : cases) {
        const model::DepthSplit s = SplitLengthByDepth(30, c.depth, c.depth, 2, 1);
        for (int k = 0; k < 8; ++k)
            EXPECT_DOUBLE_EQ(s.Len[static_cast<std::size_t>(k)], k == c.cls ? 30 : 0) << c.depth << " class " << k;
    }
    EXPECT_THROW(SplitLengthByDepth(0, 1, 2, 2, 1), DivideByZero);
}

struct Costing : ::testing::Test {
    Project p;
    std::int32_t line = 0;
    void SetUp() override {
        // 40 m from 2.5 m deep (ground 100, invert 97.5) to 4.5 m deep.
        line = p.Add({0, 0, 40, 0, 100.0, 100.0});
        model::SewerLine& s = p.Line(line);
        s.Dia = 300;
        s.InvUp = 97.5f;
        s.InvDown = 95.5f;
        s.Slope = 0.05f;
        p.Link(line).Down = 99;   // not an outlet line; link unchecked on purpose
        model::DiaRow& r = p.data.DiaTable[3];
        r.PipeCons = 50;
        r.MhCons = 100;
        r.PipePrice = 30;
    }
};

TEST_F(Costing, WorkedExample) {
    p.data.LineCount = 2;   // the downstream link names a line
    p.Link(line).Down = 2;
    EXPECT_EQ(CalcLineCost(p.engine, line), 3984);
    p.data.Settings.DepthFactors[2] = 1.2;
    // Bands 2375, manhole 884.8, price 1200.
    const double manhole = ManholeCost(p.data.Settings, 2.5 + 0.3, 97.5, 100, false);
    EXPECT_NEAR(manhole, 884.8, 1e-9);
    EXPECT_NEAR(*CalcLineCost(p.engine, line) - manhole - 1200, 2375, 0.5);
    EXPECT_EQ(CalcLineCost(p.engine, line), std::lround(2375 + 884.8 + 1200));
}

TEST_F(Costing, OutletLinePaysBothManholesAndOverflowIsReported) {
    p.Link(line).Down = 0;
    const double down = ManholeCost(p.data.Settings, 4.5 + 0.3, 95.5, 100, false);
    EXPECT_EQ(CalcLineCost(p.engine, line), std::lround(3984 + down));
    p.data.DiaTable[3].MhCons = 1e9f;
    EXPECT_EQ(CalcLineCost(p.engine, line), 0);
    EXPECT_EQ(p.mem.prompter.MessageTexts().back(), "Cost Error");
}

TEST(ManholeCost, DepthBands) {
    model::ProjectSettings s;
    for (int k = 1; k <= 5; ++k) s.DepthFactors[static_cast<std::size_t>(k)] = 1;
    EXPECT_DOUBLE_EQ(ManholeCost(s, 1.2, 0, 10, false), 12);
    EXPECT_DOUBLE_EQ(ManholeCost(s, 2.5, 0, 10, false), 25 * 2.5);
    EXPECT_DOUBLE_EQ(ManholeCost(s, 3, 0, 10, false), 9 * 10);
    EXPECT_NEAR(ManholeCost(s, 3.01, 0, 10, false), 2.01 * 30.1, 1e-9);
}

struct PipeLine : ::testing::Test {
    Project p;
    std::int32_t line = 0;
    void SetUp() override {
        line = p.Add({0, 0, 50, 0});
        p.Line(line).Dia = 300;
    }
};

TEST_F(PipeLine, SelfCleansingSlope) {
    model::SewerLine& s = p.Line(line);
    s.Slope = 0.005f;
    // Half full at its own slope: almost exactly the minimum slope.
    const double half = FullBoreCapacity(300, 0.005, 0.013) / 2;
    p.Result(line).Qd = static_cast<float>(half);
    EXPECT_NEAR(*CalcSelfCleansingSlope(p.engine, line), 0.0025, 2e-5);
    // Lightly loaded: several times the minimum.
    p.Result(line).Qd = 1;
    EXPECT_GT(*CalcSelfCleansingSlope(p.engine, line), 3 * 0.0025);
    // About 80 % full at the minimum slope itself: below the minimum.
    s.Slope = 0.0025f;
    p.Result(line).Qd = static_cast<float>(0.95 * FullBoreCapacity(300, 0.0025, 0.013));
    EXPECT_LT(*CalcSelfCleansingSlope(p.engine, line), 0.0024);
    EXPECT_EQ(p.data.StopFlag, "");
    s.Slope = 0.005f;
    // Over capacity at the minimum slope: the minimum, and the stop flag.
    p.Result(line).Qd = 60;
    EXPECT_DOUBLE_EQ(*CalcSelfCleansingSlope(p.engine, line), 0.0025f);
    EXPECT_EQ(p.data.StopFlag, "esc");
    p.Result(line).Qd = 0;
    EXPECT_FALSE(CalcSelfCleansingSlope(p.engine, line));
    p.Result(line).Qd = 3;
    s.Conduit = "r";
    EXPECT_FALSE(CalcSelfCleansingSlope(p.engine, line));
}

TEST_F(PipeLine, SizeSteps) {
    model::SewerLine& s = p.Line(line);
    s.Dia = 400;
    StepLineSize(p.engine, "F2", line);
    EXPECT_EQ(s.Dia, 400) << "the largest size stays";
    s.Dia = 225;
    StepLineSize(p.engine, "F2", line);
    EXPECT_EQ(s.Dia, 300) << "between sizes: the step is from the larger one";
    StepLineSize(p.engine, "aF2", line);
    EXPECT_EQ(s.Dia, 300) << "a pipe never steps down";
    s.Dia = 0;
    StepLineSize(p.engine, "F2", line);
    EXPECT_EQ(s.Dia, 200) << "a line without size steps to the first size, not past it";
    s.Conduit = "R";
    s.Dia = 0.5f;
    StepLineSize(p.engine, "aF2", line);
    EXPECT_EQ(s.Dia, 0.5f);
    StepLineSize(p.engine, "F2", line);
    EXPECT_EQ(s.Dia, 1.0f);
}

TEST_F(PipeLine, SmallerPipeSlope) {
    model::SewerLine& s = p.Line(line);
    s.Slope = 0.003f;
    // Flow that a 250 mm pipe at depth ratio 0.8 carries at slope 0.00372.
    const double h = 0.8;
    const double theta =
        std::sqrt((0.0077222766 + 15.773371 * h - 13.845662 * h * h) / (1 - 1.2602747 * h + 0.31362942 * h * h));
    const double q = std::pow(1 - std::sin(theta) / theta, 2.0 / 3.0) * (theta - std::sin(theta)) / 2 / 3.14159;
    for (const auto& [required, expected] : {std::pair{0.00372, 0.0042}, std::pair{0.00378, 0.0043}}) {
        p.Result(line).Qd = static_cast<float>(FullBoreCapacity(250, required, 0.013) * q);
        const SmallerPipe r = CalcSmallerPipeSlope(p.engine, line);
        EXPECT_EQ(r.dia, 250);
        EXPECT_NEAR(r.slope, expected, 1e-9) << required;
    }
    // The first table size, or an incoming pipe of the same size: no step.
    s.Dia = 200;
    EXPECT_EQ(CalcSmallerPipeSlope(p.engine, line).dia, 200);
    const std::int32_t up = p.Add({-50, 0, 0, 0});
    p.Link(line).Up = up;
    s.Dia = 300;
    p.Line(up).Dia = 300;
    const SmallerPipe same = CalcSmallerPipeSlope(p.engine, line);
    EXPECT_EQ(same.dia, 300);
    EXPECT_FLOAT_EQ(static_cast<float>(same.slope), 0.003f);
    // A smaller size whose depth limit lies below half full is refused: the
    // line keeps its own size and slope. At exactly 0.5 it is taken.
    p.Line(up).Dia = 200;
    for (const auto& [limit, dia] : {std::pair{0.45f, 300.0}, std::pair{0.5f, 250.0}}) {
        p.data.DiaTable[2].MaxHD = limit;
        const SmallerPipe r = CalcSmallerPipeSlope(p.engine, line);
        EXPECT_EQ(r.dia, dia) << limit;
        if (dia == 300) {
            EXPECT_FLOAT_EQ(static_cast<float>(r.slope), 0.003f);
        }
    }
}

}  // namespace
}  // namespace talvo::engine
