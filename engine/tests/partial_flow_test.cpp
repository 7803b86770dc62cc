#include "engine/partial_flow.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "engine/arithmetic.h"
#include "common/text.h"
#include "engine/option_code.h"

#include "test_support/engine_fixture.h"

namespace talvo::engine {
namespace {

using testing::Project;

// One 300 mm pipe at slope 0.005 with n 0.013 (the table's row for 300).
struct PipeAt300 : ::testing::Test {
    Project p;
    std::int32_t line = 0;
    void SetUp() override {
        line = p.Add({0, 0, 50, 0});
        p.Line(line).Dia = 300;
        p.Line(line).Slope = 0.005f;
    }
};

TEST_F(PipeAt300, FullBoreCapacityIsRoundedDownToHundredths) {
    EXPECT_NEAR(FullBoreCapacity(300, 0.005, 0.013), 68.3777, 1e-3);
    EXPECT_DOUBLE_EQ(RoundedFullBoreCapacity(300, 0.005, 0.013), 68.37);
    EXPECT_NEAR(*CalcFullFlowRatio(p.engine, 30, line), 30 / 68.37, 1e-12);
    EXPECT_EQ(*CalcFullFlowRatio(p.engine, 0, line), 0.0);
}

TEST_F(PipeAt300, AngleDepthAndVelocityAtThirtyLitres) {
    double nratio = 0;
    const std::optional<double> theta = CalcPartialFlowAngle(p.engine, 30, nratio, line);
    ASSERT_TRUE(theta);
    EXPECT_NEAR(*theta, 2.9954, 5e-4);
    EXPECT_NEAR(DepthRatioOfAngle(*theta), 0.4635, 5e-4);
    EXPECT_NEAR(p.Line(line).WaterDepth, 0.139, 5e-4);
    EXPECT_FLOAT_EQ(p.Result(line).DiaM, 0.3f);
    EXPECT_EQ(nratio, 1);

    p.Result(line).Qd = 30;
    double yD = 0;
    CalcLineHydraulics(p.engine, line, yD);
    EXPECT_NEAR(p.Result(line).Vd, 0.9357, 5e-4);
    // From the full-bore velocity 0.9673 m/s by the partial-flow ratio.
    const double vFull = p.Result(line).Vd / std::pow(1 - std::sin(*theta) / *theta, 2.0 / 3.0);
    EXPECT_NEAR(vFull, 0.9673, 5e-4);
    EXPECT_NEAR(FullBoreCapacity(300, 0.005, 0.013) / (3.14159 * 0.3 * 0.3 / 4) / 1000, 0.9673, 5e-4);
    EXPECT_NEAR(yD, 0.4635, 5e-4);
    EXPECT_DOUBLE_EQ(p.data.CurrentN, 0.013f);
}

TEST_F(PipeAt300, DepthVariableManningN) {
    p.data.Settings.NVariable = "y";
    double nratio = 0;
    const double theta = *CalcPartialFlowAngle(p.engine, 30, nratio, line);
    EXPECT_NEAR(theta, 2.7757, 5e-4);
    EXPECT_NEAR(DepthRatioOfAngle(theta), 0.4090, 5e-4);
    // The first pass (h/D 0.4635, as with a constant n) gives the n ratio
    // 0.80 after rounding; the second pass leaves its own, unrounded.
    EXPECT_NEAR(std::round(NRatioCurve(0.4635) * 100) / 100, 0.80, 1e-12);
    EXPECT_NEAR(nratio, NRatioCurve(DepthRatioOfAngle(theta)), 1e-12);
}

TEST_F(PipeAt300, NearlyFullAndOverloadedFlows) {
    struct Case {
        double q;
        std::optional<double> theta;
    };
    const Case cases[] = {
        {68.3, 4.5233},        // ratio 0.99898: solved, y/D 0.82, not half full
        {68.37, 4.5281},       // exactly the rounded capacity
        {70, 4.5281},          // capped at the capacity
        {74, 4.5281},
        {76, std::nullopt},    // 110 % or more
        {0, std::nullopt},
    };
    for (const Case& c : cases) {
        double nratio = -1;
        p.Line(line).WaterDepth = 7;
        const std::optional<double> theta = CalcPartialFlowAngle(p.engine, c.q, nratio, line);
        SCOPED_TRACE(c.q);
        ASSERT_EQ(theta.has_value(), c.theta.has_value());
        if (c.theta) {
            EXPECT_NEAR(*theta, *c.theta, 5e-4);
        }
        if (!c.theta) {
            EXPECT_EQ(p.Line(line).WaterDepth, 7) << "depth untouched";
        } else {
            EXPECT_NEAR(p.Line(line).WaterDepth, 0.3 * DepthRatioOfAngle(*theta), 1e-6) << "depth of the solved angle";
        }
    }
}

TEST_F(PipeAt300, ManningNFromTheCode) {
    struct Case {
        const char* code;
        double ratioN;   // n used by the ratio: the one the hydraulics use
        double fixedN;   // n of an existing line in the hydraulics
    };
    const Case cases[] = {{"N0.02", 0.02, 0.02}, {"N0.05", 0.013, 0.013}, {"EN0.035", 0.013, 0.013},
                          {"EN0.025", 0.025, 0.025}, {"N.011", 0.011, 0.011}, {"", 0.013, 0.013}};
    for (const Case& c : cases) {
        p.Line(line).Status = c.code;
        CalcFullFlowRatio(p.engine, 10, line);
        EXPECT_NEAR(p.data.CurrentN, c.ratioN, 1e-7) << c.code;
        EXPECT_NEAR(FixedLineN(p.Line(line)), c.fixedN, 1e-7) << c.code;
    }
}

TEST_F(PipeAt300, FullFlowLineGetsItsFullBoreSlope) {
    p.Line(line).Status = "F";
    p.Result(line).Qd = 50;
    // The first velocity is the flow over the full section: 0.7074 m/s.
    EXPECT_NEAR(50.0 / (3.14159 * 0.15 * 0.15) / 1000, 0.7074, 5e-5);
    double yD = 0;
    CalcLineHydraulics(p.engine, line, yD);
    EXPECT_FLOAT_EQ(p.Line(line).Slope, 0.0028f);
    const double vFull = FullBoreCapacity(300, p.Line(line).Slope, 0.013) / (3.14159 * 0.3 * 0.3 / 4) / 1000;
    EXPECT_NEAR(p.Result(line).Vd, vFull, 1e-5);
}

TEST_F(PipeAt300, CanalsAndSizesBeyondTheTableHaveNoRatio) {
    p.Line(line).Conduit = "r1";
    EXPECT_FALSE(CalcFullFlowRatio(p.engine, 10, line));
    p.Line(line).Conduit = "";
    p.Line(line).Dia = 500;
    EXPECT_FALSE(CalcFullFlowRatio(p.engine, 10, line));
    // The n then comes from the largest row, not the table's spare row 0.
    p.data.DiaTable[0].N = 99;
    EXPECT_DOUBLE_EQ(p.data.CurrentN, 0.013f);
    // An existing line's n is its code's: its ratio needs no row.
    p.Line(line).Status = "E";
    EXPECT_NEAR(*CalcFullFlowRatio(p.engine, 10, line), 10 / RoundedFullBoreCapacity(500, 0.005, 0.013), 1e-12);
}

// A sized pipe laid flat or rising (an existing line's own slope) has no
// capacity by gravity: its flow ratio is never 0, it runs full, and
// nothing fails on the root of its slope. Without a size or a flow there is
// nothing to be full.
TEST_F(PipeAt300, APipeWithoutFallHasNoCapacityAndRunsFull) {
    struct Case {
        float slope, dia;
        double qd;
        bool full;
    };
    const Case cases[] = {{0, 300, 10, true}, {-0.002f, 300, 10, true}, {0, 0, 10, false}, {-0.002f, 300, 0, false}};
    p.Line(line).Status = "E";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slope) + " " + std::to_string(c.dia) + " " + std::to_string(c.qd));
        p.Line(line).Slope = c.slope;
        p.Line(line).Dia = c.dia;
        p.Line(line).WaterDepth = 0.1f;
        p.Result(line).Qd = static_cast<float>(c.qd);
        p.Result(line).Vd = 0;
        const std::optional<double> ratio = CalcFullFlowRatio(p.engine, c.qd, line);
        EXPECT_EQ(ReachesFullBore(p.engine, c.qd, line), c.full);
        if (c.full) {
            EXPECT_EQ(ratio, kNoCapacityRatio);
        }
        double nratio = 0;
        EXPECT_FALSE(CalcPartialFlowAngle(p.engine, c.qd, nratio, line));
        double yD = 0;
        EXPECT_NO_THROW(LineHydraulics(p.engine, line));
        EXPECT_NO_THROW(CalcLineHydraulics(p.engine, line, yD));
        EXPECT_EQ(p.Line(line).Slope, c.slope) << "an existing line keeps its slope";
        if (c.full) {
            EXPECT_FLOAT_EQ(p.Line(line).WaterDepth, 0.3f);
            EXPECT_NEAR(p.Result(line).Vd, 10 / (3.14159 * 0.15 * 0.15) / 1000, 1e-5);
        }
    }
}

