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

#include "engine/tests/fixture.h"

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

// Each line's last answer is kept for the criteria check after the design:
// it serves only the same question of the same command, though another
// line was asked since.
TEST_F(PipeAt300, ALinesLastAnswerServesOnlyTheSameQuestion) {
    const std::int32_t other = p.Add({0, 10, 50, 10});
    p.Line(other).Dia = 400;
    p.Line(other).Slope = 0.003f;
    auto ask = [](Engine& e, std::int32_t l) {
        double nratio = 0;
        return CalcPartialFlowAngle(e, 30, nratio, l).value_or(-1);
    };
    auto solved = [&](double n) {
        const model::SewerLine& s = p.Line(line);
        return SolvePartialFlowAngle(Single(s.Dia / 2000.0), s.Slope, n, 0.03, 40).theta;
    };
    const double tableN = 0.013f;
    struct Case {
        const char* change;
        void (*apply)(model::SewerLine&);
        double n;
    };
    const Case cases[] = {{"size", [](model::SewerLine& s) { s.Dia = 250; }, tableN},
                          {"slope", [](model::SewerLine& s) { s.Slope = 0.004f; }, tableN},
                          {"code", [](model::SewerLine& s) { s.Status = "N0.011"; }, 0.011}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        ask(p.engine, line);
        ask(p.engine, other);
        c.apply(p.Line(line));
        EXPECT_EQ(ask(p.engine, line), solved(c.n));
    }
    // The next command, with another n in the table, asks anew.
    p.Line(line).Status = "";
    {
        Engine first(p.data, p.mem.services);
        EXPECT_EQ(ask(first, line), solved(tableN));
        ask(first, other);
    }
    p.SetDiaRow(2, 250, 0.003, 0.011);
    Engine second(p.data, p.mem.services);
    EXPECT_EQ(ask(second, line), solved(double{0.011f}));
}

// Every answer, kept or not, is the one a command asking it first gets:
// the same values written, whatever was asked before, a question that
// failed included; so are the ratio and the hydraulics that take the last
// answer's values.
TEST_F(PipeAt300, KeptAnswersAreThoseOfAFirstQuestion) {
    const std::int32_t other = p.Add({0, 10, 50, 10});
    p.Line(other).Dia = 250;
    enum Kind { Angle, AngleOfLines, Ratio, Hydraulics };
    struct Answer {
        std::string outcome;
        double value = 0, nratio = 0, currentN = 0;
        float waterDepth = 0, diaM = 0, vd = 0, slope = 0;
        bool operator==(const Answer&) const = default;
    };
    auto ask = [&](Engine& e, std::int32_t l, double q, Kind kind) {
        Answer a;
        a.nratio = -1;
        e.d.CurrentN = -1;
        p.Line(l).WaterDepth = -1;
        p.Result(l).DiaM = -1;
        p.Result(l).Vd = -1;
        const float slope = p.Line(l).Slope;
        try {
            if (kind == Angle) {
                a.value = PartialFlowAngleOrZero(e, q, a.nratio, l);
            } else if (kind == AngleOfLines) {
                const std::optional<double> t = CalcPartialFlowAngle(e, q, a.nratio, l);
                a.outcome = t ? "" : "none";
                a.value = t.value_or(0);
            } else if (kind == Ratio) {
                const std::optional<double> r = CalcFullFlowRatio(e, q, l);
                a.outcome = r ? "" : "none";
                a.value = r.value_or(0);
            } else {
                p.Result(l).Qd = static_cast<float>(q);
                CalcLineHydraulics(e, l, a.value);
            }
        } catch (const std::exception& x) {
            a.outcome = x.what();
        }
        a.currentN = e.d.CurrentN;
        a.waterDepth = p.Line(l).WaterDepth;
        a.diaM = p.Result(l).DiaM;
        a.vd = p.Result(l).Vd;
        a.slope = p.Line(l).Slope;
        p.Line(l).Slope = slope;
        return a;
    };
    struct Step {
        std::int32_t line;
        double q;
        float slope;
        Kind kind;
        const char* code = "";
        const char* conduit = "";
    };
    const Step steps[] = {
        {line, 30, 0.005f, Angle},        {line, 30, 0.005f, Ratio},         {line, 30, 0.005f, Hydraulics},
        {line, 20, 0.005f, Angle},        {other, 10, 0.004f, AngleOfLines}, {line, 30, 0.005f, AngleOfLines},
        {line, 20, 0.005f, AngleOfLines}, {line, 20, -0.001f, Angle},        {line, 20, 0.005f, Ratio},
        {line, 20, 0.005f, AngleOfLines}, {other, 10, 0.004f, AngleOfLines}, {line, 30, 0.005f, AngleOfLines},
        {line, 30, -0.001f, AngleOfLines}, {other, 10, 0.004f, Ratio},       {line, 20, 0.005f, Hydraulics},
        {line, 72, 0.005f, Angle},        {line, 72, 0.005f, Ratio},         {line, 72, 0.005f, Hydraulics},
        {line, 90, 0.005f, AngleOfLines}, {line, 90, 0.005f, Ratio},         {line, 0, 0.005f, Angle},
        {line, 0, 0.005f, Ratio},         {line, 0, 0.005f, Hydraulics},     {line, 20, 0.005f, Angle, "N0.02"},
        {line, 20, 0.005f, Ratio, "N0.02"}, {line, 20, 0.005f, Hydraulics, "N0.02"},
        {line, 20, 0.005f, Angle, "E"},   {line, 20, 0.005f, Hydraulics, "E"}, {line, 20, 0.005f, Angle, "F"},
        {line, 20, 0.005f, Hydraulics, "F"}, {line, 20, 0.005f, Angle, "", "R1"},
        {line, 20, 0.005f, Ratio, "", "R1"}, {line, 20, 0.005f, Hydraulics, "", " r"},
        {other, 10, 0.004f, Angle},       {other, 10, 0, Ratio},             {other, 10, 0, Hydraulics},
    };
    for (const char* nVariable : {"", "y"}) {
        p.data.Settings.NVariable = nVariable;
        Engine kept(p.data, p.mem.services);
        for (std::size_t k = 0; k < std::size(steps); ++k) {
            const Step& c = steps[k];
            p.Line(c.line).Slope = c.slope;
            p.Line(c.line).Status = c.code;
            p.Line(c.line).Conduit = c.conduit;
            const Answer got = ask(kept, c.line, c.q, c.kind);
            Engine first(p.data, p.mem.services);
            const Answer expected = ask(first, c.line, c.q, c.kind);
            EXPECT_EQ(got, expected) << "step " << k << " n variable '" << nVariable << "': " << got.outcome
                                     << " / " << expected.outcome;
        }
    }
}

