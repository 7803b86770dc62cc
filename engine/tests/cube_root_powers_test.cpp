#include "engine/cube_root_powers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <typeinfo>

#include "engine/arithmetic.h"

namespace talvo::engine {
namespace {

// What a computation gave: its bits, or the type and message of what it threw.
struct Outcome {
    std::uint64_t bits = 0;
    std::string fault;
    bool operator==(const Outcome&) const = default;
};

template <class F>
Outcome OutcomeOf(F&& compute) {
    try {
        return {std::bit_cast<std::uint64_t>(compute()), ""};
    } catch (const DivideByZero& e) {
        return {0, std::string("DivideByZero: ") + e.what()};
    } catch (const ArithmeticFault& e) {
        return {0, std::string("ArithmeticFault: ") + e.what()};
    }
}

// The pair as the two Pow calls give it, in their order (a fault of either
// is the pair's), against RadiusPowers; TwoThirdsPower against the first.
void ExpectAsPow(double x) {
    const Outcome twoThirds = OutcomeOf([&] { return Pow(x, 2.0 / 3.0); });
    const Outcome minusOneThird = OutcomeOf([&] {
        Pow(x, 2.0 / 3.0);
        return Pow(x, -1.0 / 3.0);
    });
    const Outcome pairTwoThirds = minusOneThird.fault.empty() ? twoThirds : minusOneThird;
    EXPECT_EQ(OutcomeOf([&] { return TwoThirdsPower(x); }), twoThirds) << "x = " << x;
    EXPECT_EQ(OutcomeOf([&] { return RadiusPowers(x).twoThirds; }), pairTwoThirds) << "x = " << x;
    EXPECT_EQ(OutcomeOf([&] { return RadiusPowers(x).minusOneThird; }), minusOneThird) << "x = " << x;
}

// Exact cubes and their neighbours, powers of two, the ends of the range
// the fast way takes, denormals, extremes, and the inputs Pow refuses
// (0 to a negative power, negatives, NaN, infinities).
TEST(CubeRootPowers, SpecialInputsAreAnsweredAsPowAnswersThem) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double inputs[] = {1.0, 8.0, 27.0, 0.125, 64.0, 1000.0, 1.0 / 27, 3.375, 0.001,
                             std::nextafter(8.0, 0.0), std::nextafter(8.0, 16.0), std::nextafter(1.0, 0.0),
                             2.0, 4.0, 0.5, 0x1p-30, 0x1p40,
                             0x1p-64, std::nextafter(0x1p-64, 0.0), 0x1p64, std::nextafter(0x1p64, 0.0),
                             0x1p-1074, 0x1p-1030, std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::max(), 1e-300, 1e300,
                             0.0, -0.0, -1.0, -8.0, -1e-4, std::nan(""), -std::nan(""), inf, -inf};
    for (double x : inputs) ExpectAsPow(x);
}

TEST(CubeRootPowers, FaultsAreTheOnesPowRaises) {
    EXPECT_THROW(RadiusPowers(0.0), DivideByZero);
    EXPECT_EQ(TwoThirdsPower(0.0), 0.0);
    EXPECT_THROW(RadiusPowers(-0.5), ArithmeticFault);
    EXPECT_THROW(TwoThirdsPower(std::nan("")), ArithmeticFault);
    EXPECT_THROW(RadiusPowers(std::numeric_limits<double>::infinity()), ArithmeticFault);
}

// Random inputs, log-uniform over the radii of the partial-flow angle and
// around them, and over the whole range the fast way takes and past it:
// every bit as pow's, with pow asked near midpoints.
TEST(CubeRootPowers, RandomInputsMatchPowBitForBit) {
    std::uint64_t state = 12345;
    const auto unit = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * 0x1p-53;
    };
    struct Range {
        double lo, hi;
        int count;
    };
    const Range ranges[] = {{1e-5, 100, 600000}, {0x1p-70, 0x1p70, 300000}, {0.5, 2, 100000}};
    long mismatches = 0;
    for (const Range& r : ranges)
        for (int i = 0; i < r.count; ++i) {
            const double x = r.lo * std::exp(unit() * std::log(r.hi / r.lo));
            const CubeRootPowers p = RadiusPowers(x);
            const double a = std::pow(x, 2.0 / 3.0), b = std::pow(x, -1.0 / 3.0);
            const bool same = std::bit_cast<std::uint64_t>(p.twoThirds) == std::bit_cast<std::uint64_t>(a) &&
                              std::bit_cast<std::uint64_t>(p.minusOneThird) == std::bit_cast<std::uint64_t>(b) &&
                              std::bit_cast<std::uint64_t>(TwoThirdsPower(x)) == std::bit_cast<std::uint64_t>(a);
            if (!same && ++mismatches <= 5) ADD_FAILURE() << std::hexfloat << "x = " << x;
        }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace talvo::engine
