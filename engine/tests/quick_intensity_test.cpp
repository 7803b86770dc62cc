// The intensity found with the fast power against the way through pow:
// the same single wherever the quick way answers, the quick way silent
// where pow's rounding could tip the single, and faults left to pow.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/rounding.h"
#include "engine/arithmetic.h"
#include "engine/fast_power.h"
#include "engine/intensity.h"

namespace talvo::engine {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// The single the formula gives through pow, or the fault it throws.
struct Outcome {
    std::uint32_t bits = 0;
    std::string fault;
    bool operator==(const Outcome&) const = default;
};

Outcome ThroughPow(int formula, double a, double b, double c, double t) {
    try {
        return {std::bit_cast<std::uint32_t>(common::ToSingle(FormulaIntensity(formula, a, b, c, t))), ""};
    } catch (const std::exception& e) {
        return {0, e.what()};
    }
}

// Where the quick way answers, it is the single through pow; the cases it
// leaves are counted.
struct QuickCount {
    int cases = 0, misses = 0;
    void Check(int formula, double a, double b, double c, double t) {
        if (::testing::Test::HasFailure()) return;   // one report, not thousands
        ++cases;
        float single = 0;
        if (!QuickFormulaIntensity(formula, a, b, c, t, single)) {
            ++misses;
            return;
        }
        EXPECT_EQ((Outcome{std::bit_cast<std::uint32_t>(single), ""}), ThroughPow(formula, a, b, c, t))
            << "formula " << formula << " a " << a << " b " << b << " c " << c << " t " << t;
    }
};

class QuickIntensity : public ::testing::Test {
protected:
    void SetUp() override {
        if (!FastPowerHere()) GTEST_SKIP() << "no fast power on this processor";
    }
    std::mt19937_64 rng{20261215};
    double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng); }
};

// a x^y + c against long double, within kFastPowerError |a x^y| +
// 2^-52 |a x^y + c|: the power alone over its range and at its ends, and
// with a and c, c cancelling much of a x^y or most.
TEST_F(QuickIntensity, FastPowerKeepsToItsBound) {
    struct Input {
        double x, y, a = 1, c = 0;
    };
    std::vector<Input> inputs;
    for (double x : {0x1p-20, std::nextafter(0x1p20, 0.0), 1.0, std::nextafter(1.0, 0.0), std::nextafter(1.0, 2.0),
                     1 + 1 / 128.0, 1 + 1 / 64.0, std::nextafter(1 + 1 / 64.0, 0.0), std::nextafter(2.0, 0.0), 3.0,
                     60.0, 180.0})
        for (double y : {-16.0, 16.0, 0.0, -0.7, -0.65, 1.0, 0.5, 1e-300, -std::nextafter(16.0, 0.0)})
            inputs.push_back({x, y});
    for (int i = 0; i < 200000; ++i) {
        const double x = std::exp2(Uniform(-20, 20)), y = Uniform(-16, 16);
        inputs.push_back({x, y});
        const double a = std::exp2(Uniform(-30, 30)) * (i % 2 ? 1 : -1);
        const double ap = a * std::pow(x, y);
        inputs.push_back({x, y, a, -ap * Uniform(0, i % 3 ? 1.5 : 1.001)});
    }
    for (const Input& in : inputs) {
        ASSERT_TRUE(FastPowerTakes(in.x, in.y)) << in.x << " " << in.y;
        const long double ap = in.a * std::pow(static_cast<long double>(in.x), static_cast<long double>(in.y));
        const long double exact = ap + in.c;
        const long double error = std::fabs(FastScaledPower(in.x, in.y, in.a, in.c) - exact);
        ASSERT_LE(error, kFastPowerError * std::fabs(ap) + 0x1p-52 * std::fabs(exact))
            << "x = " << in.x << ", y = " << in.y << ", a = " << in.a << ", c = " << in.c;
    }
}

TEST(FastPowerRange, EndsAndRefusals) {
    struct Case {
        double x, y;
        bool takes;
    };
    const Case cases[] = {{0x1p-20, -0.7, true},
                          {std::nextafter(0x1p-20, 0.0), -0.7, false},
                          {std::nextafter(0x1p20, 0.0), -0.7, true},
                          {0x1p20, -0.7, false},
                          {5, 16, true},
                          {5, -16, true},
                          {5, std::nextafter(16.0, 20.0), false},
                          {5, -inf, false},
                          {5, std::nan(""), false},
                          {0, -0.7, false},
                          {-0.0, -0.7, false},
                          {-5, 2, false},
                          {0x1p-1074, 1, false},
                          {inf, -0.7, false},
                          {std::nan(""), -0.7, false}};
    for (const Case& c : cases) EXPECT_EQ(FastPowerTakes(c.x, c.y), c.takes) << c.x << " ^ " << c.y;
}

