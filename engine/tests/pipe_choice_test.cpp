#include "engine/pipe_choice.h"
#include "engine/partial_flow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "common/text.h"
#include "engine/arithmetic.h"
#include "engine/reuse/pipe_choices.h"
#include "test_support/engine_fixture.h"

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
    // The worked figures: capacities and depth ratios of the sizes chosen.
    struct Figures {
        double qd, capacity, depthRatio;
    };
    for (const Figures& f : {Figures{20, 20.74, 0.789}, Figures{40, 48.35, 0.694}}) {
        p.Line(line).Dia = 0;
        p.Line(line).Slope = 0.001f;
        p.Result(line).Qd = static_cast<float>(f.qd);
        ChoosePipe(p.engine, line);
        const model::SewerLine& s = p.Line(line);
        EXPECT_DOUBLE_EQ(RoundedFullBoreCapacity(s.Dia, s.Slope, 0.013), f.capacity) << f.qd;
        EXPECT_NEAR(s.WaterDepth / (s.Dia / 1000), f.depthRatio, 1e-3) << f.qd;
    }
    // Required diameters by Manning at each candidate's slope: 40 l/s needs
    // 255, 270 and 279 mm at 0.004, 0.003 and 0.0025 (so 200 and 250 mm are
    // passed over); 100 l/s needs 410 mm at 0.002, beyond the table.
    auto required = [](double q, double slope) {
        return std::floor(1000 * std::pow(q / 1000 * 0.013 * std::pow(4.0, 5.0 / 3.0) / (3.14159 * std::sqrt(slope)),
                                          3.0 / 8.0));
    };
    EXPECT_EQ(required(40, 0.004), 255);
    EXPECT_EQ(required(40, 0.003), 270);
    EXPECT_EQ(required(40, 0.0025), 279);
    EXPECT_EQ(required(100, 0.002), 410);
}

// The size a flow needs at full bore, floor(1000 base^(3/8)), is compared
// with the rows' without always being raised; a row it reaches is passed
// over. On every float flow around the one that needs exactly 300 mm (no
// depth limit in the way), 300 mm is chosen exactly when that size stays
// below 300 and the pipe carries the flow.
TEST_F(PipeChoice, FlowsAroundAFullBoreSizeChooseAsTheRaisedBase) {
    p.SetDiaRow(3, 300, 0.0025, 0.013, 1.5);
    const double n = 0.013f;
    const double slope = 0.005f;
    auto baseOf = [&](double q) { return q / 1000 * n * kFourPow53 / (3.14159 * std::sqrt(slope)); };
    const double exact = std::pow(0.3, 8.0 / 3.0) / baseOf(1);   // near 97 l/s
    float q = static_cast<float>(exact);
    for (int k = 0; k < 40; ++k) q = std::nextafter(q, 0.0f);
    int below = 0, above = 0;
    for (int k = 0; k < 80; ++k, q = std::nextafter(q, 1e9f)) {
        SCOPED_TRACE(q);
        p.Line(line).Slope = static_cast<float>(slope);
        p.Line(line).Dia = 0;
        p.Result(line).Qd = q;
        ChoosePipe(p.engine, line);
        const bool fits = std::floor(1000 * std::pow(baseOf(q), 3.0 / 8.0)) < 300 &&
                          q / FullBoreCapacity(300, slope, n) <= 1;
        EXPECT_EQ(p.Line(line).Dia, fits ? 300 : 400);
        ++(fits ? below : above);
    }
    EXPECT_GT(below, 10);
    EXPECT_GT(above, 10);
}

