/*
 * Holds number and station texts, palette colours and plan geometry to tables of expected results.
 * Fixed-decimal output is also compared with a second, slower writer built on snprintf, over fixed
 * edge values and a large random set. Both writers share RoundHalfEven and PowerOfTen, so that
 * comparison tests how digits, sign and point are laid out, while the tables pin the rounding
 * itself. A value whose scaled, rounded form leaves 32 bits is expected to throw, not to print.
 */
#include "common/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/rounding.h"

namespace talvo::common {
namespace {

// A text starts with a minus sign or a blank in its place, so both signs line up. The sign follows
// the rounded value: -0.001 at two decimals rounds to zero and gets the blank.
TEST(FormatNumber, FixedDecimalsWithSignPosition) {
    struct Case { double value; int decimals; const char* text; };
    const Case cases[] = {
        {12.345, 2, " 12.34"},     // 1234.5 is a tie: to the even 1234
        {2.5, 0, " 2"},
        {3.5, 0, " 4"},
        {5, 2, " 5.00"},
        {0, 3, " 0.000"},
        {0.05, 2, " 0.05"},
        {1.5, 3, " 1.500"},
        {-7.126, 2, "-7.13"},
        {-0.25, 2, "-0.25"},
        {-0.001, 2, " 0.00"},      // rounds to zero: no sign
        {-2.5, 0, "-2"},
        {123.456, 2, " 123.46"},
        {-12.05, 1, "-12.0"},      // -120.5 is a tie: to -120
        {2147483.647, 3, " 2147483.647"},
        {-2147483648, 0, "-2147483648"},
        {7, -1, " 7"},             // a negative count counts as 0
    };
    for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.value, c.decimals), c.text) << c.value << ", " << c.decimals;
}

// The fixed form written through printf from the rounded integer: the
// sign place, then |n| with at least d + 1 digits and the point before the
// last d of them. Nothing when the rounded value leaves 32 bits.
std::optional<std::string> PrintfFixed(double value, int d) {
    const double r = RoundHalfEven(value * PowerOfTen(d));
    // NaN fails both comparisons, so the negated test turns it away along with values out of
    // range, before the cast to an integer.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return std::nullopt;
    // The cast also drops the sign of a negative zero, so -0.001 at two decimals takes the blank
    // below.
    const auto n = static_cast<long long>(r);
    char digits[32];
    // Padding to d + 1 digits leaves at least one digit before the point: 0.05 at two decimals is
    // n = 5, padded to 005, and becomes 0.05 once the point is in.
    std::snprintf(digits, sizeof digits, "%0*lld", d + 1, std::llabs(n));
    std::string s(digits);
    if (d > 0) s.insert(s.size() - static_cast<std::size_t>(d), ".");
    return (n < 0 ? "-" : " ") + s;
}

TEST(FormatNumber, AgreesWithPrintfOnManyValues) {
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 0.005, -0.005, 0.015, 0.125, -0.125, 1e-300, -1e-300,
                                  5e-324, 2147483647.0, -2147483648.0, 2147483.6474, -2147483.6484, 99.995, 9.95,
                                  999999.995, 0.045, 1234.5, 1235.5, -1234.5, 0.09999999999999999};
    // A fixed seed makes the engine give the same sequence on each run, so a failing value turns
    // up again.
    std::mt19937_64 rng(16);
    std::uniform_real_distribution<double> plotted(-3000, 3000);
    for (int i = 0; i < 100000; ++i) {
        const double w = plotted(rng);
        values.push_back(w);
        const double hundredths = std::round(w * 100) / 100;   // the commonest plotted values
        values.push_back(hundredths);
        values.push_back(hundredths + 0.005);                 // near ties
        values.push_back(std::nextafter(hundredths + 0.005, 0.0));
        // A 32-bit integer divided by a power of two up to 2^39 is exact in a double, so this
        // yields true binary fractions, some of them exact ties.
        values.push_back(std::ldexp(static_cast<double>(static_cast<std::int32_t>(rng())), -static_cast<int>(rng() % 40)));
        const std::uint64_t bits = rng();
        double any;
        // Random bits reach every exponent, and so also tiny and huge values, infinities and NaN.
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
    }
    int compared = 0, overflows = 0;
    for (const double v : values)
        for (int d = 0; d <= 9; ++d) {
            const std::optional<std::string> want = PrintfFixed(v, d);
            if (!want) {
                // A throw is slow: every 64th is checked.
                if (++overflows % 64 == 0) {
                    EXPECT_THROW(FormatNumber(v, d), OverflowError) << v << ", " << d;
                }
                continue;
            }
            ASSERT_EQ(FormatNumber(v, d), *want) << v << ", " << d;
            char buf[24];
            // WriteFixed fills the buffer while the arguments are evaluated, before the string
            // copies from it. The longest text here is 12 characters: sign, ten digits and point.
            ASSERT_EQ(std::string(buf, WriteFixed(buf, v, d)), *want) << v << ", " << d;
            ++compared;
        }
    // Six values a turn at ten counts of decimals make some six million pairs. These floors keep
    // the test from passing when the reference turns down nearly everything, or nearly nothing.
    EXPECT_GT(compared, 2000000);   // most values fit 32 bits at some count of decimals
    EXPECT_GT(overflows, 1000);
}

TEST(FormatNumber, OverflowsPast32Bits) {
    // The limit applies after scaling: 3000000 fits 32 bits, but at three decimals it becomes
    // 3000000000, which does not.
    EXPECT_THROW(FormatNumber(3000000, 3), OverflowError);
    EXPECT_THROW(FormatNumber(2147483648.0, 0), OverflowError);
    EXPECT_THROW(FormatNumber(std::nan(""), 2), OverflowError);
    EXPECT_THROW(FormatStation(1e12), OverflowError);
}

