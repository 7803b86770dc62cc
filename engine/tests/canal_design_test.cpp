// A canal's levels follow the section its design ends with, so that a check
// of the design (Qsolve) finds the levels Solve laid; its depth ratio and
// the cover over its top are judged as a pipe's are.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "engine/criteria_check.h"
#include "test_support/canal_town.h"

namespace talvo::engine {
namespace {

using testing::BuildCanalTown;
using testing::CanalTown;
using testing::Project;

struct Laid {
    float dia, slope, waterDepth, invUp, invDown, vd, dropSpacing;
    friend bool operator==(const Laid&, const Laid&) = default;
};

Laid LaidOf(Project& p, std::int32_t i) {
    const model::SewerLine& s = p.Line(i);
    return {s.Dia, s.Slope, s.WaterDepth, s.InvUp, s.InvDown, p.Result(i).Vd, p.Result(i).DropSpacing};
}

std::string Describe(Project& p, std::int32_t i) {
    const Laid l = LaidOf(p, i);
    const model::SewerLine& s = p.Line(i);
    return std::string(s.St1.Trimmed()) + "-" + std::string(s.St2.Trimmed()) + ": width/dia " +
           std::to_string(l.dia) + " slope " + std::to_string(l.slope) + " bed " + std::to_string(l.invUp) +
           " -> " + std::to_string(l.invDown);
}

TEST(CanalDesign, AWideningCanalIsLaidForItsFinalSectionAndQsolveKeepsIt) {
    Project p;
    const CanalTown t = BuildCanalTown(p);
    ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();

    // The reach entered 0.30 m wide and ended 0.60 m wide once made flatter.
    const model::SewerLine& canal = p.Line(t.firstCanal);
    const model::SewerLine& pipe = p.Line(t.lastPipe);
    ASSERT_EQ(pipe.Dia, 500.0f) << Describe(p, t.lastPipe);
    ASSERT_FLOAT_EQ(canal.Dia, 0.6f) << Describe(p, t.firstCanal);
    ASSERT_LT(canal.Slope, 0.0035f) << "the reach was made flatter than its ground's 0.004";
    // Its top level with the entering pipe's crown: the 0.60 m row's height
    // is 0.90 m.
    EXPECT_FLOAT_EQ(canal.InvUp, static_cast<float>(pipe.InvDown + 0.5 - 0.9)) << Describe(p, t.firstCanal);
    EXPECT_FLOAT_EQ(canal.InvDown, model::InvDownAlongSlope(canal));
    EXPECT_TRUE(p.Logged("All lines hold the design criteria")) << p.Log();

    std::vector<Laid> solved;
    for (std::int32_t i = 1; i <= p.data.LineCount; ++i) solved.push_back(LaidOf(p, i));
    ASSERT_TRUE(Qsolve(p.data, p.mem.services).completed) << p.Log();
    for (std::int32_t i = 1; i <= p.data.LineCount; ++i)
        EXPECT_EQ(LaidOf(p, i), solved[static_cast<std::size_t>(i - 1)]) << "Qsolve moved " << Describe(p, i);
}

// An existing canal A-B (100 m, "R1", 0.60 m unless given) as typed,
// draining into a pipe B-C, and what Qsolve's check says of it.
TEST(CanalCriteria, DepthRatioAndCoverAreNamedAndMarked) {
    struct Case {
        const char* name;
        float grDown, width, slope, invUp, drop;
        double area;
        const char* named;   // nullptr: nothing breaks
        int code = 0;
    };
    const std::vector<Case> cases = {
        {"too narrow for its flow", 99.9f, 0.3f, 0.001f, 0, 0, 1.0, "y/b 1.", kMarkDepthRatio},
        {"shallow at the start", 99.8f, 0.6f, 0.02f, 98.9f, 0, 0.1,
         "cover 0.20 m over the canal top below the minimum 1.00 m at A", kMarkCover},
        {"top above the ground at the end", 98.0f, 0.6f, 0.001f, 98.1f, 0, 0.1,
         "canal top 0.90 m above the ground at B", kMarkCover},
        // Drops of 0.5 m take the same ground's fall.
        {"drops take the fall", 98.0f, 0.6f, 0.001f, 98.1f, 0.5f, 0.1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        testing::UseNewDrawingTables(p);
        const std::int32_t i = p.Add({0, 0, 100, 0, 100.0, c.grDown, c.area, "E", "R1", "A", "B"});
        model::SewerLine& s = p.Line(i);
        s.Mindep = 1.0f;
        s.Dia = c.width;
        s.Slope = c.slope;
        s.InvUp = c.invUp;
        s.Drop = c.drop;
        const std::int32_t pipe = p.Add({100, 0, 200, 0, c.grDown, c.grDown - 0.4, 0.01, "", "", "B", "C"});
        p.Line(pipe).Mindep = 1.0f;
        ASSERT_TRUE(Qsolve(p.data, p.mem.services).completed) << p.Log();
        const auto& m = p.mem.marks.markers;
        if (!c.named) {
            EXPECT_TRUE(p.Logged("All lines hold the design criteria")) << p.Log();
            EXPECT_LT(p.Result(i).DropSpacing, s.Len);
            continue;
        }
        EXPECT_TRUE(p.Logged(std::string("Criteria: line 1 (A-B): ") + c.named)) << p.Log();
        EXPECT_TRUE(p.Logged("1 line breaks the design criteria")) << p.Log();
        EXPECT_TRUE(std::any_of(m.begin(), m.end(), [&](const auto& k) { return k.line == i && k.code == c.code; }));
    }
}

}  // namespace
}  // namespace talvo::engine
