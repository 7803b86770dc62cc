#include "engine/pipe_choice.h"

#include <gtest/gtest.h>

#include "engine/tests/fixture.h"

namespace talvo::engine {
namespace {

using testing::Project;

struct PipeChoice : ::testing::Test {
    Project p;
    std::int32_t line = 0;
    void SetUp() override {
        line = p.Add({0, 0, 50, 0});
        p.Line(line).Slope = 0.001f;
    }
};

TEST_F(PipeChoice, SmallestSizeThatCarriesTheFlowWithinItsDepthLimit) {
    struct Case {
        double qd;
        float dia;
        float slope;
    };
    // 40 l/s passes over 200 and 250 mm (required 255, 270 and 279 mm).
    const Case cases[] = {{20, 200, 0.004f}, {40, 300, 0.0025f}, {60, 400, 0.002f}};
    for (const Case& c : cases) {
        p.Line(line).Dia = 0;
        p.Line(line).Slope = 0.001f;
        p.Result(line).Qd = static_cast<float>(c.qd);
        p.data.StopFlag.clear();
        ChoosePipe(p.engine, line);
        EXPECT_EQ(p.Line(line).Dia, c.dia) << c.qd;
        EXPECT_FLOAT_EQ(p.Line(line).Slope, c.slope) << c.qd;
        EXPECT_EQ(p.data.StopFlag, "") << c.qd;
        EXPECT_GT(p.Result(line).Vd, 0) << c.qd;
    }
}

TEST_F(PipeChoice, NoSizeServesLeavesTheStopFlag) {
    p.Result(line).Qd = 100;
    ChoosePipe(p.engine, line);
    EXPECT_EQ(p.data.StopFlag, "esc");

    p.data.StopFlag.clear();
    p.Result(line).Qd = 10;
    p.Line(line).Dia = 450;   // beyond the table
    p.Line(line).Slope = 0.0003f;
    ChoosePipe(p.engine, line);
    EXPECT_EQ(p.data.StopFlag, "esc");
    EXPECT_EQ(p.Line(line).Dia, 450);
    EXPECT_FLOAT_EQ(p.Line(line).Slope, 0.0007f);
}

TEST_F(PipeChoice, GivenDiameterStaysWhileItCarriesTheFlow) {
    p.Line(line).Status = "D";
    p.Line(line).Dia = 300;
    p.Line(line).Slope = 0.003f;
    p.Result(line).Qd = 20;
    ChoosePipe(p.engine, line);
    EXPECT_EQ(p.Line(line).Dia, 300);
    EXPECT_FLOAT_EQ(p.Line(line).Slope, 0.003f);
    EXPECT_EQ(p.Line(line).Status.View(), "D      ");

    p.Result(line).Qd = 60;   // beyond 300 mm at 0.003: the code is blanked, sized anew
    ChoosePipe(p.engine, line);
    EXPECT_EQ(p.Line(line).Status.View(), "       ");
    EXPECT_EQ(p.Line(line).Dia, 400);
}

TEST_F(PipeChoice, NeverSmallerThanAPipeEnteringTheManhole) {
    const std::int32_t up = p.Add({-50, 0, 0, 0});
    p.Link(line).Up = up;
    p.Line(up).Dia = 400;
    p.Result(line).Qd = 20;
    ChoosePipe(p.engine, line);
    EXPECT_EQ(p.Line(line).Dia, 400);

    p.Line(up).Status = "E";   // an existing pipe does not count
    p.Line(line).Dia = 0;
    ChoosePipe(p.engine, line);
    EXPECT_EQ(p.Line(line).Dia, 200);

    p.Line(up).Status = "";
    p.Line(up).Dia = 600;      // larger than every table size
    p.data.StopFlag.clear();
    ChoosePipe(p.engine, line);
    EXPECT_EQ(p.data.StopFlag, "esc");
}

TEST(FindRows, FirstRowNotSmaller) {
    Project p;
    EXPECT_EQ(model::FindDiaRow(p.data, 250), 2);
    EXPECT_EQ(model::FindDiaRow(p.data, 251), 3);
    EXPECT_EQ(model::FindDiaRow(p.data, 150), 1);
    EXPECT_EQ(model::FindDiaRow(p.data, 401), 0);
}

}  // namespace
}  // namespace talvo::engine