// Rainfall-like coefficients and far ones, durations over the power's range.
TEST_F(QuickIntensity, AnswersAsPowOverRandomCoefficients) {
    QuickCount rain, wide;
    for (int i = 0; i < 300000; ++i) {
        const double t = Uniform(1, 1440);
        rain.Check(0, Uniform(100, 5000), Uniform(-1.2, -0.3), Uniform(-20, 20), t);
        rain.Check(2, Uniform(100, 5000), Uniform(0, 30), Uniform(-1.2, -0.3), t);
        const double x = std::exp2(Uniform(-21, 21));
        wide.Check(0, std::exp2(Uniform(-60, 60)) * (i % 3 ? 1 : -1), Uniform(-17, 17),
                   i % 4 ? 0.0 : std::exp2(Uniform(-60, 60)) * (i % 8 ? 1 : -1), x);
        wide.Check(2, std::exp2(Uniform(-60, 60)), Uniform(-1, 1) * x, Uniform(-17, 17), x);
    }
    EXPECT_LT(rain.misses, rain.cases / 1000) << "the quick way answers nearly always for rainfall";
}

// a P + c (or a P) put within a few ulps of the midpoint between two
// singles, on both sides and on it: pow's rounding decides, so the quick way
// must not answer.
TEST_F(QuickIntensity, LeavesValuesNearSingleMidpointsToPow) {
    for (int i = 0; i < 20000; ++i) {
        const double t = Uniform(1, 1440);
        const double b = Uniform(-1.2, -0.3), a = Uniform(100, 5000);
        const double ap = a * std::pow(t, b);
        const auto single = static_cast<float>(ap);
        const double midpoint = (static_cast<double>(single) + std::nextafter(single, std::numeric_limits<float>::max())) / 2;
        const double c = midpoint - ap;   // exact: the two are within a factor of two
        for (int k = -4; k <= 4; ++k) {
            const double ck = c + k * (std::nextafter(midpoint, inf) - midpoint);
            ASSERT_EQ(ap + ck, midpoint + k * (std::nextafter(midpoint, inf) - midpoint));
            float quick = 0;
            ASSERT_FALSE(QuickFormulaIntensity(0, a, b, ck, t, quick)) << t << " " << b << " " << k;
        }
        // Formula 2: a scaled onto the midpoint, then stepped by ulps.
        const double p = std::pow(t + 5, b);
        for (int k = -4; k <= 4; ++k) {
            double a2 = midpoint / p;
            for (int step = 0; step < std::abs(k); ++step) a2 = std::nextafter(a2, k < 0 ? 0 : inf);
            const double d = a2 * p;
            if (std::fabs(d - midpoint) > 8 * (std::nextafter(midpoint, inf) - midpoint)) continue;
            float quick = 0;
            ASSERT_FALSE(QuickFormulaIntensity(2, a2, 5, b, t, quick)) << t << " " << b << " " << k;
        }
    }
}

// Off the power's range, faults, overflow of the single and values lost
// below the singles' normal range all go through pow, as before.
TEST_F(QuickIntensity, LeavesFaultsAndEdgesToPow) {
    struct Case {
        int formula;
        double a, b, c, t;
    };
    const Case cases[] = {
        {2, 1000, -10, -0.7, 5},            // t + b < 0
        {2, 1000, -5, -0.7, 5},             // 0 to a negative power
        {0, 1000, -0.7, 0, 0},              // the same
        {0, 1e300, 2, 0, 1e10},             // beyond the singles
        {0, 1e38, 1, 0, 10},                // beyond the singles, the power in range
        {0, -1e38, 1, 0, 10},
        {0, 1e-200, -0.7, 0, 10},           // below 2^-100
        {0, 1000, -0.7, -1000 * std::pow(10.0, -0.7), 10},   // cancelled to nothing
        {0, 1000, std::nan(""), 0, 10},
        {0, std::nan(""), -0.7, 0, 10},
        {0, 1000, -0.7, std::nan(""), 10},
        {0, inf, -0.7, 0, 10},
        {0, 1000, -0.7, inf, 10},
        {0, 1000, -20, 0, 10},              // exponent beyond 16
        {0, 1000, -0.7, 0, 0x1p21},         // t beyond 2^20
        {1, 0.1, -0.5, 5, 20},              // formula 1 always through libm
        {3, 1, 1, 1, 10},
    };
    for (const Case& c : cases) {
        float quick = 0;
        EXPECT_FALSE(QuickFormulaIntensity(c.formula, c.a, c.b, c.c, c.t, quick))
            << c.formula << " " << c.a << " " << c.b << " " << c.c << " " << c.t;
    }
}