TEST(OptionCode, LettersFoundInEitherCaseAtEveryPlace) {
    // Against a plain scan, for every byte at every place of the code,
    // and a code whose other places hold the neighbours of the case bit.
    auto plain = [](const model::SewerLine& s, char letter) {
        if (letter >= 'a' && letter <= 'z') return false;
        const char lower = common::ToLowerAscii(letter);
        for (char c : s.Status.chars)
            if (c == letter || c == lower) return true;
        return false;
    };
    model::SewerLine s;
    for (const char* fill : {"       ", "@[`{ 09", "\x7f\x80\xff\x01\x00\x20\x3f"}) {
        for (std::size_t at = 0; at < 7; ++at) {
            for (int byte = 0; byte < 256; ++byte) {
                for (std::size_t k = 0; k < 7; ++k) s.Status.chars[k] = fill[k];
                s.Status.chars[at] = static_cast<char>(byte);
                for (int letter = 1; letter < 128; ++letter)
                    ASSERT_EQ(HasOption(s, static_cast<char>(letter)), plain(s, static_cast<char>(letter)))
                        << "byte " << byte << " at " << at << " letter " << letter;
            }
        }
    }
}

TEST(PartialFlowCurve, KnownPoints) {
    EXPECT_NEAR(EvalPartialFlowCurve(0.25), 0.67245, 5e-5);
    EXPECT_NEAR(EvalPartialFlowCurve(0.5), 0.49995, 5e-5);
    EXPECT_NEAR(EvalPartialFlowCurve(1), -0.00335, 5e-5);
    EXPECT_NEAR(NRatioCurve(0.5), 0.80127, 5e-5);
    EXPECT_NEAR(NRatioCurve(1), 1.00001, 5e-5);
}

}  // namespace
}  // namespace talvo::engine