// The distance is rounded to whole metres, ties to even, then split at the hundreds, with the
// metres padded to two digits. The sign stands apart from the hundreds, so -56 keeps it as "-0+56"
// though its hundreds are 0.
TEST(FormatStation, HundredsPlusMetres) {
    struct Case { double distance; const char* text; };
    const Case cases[] = {
        {1234, " 12+34"}, {56, " 0+56"},   {0, " 0+00"},    {-56, "-0+56"},
        {1234.5, " 12+34"}, {1235.5, " 12+36"}, {-1234, "-12+34"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatStation(c.distance), c.text) << c.distance;
}

TEST(ConvertAciToRgb, StandardPaletteAsBgr) {
    struct Case { int aci; unsigned r, g, b; };
    const Case cases[] = {
        {1, 255, 0, 0},       {2, 255, 255, 0},     {3, 0, 255, 0},       {4, 0, 255, 255},
        {5, 0, 0, 255},       {6, 255, 0, 255},     {7, 255, 255, 255},   {8, 128, 128, 128},
        {9, 192, 192, 192},   {10, 255, 0, 0},      {11, 255, 127, 127},  {12, 204, 0, 0},
        {13, 204, 102, 102},  {16, 127, 0, 0},      {17, 127, 63, 63},    {18, 76, 0, 0},
        {19, 76, 38, 38},     {20, 255, 63, 0},     {21, 255, 159, 127},  {22, 204, 51, 0},
        {25, 153, 95, 76},    {43, 204, 178, 102},  {50, 255, 255, 0},    {60, 191, 255, 0},
        {90, 0, 255, 0},      {130, 0, 255, 255},   {150, 0, 127, 255},   {170, 0, 0, 255},
        {190, 127, 0, 255},   {210, 255, 0, 255},   {230, 255, 0, 127},   {249, 76, 38, 47},
        {250, 51, 51, 51},    {251, 91, 91, 91},    {252, 132, 132, 132}, {253, 173, 173, 173},
        {254, 214, 214, 214}, {255, 255, 255, 255},
    };
    // Red is the low byte and blue the third: aci 20, with 255, 63, 0, packs to 0x003FFF.
    for (const Case& c : cases)
        EXPECT_EQ(ConvertAciToRgb(c.aci), c.r | (c.g << 8) | (c.b << 16)) << "aci " << c.aci;

    EXPECT_EQ(ConvertAciToRgb(1), 0x0000FFu);
    EXPECT_EQ(ConvertAciToRgb(5), 0xFF0000u);
    // 256 and 257 give white, while the numbers tried outside 0 to 257, and 0 itself, give black.
    for (int aci : {256, 257}) EXPECT_EQ(ConvertAciToRgb(aci), 0xFFFFFFu);
    for (int aci : {0, -1, 258, 32767}) EXPECT_EQ(ConvertAciToRgb(aci), 0u);
}

// The half turn is 3.14159, in the radians and in the conversion to degrees. A slope of 1
// therefore gives 180 * 0.7853981634 / 3.14159 = 45.00004, and the tolerance of 5e-6 is tight
// enough to tell that from 45. Down and to the right the angle is negative, yet straight down is
// 270. A vertical line has tangent 0, and two equal points count as pointing straight up.
TEST(CalcSegmentAngle, QuadrantsWithFiveDigitPi) {
    struct Case { double x2, y2, degrees, radians, tangent; };
    const Case cases[] = {
        {1, 1, 45.00004, 0.7853981634, 1},       {-1, 1, 134.99996, 2.3561918366, -1},
        {-1, -1, 225.00004, 3.9269881634, 1},    {1, -1, -45.00004, -0.7853981634, -1},
        {-1, 0, 180, 3.14159, 0},                {1, 0, 0, 0, 0},
        {0, 1, 90, 1.570795, 0},                 {0, -1, 270, 4.712385, 0},
        {0, 0, 90, 1.570795, 0},
    };
    for (const Case& c : cases) {
        const SegmentAngle a = CalcSegmentAngle(0, 0, c.x2, c.y2);
        EXPECT_NEAR(a.degrees, c.degrees, 5e-6) << c.x2 << "," << c.y2;
        EXPECT_NEAR(a.radians, c.radians, 1e-9) << c.x2 << "," << c.y2;
        EXPECT_DOUBLE_EQ(a.tangent, c.tangent) << c.x2 << "," << c.y2;
    }
    // Exact where the rule gives a constant.
    EXPECT_EQ(CalcSegmentAngle(0, 0, -1, 0).degrees, 180.0);
    EXPECT_EQ(CalcSegmentAngle(5, 5, 5, 2).degrees, 270.0);

    // The overload with output arguments takes tangent, radians, degrees in that order. Starting
    // from 9 shows up an output left unwritten: the tangent expected is (14 - 10) / (12 - 10) = 2.
    double t = 9, r = 9, d = 9;
    CalcSegmentAngle(10, 10, 12, 14, t, r, d);
    EXPECT_DOUBLE_EQ(t, 2.0);
    EXPECT_NEAR(d, 180 * std::atan(2.0) / 3.14159, 1e-12);
}

TEST(CalcPlanDistance, IgnoresZ) {
    EXPECT_DOUBLE_EQ(CalcPlanDistance({0, 0, 5}, {3, 4, -7}), 5.0);
    EXPECT_DOUBLE_EQ(CalcPlanDistance({1, 1, 0}, {1, 1, 100}), 0.0);
}

}  // namespace
}  // namespace talvo::common
