// The start depth the design takes is 0 to 10 m; any other is named before
// the design lays the line from the ground.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/commands.h"
#include "model/start_depth.h"
#include "test_support/engine_fixture.h"

namespace talvo::engine {
namespace {

using testing::Project;

TEST(StartDepth, OneTheDesignDoesNotTakeIsNamedAndTheLineLaidFromTheGround) {
    struct Case {
        float depth;
        bool taken;
        const char* said;   // after "Start depth: line 1 (A-B): "
    };
    const Case cases[] = {
        {10.0f, true, ""},
        {0.0f, true, ""},
        {10.5f, false,
         "its start depth 10.50 m under the ground 101.20, more than the 10 m the design takes: the design lays the "
         "line from the ground (start depth 0)"},
        {-0.5f, false,
         "its start depth -0.50 m puts its crown above the ground 101.20: the design lays the line from the ground "
         "(start depth 0)"},
        {NAN, false, "its start depth is no number: the design lays the line from the ground (start depth 0)"},
    };
    // The row of two lines with the head's start depth `depth`.
    auto design = [](Project& p, float depth) {
        p.Add({0, 0, 100, 0, 101.2, 100.8, 0.1, "", "", "A"});
        p.Add({100, 0, 200, 0, 100.8, 100.4, 0.1, "", "", "B", "C"});
        p.Line(1).Mindep = depth;
        return Solve(p.data, p.mem.services).completed;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        EXPECT_EQ(model::StartDepthTaken(c.depth), c.taken);
        Project p, laid;
        ASSERT_TRUE(design(p, c.depth)) << p.Log();
        ASSERT_TRUE(design(laid, c.taken ? c.depth : 0.0f)) << laid.Log();
        EXPECT_EQ(p.Logged("Start depth: "), !c.taken) << p.Log();
        if (!c.taken) {
            EXPECT_TRUE(p.Logged(std::string("Start depth: line 1 (A-B): ") + c.said)) << p.Log();
        }
        EXPECT_EQ(p.Line(1).Mindep, c.taken ? c.depth : 0);
        EXPECT_EQ(p.Line(1).InvUp, laid.Line(1).InvUp);
        EXPECT_EQ(p.Line(2).InvDown, laid.Line(2).InvDown);
    }
}

}  // namespace
}  // namespace talvo::engine
