#include "engine/angle_sines.h"

#include <gtest/gtest.h>

#include <math.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace talvo::engine {
namespace {

constexpr double kTwoPi = 6.283185307179586;

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Every function against the library, bit for bit; sincos is what std::sin
// and std::cos of one angle become.
void ExpectLibraryBits(double x) {
    double librarySin = 0, libraryCos = 0;
    ::sincos(x, &librarySin, &libraryCos);
    const SineCosine pair = SinCosOf(x);
    ASSERT_EQ(Bits(pair.sin), Bits(librarySin)) << std::hexfloat << "SinCosOf(" << x << ").sin";
    ASSERT_EQ(Bits(pair.cos), Bits(libraryCos)) << std::hexfloat << "SinCosOf(" << x << ").cos";
    ASSERT_EQ(Bits(SinOf(x)), Bits(std::sin(x))) << std::hexfloat << "SinOf(" << x << ")";
    ASSERT_EQ(Bits(CosOf(x)), Bits(std::cos(x))) << std::hexfloat << "CosOf(" << x << ")";
}

TEST(AngleSines, SpecialAnglesGiveTheLibrarysBits) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> angles = {
        0.0, -0.0, 0x1p-1074, 0x1p-1022, 1e-300, 0x1p-30, 0x1p-12, 0x1p-7, 0x1.0000000000001p-7,
        1.0 / 128, 1.0 / 64, 0.126, 0.855469, 2.426265,
        // Near the zeros of sin and cos, where the results are smallest.
        1.5707963267948966, std::nextafter(1.5707963267948966, 0.0), std::nextafter(1.5707963267948966, 2.0),
        3.141592653589793, std::nextafter(3.141592653589793, 0.0), std::nextafter(3.141592653589793, 4.0),
        4.71238898038469, 6.283185307179586, std::nextafter(6.283185307179586, 7.0), 3.14159,
        // The ends of the table and beyond.
        6.5, std::nextafter(6.5, 7.0), std::nextafter(6.5, 0.0), 8.0, 1e6, 1e22, 1e300,
        -1e-300, -0x1p-30, -1.0, -3.14159, -6.283185307179586, -8.0, -1e300, inf, -inf, nan, -nan};
    for (double x : angles) ExpectLibraryBits(x);
}

TEST(AngleSines, RandomAnglesGiveTheLibrarysBits) {
    std::mt19937_64 gen(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 400000; ++i) ExpectLibraryBits(kTwoPi - unit(gen) * kTwoPi);   // (0, 2pi]
    for (int i = 0; i < 100000; ++i) ExpectLibraryBits(std::exp2(-40 * unit(gen)));   // small
    for (int i = 0; i < 100000; ++i) {   // 2^-50..2^-3 from a multiple of pi/2, either side
        const double off = std::exp2(-3 - 47 * unit(gen)) * ((gen() & 1) ? 1 : -1);
        ExpectLibraryBits(static_cast<double>(1 + gen() % 4) * (kTwoPi / 4) + off);
    }
    for (int i = 0; i < 100000; ++i) ExpectLibraryBits(20 * unit(gen) - 10);   // both signs, past the table
}

// The quick values add each row's head to the other head times h to 2^-21
// with no two-sum after: both steps must be exact for every row and every
// such h (|h| <= 1/128). Long double holds both results exactly.
TEST(AngleSines, HeadsTakeTheOtherHeadTimesAStepExactly) {
    long inexact = 0;
    for (const angle_sines::AngleRow& row : angle_sines::kRows)
        for (int lane = 0; lane < 2; ++lane) {
            const double head = row.head[lane];
            const double other = lane == 0 ? row.head[1] : -row.head[0];
            for (int k = -(1 << 14); k <= (1 << 14); ++k) {
                const double step = k * 0x1p-21;
                const double product = other * step;
                const double sum = head + product;
                inexact += static_cast<long double>(product) != static_cast<long double>(other) * step ||
                           static_cast<long double>(sum) != static_cast<long double>(head) + product;
            }
        }
    EXPECT_EQ(inexact, 0);
}

// The bits above could all come from the library; the quick values must be
// right on their own, and must be the ones given for most angles.
TEST(AngleSines, QuickValuesAreTheLibrarysAndAnswerMostAngles) {
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    constexpr int kAngles = 300000;
    int pairs = 0, sines = 0, cosines = 0;
    for (int i = 0; i < kAngles; ++i) {
        const double x = kTwoPi - unit(gen) * kTwoPi;
        double librarySin = 0, libraryCos = 0;
        ::sincos(x, &librarySin, &libraryCos);
        const auto quick = angle_sines::RoundClear(angle_sines::SinCosUnrounded(x));
        if (quick.clear[0]) {
            ++sines;
            ASSERT_EQ(Bits(quick.value[0]), Bits(librarySin)) << std::hexfloat << x;
        }
        if (quick.clear[1]) {
            ++cosines;
            ASSERT_EQ(Bits(quick.value[1]), Bits(libraryCos)) << std::hexfloat << x;
        }
        if (quick.clear[0] && quick.clear[1]) ++pairs;
    }
    // The guard leaves about 1/30 of single values, 1/15 of pairs, to the library.
    EXPECT_GT(pairs, kAngles * 85 / 100);
    EXPECT_GT(sines, kAngles * 9 / 10);
    EXPECT_GT(cosines, kAngles * 9 / 10);
}

}  // namespace
}  // namespace talvo::engine