// A line no size serves keeps neither the size it carried nor that size's
// depth and velocity; only a size given by the code "D" stays, without
// them. A full-flow code keeps the line's own size: a line without one has
// none to keep.
TEST_F(PipeChoice, NoSizeServesLeavesTheStopFlagAndNoSize) {
    struct Case {
        const char* code;
        float carried;
        double qd;
        float dia;   // after the choice
        const char* cause = nullptr;
    };
    const Case cases[] = {{"F300", 0, 10, 0, kFullFlowWithoutSize},
                          {"", 300, 100, 0},
                          {"", 450, 10, 0},
                          {"D", 450, 10, 450}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.carried));
        p.data.StopFlag.clear();
        p.Line(line).Status = c.code;
        p.Line(line).Dia = c.carried;   // 450 lies beyond the table
        p.Line(line).Slope = 0.0003f;
        p.Line(line).WaterDepth = 0.2f;
        p.Result(line).Vd = 1.5f;
        p.Result(line).Qd = static_cast<float>(c.qd);
        const char* cause = ChoosePipe(p.engine, line);
        EXPECT_EQ(p.data.StopFlag, "esc");
        if (c.cause) {
            EXPECT_STREQ(cause, c.cause);
        }
        EXPECT_EQ(p.Line(line).Dia, c.dia);
        EXPECT_EQ(p.Line(line).WaterDepth, 0);
        EXPECT_EQ(p.Result(line).Vd, 0);
    }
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

    // The n of the code goes with it: 90 l/s fills 400 mm to two thirds
    // at the table's n, and no size carries it at the code's.
    for (const char* code : {"DN0.02", "N0.02"}) {
        p.Line(line).Status = code;
        p.Line(line).Dia = 300;
        p.Line(line).Slope = 0.003f;
        p.Result(line).Qd = 90;
        p.data.StopFlag.clear();
        ChoosePipe(p.engine, line);
        const bool given = code[0] == 'D';
        EXPECT_EQ(p.data.StopFlag, given ? "" : "esc") << code;
        if (given) {
            EXPECT_EQ(p.Line(line).Dia, 400);
        }
    }
}

// "D" anywhere in the code gives the size, as for a canal: a line that
// starts at an inflow block gets "SD" and the block's size.
TEST_F(PipeChoice, DAnywhereInTheCodeGivesTheSize) {
    for (const char* code : {"D", "SD", "sd", "N0.02D", "T15D"}) {
        SCOPED_TRACE(code);
        p.Line(line).Status = code;
        p.Line(line).Dia = 400;
        p.Line(line).Slope = 0.003f;
        p.Result(line).Qd = 20;   // 200 mm would do
        p.data.StopFlag.clear();
        ChoosePipe(p.engine, line);
        EXPECT_EQ(p.Line(line).Dia, 400);
        EXPECT_FLOAT_EQ(p.Line(line).Slope, 0.003f);
        EXPECT_EQ(common::TrimRight(p.Line(line).Status.View()), code);
        EXPECT_EQ(p.data.StopFlag, "");
    }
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
    // The stop names the pipe entering, not a flow a table size carries.
    EXPECT_EQ(p.data.StopCause, "no line may be smaller than the 600 mm of " + LineNames(p.engine, up) +
                                    " entering it, and the table ends at 400 mm");
}

// The first size not smaller than the largest pipe entering the manhole,
// through the main upstream pipe or a side one.
TEST(PipeChoiceIncoming, FirstSizeNotSmallerThanTheLargestEntering) {
    struct Case {
        float up, side, dia;
    };
    const Case cases[] = {{0, 0, 200},   {199, 0, 200}, {250, 0, 250}, {260, 0, 300},
                          {400, 0, 400}, {0, 260, 300}, {250, 301, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.up) + " " + std::to_string(c.side));
        Project p;
        const std::int32_t line = p.Add({0, 0, 50, 0});
        const std::int32_t up = p.Add({-50, 0, 0, 0});
        const std::int32_t side = p.Add({-50, 10, 0, 0});
        p.Link(line).Up = up;
        p.Link(up).Up2 = side;
        p.Line(up).Dia = c.up;
        p.Line(side).Dia = c.side;
        p.Line(line).Slope = 0.001f;
        p.Result(line).Qd = 20;
        ChoosePipe(p.engine, line);
        EXPECT_EQ(p.Line(line).Dia, c.dia);
        EXPECT_EQ(p.data.StopFlag, "");
    }
}

