// The pipe and canal steps of the line design, through SolveLine.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "engine/commands.h"
#include "engine/line_design.h"
#include "engine/partial_flow.h"
#include "test_support/engine_fixture.h"

namespace talvo::engine {
namespace {

using testing::Project;

struct Steps : ::testing::Test {
    Project p;
    std::int32_t Line(double x1, double x2, double grUp, double grDown, double area, const char* status = "",
                      const char* conduit = "") {
        const std::int32_t i = p.Add({x1, 0, x2, 0, grUp, grDown, area, status, conduit});
        p.Line(i).Period = 2;
        p.Line(i).InletTime = 10;
        p.Result(i).SumCA = static_cast<float>(area * 0.5);
        p.Result(i).AreaTotal = static_cast<float>(area);
        return i;
    }
    void Design(std::int32_t i) { SolveLine(p.engine, i); }
};

TEST_F(Steps, HeadPipeLiesAtMinimumCover) {
    // 40 l/s on a ground falling 0.001: 300 mm at its minimum slope 0.0025.
    const std::int32_t head = Line(0, 100, 100.0, 99.9, 0.28777);
    Design(head);
    const model::SewerLine& s = p.Line(head);
    ASSERT_EQ(s.Dia, 300);
    EXPECT_NEAR(s.InvUp, 100.0 - 1.2 - 0.3, 1e-4);   // 98.50
    EXPECT_NEAR(s.InvDown, s.InvUp - s.Len * s.Slope, 1e-4);
    EXPECT_FLOAT_EQ(s.Slope, 0.0025f);
    EXPECT_NEAR(p.Result(head).Qd, 40, 0.01);
}

TEST_F(Steps, CrownsAlignedDownwardsAtAJunction) {
    const std::int32_t up = Line(0, 100, 100.0, 99.0, 0.01);
    const std::int32_t down = Line(100, 200, 99.0, 98.8, 0.43165);   // 60 l/s
    p.Link(up).Down = down;
    p.Link(down).Up = up;
    p.Line(up).Dia = 300;
    p.Line(up).InvDown = 97.0f;
    p.Link(up).Done = 1;
    p.Line(down).Mindep = 0.5f;   // cover does not govern
    Design(down);
    const model::SewerLine& s = p.Line(down);
    ASSERT_EQ(s.Dia, 400);
    EXPECT_NEAR(s.InvUp, 96.90, 1e-4);
}

TEST_F(Steps, ExistingPipeKeepsSizeSlopeAndLevels) {
    const std::int32_t i = Line(0, 100, 100.0, 99.0, 0.2, "E");
    model::SewerLine& s = p.Line(i);
    s.Dia = 300;
    s.Slope = 0.001f;
    s.InvUp = 97.0f;
    s.InvDown = 96.9f;
    Design(i);
    EXPECT_EQ(s.Dia, 300);
    EXPECT_FLOAT_EQ(s.Slope, 0.001f);
    EXPECT_EQ(s.InvUp, 97.0f);
    EXPECT_EQ(s.InvDown, 96.9f);
    EXPECT_GT(p.Result(i).Vd, 0) << "its own velocity";
}

TEST_F(Steps, LiftRestartsAtMinimumCoverAndIsNotFlattened) {
    const std::int32_t up = Line(0, 100, 100.0, 99.0, 0.01);
    const std::int32_t down = Line(100, 200, 99.0, 96.0, 0.05, "L");
    p.Link(up).Down = down;
    p.Link(down).Up = up;
    p.Line(up).Dia = 200;
    p.Line(up).InvDown = 95.0f;
    p.Link(up).Done = 1;
    Design(down);
    const model::SewerLine& s = p.Line(down);
    EXPECT_NEAR(s.InvUp, 99.0 - 1.2 - s.Dia / 1000.0, 1e-4);
    EXPECT_NEAR(s.Slope, 0.03, 1e-6) << "the ground slope, not flattened";
}

TEST_F(Steps, SlopeGivenIsKeptAboveTheMinimum) {
    const std::int32_t i = Line(0, 100, 100.0, 90.0, 0.2, "S");
    p.Line(i).Slope = 0.006f;
    Design(i);
    EXPECT_FLOAT_EQ(p.Line(i).Slope, 0.006f);
}

TEST_F(Steps, CanalBelowAPipeTopsWithTheIncomingCrown) {
    const std::int32_t pipe = Line(0, 100, 101.0, 100.0, 0.01);
    const std::int32_t canal = Line(100, 200, 100.0, 99.9, 0.2, "", "R1");
    p.Link(pipe).Down = canal;
    p.Link(canal).Up = pipe;
    p.Line(pipe).Dia = 600;
    p.Line(pipe).InvDown = 95.0f;
    p.Link(pipe).Done = 1;
    p.Line(canal).Mindep = 1.0f;
    Design(canal);
    const model::SewerLine& s = p.Line(canal);
    EXPECT_EQ(s.Dia, 0.5f);
    EXPECT_NEAR(s.InvUp, 94.60, 1e-4);
    EXPECT_NEAR(s.InvDown, s.InvUp - s.Len * s.Slope, 1e-4);
    // Normal depth: Manning holds at the depth found.
    const double y = s.WaterDepth;
    const double b = s.Dia;
    const double area = (b + y) * y;
    const double radius = area / (b + 2 * y * std::sqrt(2.0));
    const double q = area * std::pow(radius, 2.0 / 3.0) * std::sqrt(s.Slope) / 0.02;
    EXPECT_NEAR(q * 1000, p.Result(canal).Qd, 0.01 * p.Result(canal).Qd + 1e-6);
    EXPECT_NEAR(p.Result(canal).Vd, p.Result(canal).Qd / area / 1000, 1e-3);
}

TEST_F(Steps, CanalDropsOnSteepGround) {
    // Existing rectangular canal, bed 0.001 on a ground falling 0.02 with
    // 0.5 m drops: the bed ends 1.6 m too deep, so three drops.
    const std::int32_t i = Line(0, 100, 100.0, 98.0, 0.01, "E", "R");
    model::SewerLine& s = p.Line(i);
    s.Dia = 1.0f;
    s.Slope = 0.001f;
    s.Drop = 0.5f;
    s.Mindep = 0;
    s.InvUp = 99.0f;
    Design(i);
    const double m = 1.0;   // row minimum depth governs
    const double h = (s.InvDown + m) - (s.GrDown - s.Mindep);
    ASSERT_NEAR(h, 99.0 - 0.1 + 1.0 - 98.0, 1e-4);   // 1.9: ground steeper than the bed
    EXPECT_NEAR(p.Result(i).DropSpacing, 100.0 / 4, 1e-3) << "3 drops for 1.9 m, one more for the shallow end";
}

TEST_F(Steps, NoCanalRowWideEnoughEndsTheWalk) {
    const std::int32_t i = Line(0, 100, 100.0, 99.9, 20.0, "", "R");
    const std::int32_t next = Line(100, 200, 99.9, 99.8, 0.1);
    p.Link(i).Down = next;
    p.Link(next).Up = i;
    std::int32_t line = i;
    SolveLine(p.engine, line);
    EXPECT_EQ(line, i);
    EXPECT_EQ(p.mem.reporter.logLines.back(), " Inten.Func or canal data error  ");
    EXPECT_EQ(p.Link(next).Done, 0);
}

// A pipe is made flatter (for its velocity, or because it lies deeper than
// needed) only as far as it still holds every criterion it held: the step
// stops at the last such slope and the line breaks nothing new. The largest
// size (400 mm, y/D limit 0.7, as a row an engineer adds) is the one a
// flatter pipe's choice falls back on beyond its depth limit; a line whose
// own minimum depth is below the next line's rises into that line's cover.
TEST(Flattening, StopsWhereTheFlatterPipeWouldBreakACriterionItHeld) {
    struct Case {
        const char* name;
        std::function<void(Project&)> build;
        std::int32_t line;
        float slope, dia;
        const char* last;   // the last line of Solve's log
        const char* said = nullptr;   // a line Solve's log holds
    };
    const std::vector<Case> cases = {
        {"largest size's depth limit",
         [](Project& p) {
             // 88 l/s on B-C: its ground falls 0.0098; the flat head line
             // leaves it 1.1 m deeper than needed.
             p.Add({0, 0, 400, 0, 100, 100, 0.05, "", "", "A", "B"});
             p.Add({400, 0, 500, 0, 100, 99.02, 0.583, "", "", "B", "C"});
         },
         2, 0.0028f, 400, "All lines hold the design criteria"},
        {"next line's cover",
         [](Project& p) {
             p.Add({0, 0, 100, 0, 100, 98, 0.2, "", "", "B", "C"});
             p.Add({100, 0, 200, 0, 98, 97.5, 0.1, "", "", "C", "D"});
             p.Line(1).Mindep = 1.0f;
             p.Line(2).Mindep = 2.0f;
         },
         1, 0.02f, 200, "All lines hold the design criteria"},
        {"too fast",
         [](Project& p) {
             p.Add({0, 0, 100, 0, 100.6, 100, 0.05, "", "", "A", "B"});
             p.Add({100, 0, 200, 0, 100, 99.4, 0.583, "", "", "B", "C"});
             for (std::size_t k = 1; k <= 4; ++k) p.data.DiaTable[k].MaxVel = 0.9f;
         },
         2, 0.003f, 400, "1 line breaks the design criteria",
         "Velocity still above the limit of its size after flattening: line 2 (B-C)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        p.SetDiaRow(4, 400, 0.002, 0.013, 0.7);
        c.build(p);
        ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
        const model::SewerLine& s = p.Line(c.line);
        EXPECT_NEAR(s.Slope, c.slope, 1e-6) << p.Log();
        EXPECT_EQ(s.Dia, c.dia);
        EXPECT_EQ(p.mem.reporter.logLines.back(), c.last) << p.Log();
        EXPECT_FALSE(p.Logged("y/D") || p.Logged("cover")) << p.Log();
        if (c.said) {
            EXPECT_TRUE(p.Logged(c.said)) << p.Log();
        }
        if (c.dia == 400) {
            // One step flatter the largest size breaks its depth limit.
            model::SewerLine& line = p.Line(c.line);
            line.Slope = c.slope - 0.0005f;
            double nratio = 1;
            const std::optional<double> theta = CalcPartialFlowAngle(p.engine, p.Result(c.line).Qd, nratio, c.line);
            ASSERT_TRUE(theta.has_value());
            EXPECT_GT(DepthRatioOfAngle(*theta), 0.7);
        }
    }
}

}  // namespace
}  // namespace talvo::engine