TEST(ConduitRAlone, AgainstTheTrimmedText) {
    auto plain = [](const model::FixedText<4>& c) {
        const std::string_view t = common::Trim(c.View());
        return t.size() == 1 && common::ToUpperAscii(t[0]) == 'R';
    };
    model::FixedText<4> c;
    for (const char* fill : {"    ", "\0\0\0\0", " Rr ", "r  R"}) {
        for (std::size_t at = 0; at < 4; ++at) {
            for (int byte = 0; byte < 256; ++byte) {
                for (std::size_t k = 0; k < 4; ++k) c.chars[k] = fill[k];
                c.chars[at] = static_cast<char>(byte);
                ASSERT_EQ(IsConduitRAlone(c), plain(c)) << "byte " << byte << " at " << at << " in '" << fill << "'";
            }
        }
    }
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
        double ratioN;   // n used by the ratio
        double fixedN;   // n of an existing line in the hydraulics
    };
    const Case cases[] = {{"N0.02", 0.02, 0.02}, {"N0.05", 0.013, 0.013}, {"EN0.035", 0.035, 0.013},
                          {"N.011", 0.011, 0.011}, {"", 0.013, 0.013}};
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
}

// Newton's method written out step by step: the solver keeps its first
// step by radius, and must give the very bits of this form.
AngleSolution PlainNewton(double r, double slope, double n, double v, int maxIterations) {
    const double rootS = Sqrt(slope);
    AngleSolution out;
    double theta = common::kPi;
    for (int it = 1; it <= maxIterations; ++it) {
        const double sinT = std::sin(theta);
        const double cosT = std::cos(theta);
        const double area = r * r * (theta - sinT) / 2;
        const double dArea = r * r * (1 - cosT) / 2;
        const double radius = Div(r * (theta - sinT), 2 * theta);
        const double dRadius = Div(r * (sinT - theta * cosT), 2 * theta * theta);
        const double r23 = Pow(radius, 2.0 / 3.0);
        const double f = area * r23 * rootS - n * v;
        const double g = rootS * (dArea * r23 + area * (2.0 / 3.0) * Pow(radius, -1.0 / 3.0) * dRadius);
        const double next = theta - Div(f, g);
        if (!std::isfinite(next)) throw ArithmeticFault("Overflow");
        out.iterations = it;
        out.theta = next;
        if (std::fabs(next - theta) < 0.001) {
            out.converged = true;
            return out;
        }
        theta = next;
    }
    return out;
}

// What a solve gives, faults included, as text: bits of the angle.
std::string Outcome(auto&& solve) {
    try {
        const AngleSolution a = solve();
        return std::to_string(std::bit_cast<std::uint64_t>(a.theta)) + " " + std::to_string(a.iterations) +
               (a.converged ? " converged" : "");
    } catch (const DivideByZero&) {
        return "division by zero";
    } catch (const ArithmeticFault& f) {
        return f.what();
    }
}

TEST(PartialFlowAngle, BitForBitThePlainNewtonSteps) {
    int cases = 0;
    for (double dia : {0.0, 200.0, 250.0, 300.0, 450.0, 1000.0, 3200.0}) {
        const double r = Single(dia / 2000.0);
        for (double slope : {0.0007, 0.001, 0.0043, 0.02, 0.3})
            for (double n : {0.011, 0.013, 0.017})
                for (double q : {0.0, 0.5, 3.0, 30.0, 400.0, 9000.0}) {
                    const double v = q / 1000;
                    // Asked twice over, so that the second answer comes from what the first kept;
                    // cut short too, before the first step and after it.
                    for (int limit : {40, 0, 1, 2})
                        for (int pass = 0; pass < 2; ++pass)
                            EXPECT_EQ(Outcome([&] { return SolvePartialFlowAngle(r, slope, n, v, limit); }),
                                      Outcome([&] { return PlainNewton(r, slope, n, v, limit); }))
                                << dia << " " << slope << " " << n << " " << q << " limit " << limit;
                    ++cases;
                }
    }
    EXPECT_GT(cases, 0);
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
