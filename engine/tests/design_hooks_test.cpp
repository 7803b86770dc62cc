#include "engine/design_hooks.h"

#include <gtest/gtest.h>

#include "engine/partial_flow.h"
#include "test_support/engine_fixture.h"

namespace talvo::engine {
namespace {

using testing::Project;

TEST(DesignHooks, FieldsComputeThroughTheHooksAndNeverThrow) {
    Project p;
    const std::int32_t line = p.Add({0, 0, 50, 0, 100, 99.8});
    model::SewerLine& s = p.Line(line);
    s.Dia = 300;
    s.InvUp = 98.5f;
    s.InvDown = 98.3f;
    InstallDesignHooks(p.data, p.mem.services);
    model::DesignHooks& h = p.data.Design;

    double q = 30, v = 0, slope = 0.005, dia = 300, yd = 0;
    h.CalcLineHydraulics(p.data, q, v, line, slope, dia, yd);
    EXPECT_NEAR(v, 0.9357, 5e-4);
    EXPECT_NEAR(yd, 0.4635, 5e-4);
    EXPECT_NEAR(*h.CalcFullFlowRatio(p.data, 30, line), 30 / 68.37, 1e-9);
    EXPECT_EQ(h.SplitPipeLengthByDepth(p.data, line)->Len[0], 50);
    EXPECT_EQ(h.CalcLineCost(p.data, line), 0) << "the rows carry no costs";

    // A line without size takes no row: no depth bands, no cost.
    s.Dia = 0;
    EXPECT_FALSE(h.SplitPipeLengthByDepth(p.data, line));
    EXPECT_FALSE(h.CalcLineCost(p.data, line));
    s.Dia = 300;

    // A line of no length has no split and no cost; a negative slope no
    // capacity: any flow is beyond it.
    s.Len = 0;
    EXPECT_FALSE(h.CalcLineCost(p.data, line));
    EXPECT_EQ(h.SplitPipeLengthByDepth(p.data, line)->Len[0], 0);
    s.Slope = -0.01f;
    EXPECT_EQ(h.CalcFullFlowRatio(p.data, 30, line), kNoCapacityRatio);
    EXPECT_FALSE(h.CalcSelfCleansingSlope(p.data, 99));
}

}  // namespace
}  // namespace talvo::engine
