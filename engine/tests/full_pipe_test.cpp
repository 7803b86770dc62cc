// A pipe whose flow reaches its full-bore capacity runs full: its water
// depth is its diameter and its velocity the flow over the full area, in
// every command, and the criteria and the tables read those values. A
// full-flow line keeps the slope that carries its flow, and needs the
// line's diameter. A line no table size serves has no size, whatever it
// carried before, and no table row's slope, but never less than the least
// slope of every pipe; Qsolve finds the same lines without size as Solve.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "common/text.h"
#include "engine/commands.h"
#include "engine/design_hooks.h"
#include "engine/line_design.h"
#include "engine/partial_flow.h"
#include "model/design_since_load.h"
#include "model/field_catalogue.h"
#include "test_support/engine_fixture.h"

namespace talvo::engine {
namespace {

using testing::Project;

// The table's y/D column for a line.
std::string TableDepthRatio(Project& p, std::int32_t line) {
    InstallDesignHooks(p.data, p.mem.services);
    model::ColumnCells cells = model::MakeFieldCells();
    model::FormatField(p.data, 19, line, cells);
    return std::string(common::Trim(cells[19].Value.Str()));
}

double FullAreaVelocity(const Project& p, std::int32_t line) {
    const double r = p.data.SewerLines[static_cast<std::size_t>(line)].Dia / 2000.0;
    return p.data.LineResults[static_cast<std::size_t>(line)].Qd / (3.14159 * r * r) / 1000;
}

// A chain A-B-C-D-E of 100 m lines on ground falling 0.004: three small
// catchments, then a last line (D-E) taking `tailArea` ha.
void Chain(Project& p, double tailArea) {
    p.Add({0, 0, 100, 0, 101.6, 101.2, 0.1, "", "", "A", "B"});
    p.Add({100, 0, 200, 0, 101.2, 100.8, 0.1, "", "", "B", "C"});
    p.Add({200, 0, 300, 0, 100.8, 100.4, 0.1, "", "", "C", "D"});
    p.Add({300, 0, 400, 0, 100.4, 100.0, tailArea, "", "", "D", "E"});
}

TEST(FullPipe, APipeAtOrOverItsCapacityRunsFullWhatEverItsCode) {
    struct Case {
        const char* name;
        double tailArea;
        std::function<void(Project&)> tail;   // what the last line is
        float dia;                            // its size after the design
        const char* named;                    // its criteria line
    };
    const std::vector<Case> cases = {
        {"existing 400 mm", 1.0,
         [](Project& p) {
             model::SewerLine& s = p.Line(4);
             s.Status = "E";
             s.Dia = 400;
             s.Slope = 0.004f;
             s.InvUp = 98.6f;
             s.InvDown = 98.2f;
         },
         400, "is 1.37 times its full-bore capacity"},
    };
    std::vector<std::vector<model::SewerLine>> above;
    for (const Case& c : cases) {
        for (const bool qsolve : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (qsolve ? ", Qsolve" : ", Solve"));
            Project p;
            Chain(p, c.tailArea);
            c.tail(p);
            // The velocity limit of the size lies between the velocity the
            // full area gives and the one a part-full solution would.
            p.data.DiaTable[4].MaxVel = 1.2f;
            ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
            if (qsolve) Qsolve(p.data, p.mem.services);
            const model::SewerLine& s = p.Line(4);
            ASSERT_EQ(s.Dia, c.dia) << p.Log();
            EXPECT_FLOAT_EQ(s.WaterDepth, c.dia / 1000) << "y/D 1";
            EXPECT_FLOAT_EQ(p.Result(4).DiaM, c.dia / 1000);
            EXPECT_FLOAT_EQ(p.Result(4).Vd, static_cast<float>(FullAreaVelocity(p, 4)));
            EXPECT_TRUE(p.Logged(std::string("Criteria: line 4 (D-E): flow ")) && p.Logged(c.named)) << p.Log();
            EXPECT_EQ(TableDepthRatio(p, 4), "1.00");
            if (c.dia == 400) {
                char velocity[120];
                std::snprintf(velocity, sizeof velocity, "velocity %.2f m/s above the limit 1.20 m/s of 400 mm",
                              FullAreaVelocity(p, 4));
                EXPECT_TRUE(p.Logged(velocity)) << p.Log();
            }
            // The part-full lines above: within their depth limit, and the
            // same whatever the last line is.
            std::vector<model::SewerLine> mine;
            for (std::int32_t i = 1; i <= 3; ++i) {
                EXPECT_LT(p.Line(i).WaterDepth, 0.8 * p.Line(i).Dia / 1000) << "line " << i;
                mine.push_back(p.Line(i));
            }
            above.push_back(mine);
        }
    }
    for (std::size_t k = 2; k < above.size(); ++k) EXPECT_EQ(above[k], above[k % 2]);
}

// The design of a line no size serves leaves none: not the size it carried
// from the drawing or an earlier design, nor that design's depth and
// velocity. After the table grows the lines it now serves are sized, the
// others again have none; no designed pipe is smaller than one entering
// its upstream manhole.
TEST(FullPipe, ALineNoSizeServesHasNoneBeforeAndAfterTheTableGrows) {
    // Flows of 40, 80, 100, 250, 450 and 600 l/s (139 l/s a hectare).
    const double areas[] = {0.2878, 0.2877, 0.1439, 1.0792, 1.4388, 1.0791};
    for (const float carried : {0.0f, 300.0f, 600.0f, 800.0f}) {
        SCOPED_TRACE(carried);
        Project p;
        for (int k = 0; k < 6; ++k)
            p.Add({100.0 * k, 0, 100.0 * (k + 1), 0, 104 - 0.4 * k, 103.6 - 0.4 * k, areas[k], "", "", "",
                   k == 5 ? "OUT" : ""});
        for (std::int32_t i = 4; i <= 6; ++i) {
            p.Line(i).Dia = carried;
            p.Line(i).WaterDepth = 0.25f;
            p.Result(i).Vd = 2.5f;
        }
        auto check = [&](const std::vector<std::int32_t>& unserved) {
            for (std::int32_t i = 1; i <= 6; ++i) {
                SCOPED_TRACE(i);
                const model::SewerLine& s = p.Line(i);
                const bool none = std::find(unserved.begin(), unserved.end(), i) != unserved.end();
                if (none) {
                    EXPECT_EQ(s.Dia, 0) << p.Log();
                    EXPECT_EQ(s.WaterDepth, 0);
                    EXPECT_EQ(p.Result(i).Vd, 0);
                    EXPECT_TRUE(p.Logged("Criteria: line " + std::to_string(i) + " (")) << p.Log();
                    EXPECT_TRUE(p.Logged("no size found for")) << p.Log();
                } else {
                    EXPECT_GT(s.Dia, 0) << p.Log();
                }
                const std::int32_t up = p.Link(i).Up;
                if (none || up == 0) continue;
                EXPECT_GE(s.Dia, p.Line(up).Dia) << "smaller than the pipe entering its manhole";
            }
        };
        ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
        check({4, 5, 6});
        p.SetDiaRow(5, 500, 0.0018);
        p.SetDiaRow(6, 600, 0.0015);
        p.data.DiaCount = 6;
        p.mem.reporter.logLines.clear();
        ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
        EXPECT_EQ(p.Line(4).Dia, 600);
        check({5, 6});
    }
}

// "F" on a pipe steeper than its ground: the slope that carries its flow
// full is kept, not flattened until the pipe is overloaded.
TEST(FullPipe, AFullFlowLineKeepsTheSlopeThatCarriesItsFlow) {
    for (const bool qsolve : {false, true}) {
        SCOPED_TRACE(qsolve ? "Qsolve" : "Solve");
        Project p;
        Chain(p, 0.15);   // 62.6 l/s on 250 mm needs 0.0111, the ground falls 0.004
        p.Line(4).Status = "F1";
        p.Line(4).Dia = 250;
        ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
        if (qsolve) {
            p.mem.reporter.logLines.clear();
            EXPECT_TRUE(Qsolve(p.data, p.mem.services).completed) << p.Log();
        }
        const model::SewerLine& s = p.Line(4);
        ASSERT_EQ(s.Dia, 250);
        const double x = p.Result(4).Qd / (1000 * ManningFactor(0.013) * DiaPower(250));
        EXPECT_FLOAT_EQ(s.Slope, static_cast<float>(std::nearbyint(10000 * x * x) / 10000 + 0.0001)) << p.Log();
        EXPECT_GT(s.Slope, 0.011f);
        EXPECT_LT(FullFlowRatioOrZero(p.engine, p.Result(4).Qd, 4), 1);
        EXPECT_FALSE(p.Logged("times its full-bore capacity")) << p.Log();
        EXPECT_FLOAT_EQ(s.InvDown, s.InvUp - 100 * s.Slope);
    }
}

// "F" typed alone on a line Solve sized keeps that size, as "F1" does, at
// the slope that carries its flow full; so does a code with "F" after
// another letter.
TEST(FullPipe, TheFullFlowLetterAloneKeepsTheSizeSolveGave) {
    for (const char* code : {"F", "F1", "SF"}) {
        SCOPED_TRACE(code);
        Project p;
        Chain(p, 0.1);
        ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
        const float dia = p.Line(3).Dia;
        ASSERT_GT(dia, 0);
        p.Line(3).Status = code;
        p.mem.reporter.logLines.clear();
        ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
        const model::SewerLine& s = p.Line(3);
        EXPECT_EQ(s.Dia, dia) << p.Log();
        const double x = p.Result(3).Qd / (1000 * ManningFactor(0.013) * DiaPower(dia));
        EXPECT_FLOAT_EQ(s.Slope, static_cast<float>(std::nearbyint(10000 * x * x) / 10000 + 0.0001)) << p.Log();
        EXPECT_FALSE(p.Logged("line 3 (C-D): no size")) << p.Log();
        EXPECT_TRUE(p.mem.prompter.shown.empty());
    }
}

// "F" keeps the line's own diameter, running full. On a line without one
// (the code typed before the first Solve) the line gets no size, and each
// command's log says why once, naming the line; nothing divides by zero.
TEST(FullPipe, AFullFlowCodeWithoutADiameterIsNamedOnce) {
    Project p;
    Chain(p, 0.1);
    p.Line(2).Status = "F300";
    p.Line(2).GrDown = 101.0f;   // its ground falls 0.002
    p.Line(3).GrUp = 101.0f;
    auto said = [&] {
        int n = 0;
        for (const std::string& l : p.mem.reporter.logLines)
            if (l.find("the full-flow letter \"F\" of its code needs the line's diameter") != std::string::npos) {
                EXPECT_EQ(l.rfind("Criteria: line 2 (B-C): no size for 27.8 l/s: ", 0), 0u) << l;
                ++n;
            }
        return n;
    };
    ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
    EXPECT_EQ(said(), 1) << p.Log();
    EXPECT_FALSE(p.Logged("ivision")) << p.Log();
    EXPECT_EQ(p.Line(2).Dia, 0);
    EXPECT_NEAR(p.Line(2).Slope, 0.002, 1e-6) << "its ground's, no size's";
    EXPECT_GT(p.Line(3).Dia, 0) << "the lines below are designed";
    p.mem.reporter.logLines.clear();
    EXPECT_FALSE(Qsolve(p.data, p.mem.services).completed);
    // The criteria name it, and so does Qsolve's refusal, box and log.
    const std::string refused =
        "Calculation Error , Please Solve : line 2 (B-C): no size for 27.8 l/s: the full-flow letter \"F\" of its code "
        "needs the line's diameter: type its diameter, or take \"F\" out of its code";
    // The refusal is the last word before the line that says the lines hold no design.
    ASSERT_EQ(p.mem.reporter.logLines.back(), model::DesignRunEndedText("Qsolve", "failed")) << p.Log();
    p.mem.reporter.logLines.pop_back();
    ASSERT_EQ(p.mem.reporter.logLines.back(), refused) << p.Log();
    EXPECT_EQ(p.mem.prompter.MessageTexts().back(), refused);
    p.mem.reporter.logLines.pop_back();
    EXPECT_EQ(said(), 1) << p.Log();
    EXPECT_FALSE(p.Logged("ivision") || p.Logged("unexpected")) << p.Log();

    // A diameter the code kept, with a flow no table size carries, is no
    // missing diameter.
    Project beyond;
    Chain(beyond, 3.0);
    beyond.Line(4).Status = "F300";
    beyond.Line(4).Dia = 300;
    ASSERT_TRUE(Solve(beyond.data, beyond.mem.services).completed) << beyond.Log();
    EXPECT_TRUE(beyond.Logged("Criteria: line 4 (D-E): no size found for 458.7 l/s")) << beyond.Log();
    EXPECT_FALSE(beyond.Logged("needs the line's diameter")) << beyond.Log();
}

// A trunk outgrows the table in a valley: its ground falls 0.001 and then
// rises 0.0005 a line. The lines no size serves keep the ground's slope
// where it falls by the least slope of every pipe (0.0007) or more, and take
// that least slope elsewhere (not the smallest size's minimum, nor that of
// the last size tried): no invert rises downstream. Qsolve, Latral and a
// re-design from the head line (the profile's edits) find the very same
// design: none sizes them or changes the others.
TEST(FullPipe, LinesWithoutSizeTakeAtLeastTheLeastSlopeOnEveryPath) {
    // Flows of 40, 80, 100, 250, 450 and 600 l/s (139 l/s a hectare).
    const double areas[] = {0.2878, 0.2877, 0.1439, 1.0792, 1.4388, 1.0791};
    const double ground[] = {104, 103.9, 103.8, 103.7, 103.75, 103.8, 103.85};
    Project p;
    for (int k = 0; k < 6; ++k)
        p.Add({100.0 * k, 0, 100.0 * (k + 1), 0, ground[k], ground[k + 1], areas[k], "", "", "",
               k == 5 ? "OUT" : ""});
    ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
    std::vector<model::SewerLine> solved;
    std::vector<std::int32_t> unsized;
    for (std::int32_t i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        const model::SewerLine& s = p.Line(i);
        solved.push_back(s);
        EXPECT_LT(s.InvDown, s.InvUp) << p.Log();
        if (s.Dia != 0) continue;
        unsized.push_back(i);
        const float groundSlope = static_cast<float>(static_cast<double>(s.GrUp - s.GrDown) / s.Len);
        EXPECT_EQ(s.Slope, std::max(groundSlope, 0.0007f)) << p.Log();
        EXPECT_FLOAT_EQ(s.InvDown, s.InvUp - 100 * s.Slope);
    }
    ASSERT_EQ(unsized, (std::vector<std::int32_t>{3, 4, 5, 6})) << p.Log();
    EXPECT_NEAR(p.Line(3).Slope, 0.001, 1e-6) << "its ground's";

    auto expectSolved = [&] {
        for (std::int32_t i = 1; i <= 6; ++i) {
            SCOPED_TRACE(i);
            const model::SewerLine& before = solved[static_cast<std::size_t>(i - 1)];
            EXPECT_EQ(p.Line(i).Dia, before.Dia);
            EXPECT_FLOAT_EQ(p.Line(i).Slope, before.Slope);
            EXPECT_FLOAT_EQ(p.Line(i).InvUp, before.InvUp);
            EXPECT_FLOAT_EQ(p.Line(i).InvDown, before.InvDown);
        }
    };
    p.mem.reporter.logLines.clear();
    EXPECT_FALSE(Qsolve(p.data, p.mem.services).completed);
    // The walk from line 1 ends on the outlet: the stop names it alone.
    EXPECT_TRUE(p.Logged("Qsolve stopped at line 6 (M6-OUT): no pipe size of the table carries its flow")) << p.Log();
    EXPECT_FALSE(p.Logged("line 1 (")) << p.Log();
    expectSolved();
    EXPECT_TRUE(Latral(p.data, p.mem.services).completed) << p.Log();
    expectSolved();
    SolveFrom(p.engine, 1);
    expectSolved();
}

}  // namespace
}  // namespace talvo::engine