// The line's intensity, rounded to 0.01, against the whole way through pow,
// for the generated tree's rainfall (both periods, both coefficient sets).
TEST(LineIntensity, TreeRainfallAsThroughPow) {
    model::ProjectSettings p;
    p.IntensityFormula = 0;
    p.Rain1 = {2, 5, 1500, -0.7, 0, 60, 1200, -0.65, 0};
    p.Rain2 = {10, 5, 2200, -0.7, 0, 60, 1800, -0.65, 0};
    std::mt19937_64 rng(7);
    for (int i = 0; i < 200000; ++i) {
        model::SewerLine s;
        s.Period = i % 2 ? 2.0f : 10.0f;
        const double t = std::uniform_real_distribution<double>(5, 600)(rng);
        s.CT = static_cast<float>(t);
        const model::RainData& r = i % 2 ? p.Rain1 : p.Rain2;
        const bool first = s.CT < r.IntTc;
        const float single = common::ToSingle(first ? FormulaIntensity(0, r.A1, r.B1, r.C1, t)
                                                    : FormulaIntensity(0, r.A2, r.B2, r.C2, t));
        const float expected = common::ToSingle(common::RoundHalfEven(static_cast<double>(single) * 100) / 100);
        ASSERT_TRUE(SetLineIntensity(p, s, t));
        ASSERT_EQ(std::bit_cast<std::uint32_t>(s.Inten), std::bit_cast<std::uint32_t>(expected)) << "t = " << t;
    }
}

// The formula's value put by C within a few singles' ulps of a half of a
// hundredth, over signs and sizes up to past 2^19: the hundredths taken
// from the value itself must be the single's.
TEST(LineIntensity, HalfHundredthsAsThroughPow) {
    model::ProjectSettings p;
    p.IntensityFormula = 0;
    std::mt19937_64 rng(11);
    for (int i = 0; i < 100000; ++i) {
        const double t = std::uniform_real_distribution<double>(5, 600)(rng);
        const double a = 1500, b = -0.7;
        const auto k = std::uniform_int_distribution<long>(-60000000, 60000000)(rng) / (i % 2 ? 1 : 1000);
        const double half = (static_cast<double>(k) + 0.5) / 100;
        const auto single = static_cast<float>(half);
        const double ulp = std::nextafter(std::fabs(single), std::numeric_limits<float>::max()) - std::fabs(single);
        const double c = half - a * std::pow(t, b) + (i % 17 - 8) * ulp / 4;
        p.Rain1 = {2, 5, a, b, c, 60, a, b, c};
        model::SewerLine s;
        s.Period = 2;
        s.CT = 10;
        const float formula = common::ToSingle(FormulaIntensity(0, a, b, c, t));
        const float expected = common::ToSingle(common::RoundHalfEven(static_cast<double>(formula) * 100) / 100);
        ASSERT_TRUE(SetLineIntensity(p, s, t));
        ASSERT_EQ(std::bit_cast<std::uint32_t>(s.Inten), std::bit_cast<std::uint32_t>(expected))
            << "t = " << t << ", c = " << c;
    }
}

// A period without rain data only rounds the intensity to 0.01: over a
// sweep of all singles, halves of a hundredth (k / 8) among them, signed
// zeros, the ends of the short way (2^20), NaN and infinities.
TEST(LineIntensity, RoundsToHundredthsAsBefore) {
    model::ProjectSettings p;
    p.Rain1 = {2, 5, 1500, -0.7, 0, 60, 1200, -0.65, 0};
    std::vector<float> values = {0.0f, -0.0f, 0x1p20f, std::nextafter(0x1p20f, 0.0f), -0x1p20f, 1e-45f, -1e-45f,
                                 0.005f, -0.005f, 0.015f, 0.125f, -0.125f, 0.375f, 2.5f, 1e30f,
                                 std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), std::nanf("")};
    for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 4093)
        values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    for (int k = 1; k < (1 << 17); k += 2) values.insert(values.end(), {k / 8.0f, -k / 8.0f});
    for (float v : values) {
        model::SewerLine s;
        s.Period = 7;
        s.Inten = v;
        ASSERT_TRUE(SetLineIntensity(p, s, 10));
        const float expected = common::ToSingle(common::RoundHalfEven(static_cast<double>(v) * 100) / 100);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(s.Inten), std::bit_cast<std::uint32_t>(expected)) << v;
    }
}

}  // namespace
}  // namespace talvo::engine