// Before sizing, the full-flow ratio of the line's own size is worked out
// for any code, though only a given diameter reads it: the n it sets stays
// when a pipe entering the manhole is larger than every table size, and a
// row without an n fails the choice before any size is tried.
TEST(PipeChoiceOwnSize, RatioLeavesItsNAndItsFaultForAnyCode) {
    {
        Project p;
        const std::int32_t line = p.Add({0, 0, 50, 0});
        const std::int32_t up = p.Add({-50, 0, 0, 0});
        p.Link(line).Up = up;
        p.Line(up).Dia = 600;
        p.SetDiaRow(2, 250, 0.003, 0.016);
        p.Line(line).Dia = 250;
        p.Line(line).Slope = 0.001f;
        p.Result(line).Qd = 20;
        ChoosePipe(p.engine, line);
        EXPECT_EQ(p.data.StopFlag, "esc");
        EXPECT_DOUBLE_EQ(p.data.CurrentN, 0.016f);
        // Without a size of its own, the line leaves the n as it was.
        p.data.CurrentN = 0.5;
        p.Line(line).Dia = 0;
        ChoosePipe(p.engine, line);
        EXPECT_EQ(p.data.CurrentN, 0.5);
    }
    Project p;
    const std::int32_t line = p.Add({0, 0, 50, 0});
    p.SetDiaRow(3, 300, 0.0025, 0);
    for (const char* code : {"", "D"}) {
        SCOPED_TRACE(code);
        p.Line(line).Status = code;
        p.Line(line).Dia = 300;
        p.Line(line).Slope = 0.0001f;
        p.Result(line).Qd = 20;
        EXPECT_THROW(ChoosePipe(p.engine, line), DivideByZero);
        EXPECT_EQ(p.Line(line).Dia, 300);
        EXPECT_FLOAT_EQ(p.Line(line).Slope, 0.0007f);
        EXPECT_EQ(p.data.CurrentN, 0);
    }
    // Without a flow there is no ratio to work out.
    p.Line(line).Status = "";
    p.Result(line).Qd = 0;
    ChoosePipe(p.engine, line);
    EXPECT_EQ(p.Line(line).Dia, 200);
}

// The choice works out the velocity of the size it takes from the angle it
// has just solved; the line's hydraulics, asked afresh about the line as
// the choice left it, give the same, with a fixed or a variable n, a code
// n and flows up to the largest size's capacity; beyond it the line has no
// size and no velocity.
TEST_F(PipeChoice, VelocityAsTheLineHydraulicsGiveIt) {
    for (const char* variable : {"N", "Y"})
        for (const char* code : {"", "N0.02"})
            for (float qd : {0.0f, 0.5f, 7.0f, 20.0f, 33.3f, 60.0f, 95.0f}) {
                SCOPED_TRACE(std::string(variable) + " " + code + " " + std::to_string(qd));
                p.data.Settings.NVariable = variable;
                p.Line(line).Status = code;
                p.Line(line).Dia = 0;
                p.Line(line).Slope = 0.001f;
                p.Result(line).Qd = qd;
                p.Result(line).Vd = -1;
                p.data.StopFlag.clear();
                if (ChoosePipe(p.engine, line)) {
                    // No size carries it: none, and no velocity.
                    EXPECT_EQ(p.Line(line).Dia, 0);
                    EXPECT_EQ(p.Result(line).Vd, 0);
                    continue;
                }
                const float vd = p.Result(line).Vd;
                const double n = p.data.CurrentN;
                p.Result(line).Vd = -1;
                double yD = 0;
                CalcLineHydraulics(p.engine, line, yD);
                EXPECT_EQ(p.Result(line).Vd, vd);
                EXPECT_EQ(p.data.CurrentN, n);
            }
}

// A flattening pipe makes a run of choices, one for each slope, and makes
// the same run again on every walk that passes it: runs longer than a
// line's few remembered choices, asked again, must choose as without reuse.
TEST(PipeChoiceReuse, LongRunsAskedAgainChooseAsAfresh) {
    using Choice = std::tuple<float, float, float, float, std::string>;
    auto runs = [](Project& p) {
        std::vector<Choice> out;
        for (int round = 0; round < 3; ++round)
            for (int k = 0; k < 40; ++k) {
                p.Line(1).Dia = 0;
                p.Line(1).Slope = 0.002f + 0.0005f * static_cast<float>(k % (round + 1) == 0 ? k : 39 - k);
                p.Result(1).Qd = 40;
                p.data.StopFlag = k % 7 == 0 ? "esc" : "";
                ChoosePipeOrRecall(p.engine, 1);
                out.emplace_back(p.Line(1).Dia, p.Line(1).Slope, p.Result(1).Vd, p.Line(1).WaterDepth,
                                 p.data.StopFlag);
            }
        return out;
    };
    for (double n : {0.013, 0.016}) {
        Project plain, reused;
        for (Project* p : {&plain, &reused}) {
            p->Add({0, 0, 50, 0});
            const double rows[4][2] = {{200, 0.004}, {250, 0.003}, {300, 0.0025}, {400, 0.002}};
            for (std::int32_t k = 1; k <= 4; ++k) p->SetDiaRow(k, rows[k - 1][0], rows[k - 1][1], n);
        }
        reused.engine.choices = TakePipeChoices();
        EXPECT_EQ(runs(plain), runs(reused)) << n;
    }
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
