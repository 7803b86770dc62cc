/*
 * Fixes the rounding rule that halves go to the even neighbour, the overflow errors of the
 * narrowing conversions built around it, and the ASCII text helpers. Rounding is tested twice: by
 * a table of plain cases, then byte for byte against a simple floor-based version over edge values
 * and random doubles. The byte comparison matters because == cannot tell 0.0 from -0.0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "common/rounding.h"
#include "common/text.h"

namespace talvo::common {
namespace {

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
    struct Case { double value, rounded; };
    const Case cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {-0.5, 0},
        {2.4999999, 2}, {2.5000001, 3}, {-7.6, -8}, {4503599627370495.5, 4503599627370496.0},
        {1e300, 1e300},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

// The floor-based rule written plainly; the rounding in use must give the
// same double, sign of zero included, for every value.
double FloorRounded(double v) {
    if (!std::isfinite(v)) return v;
    const double lower = std::floor(v);
    const double diff = v - lower;
    if (diff < 0.5) return lower;
    if (diff > 0.5) return lower + 1.0;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

TEST(RoundHalfEven, MatchesTheFloorRuleOnManyValues) {
    // 0.49999999999999994 is the largest double below one half; adding 0.5 and taking the floor
    // would wrongly give 1. From 4503599627370496, which is 2^52, doubles have no fraction left
    // and must come back unchanged.
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 0.3, -0.3, 0.7, -0.7, 1.5, -1.5, 2.5, -2.5,
                                  4503599627370495.5, -4503599627370495.5, 4503599627370496.0, -4503599627370497.0,
                                  9007199254740993.0, 1e300, -1e300, 5e-324, -5e-324, 0.49999999999999994,
                                  -0.49999999999999994, std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(), 9.2233720368547758e18, -9.2233720368547758e18};
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> wide(-1e7, 1e7);
    for (int i = 0; i < 200000; ++i) {
        const double w = wide(rng);
        values.push_back(w);
        values.push_back(std::round(w) + 0.5);   // ties, odd and even
        values.push_back(std::nextafter(std::round(w) + 0.5, 0.0));
        values.push_back(std::ldexp(static_cast<double>(static_cast<std::int64_t>(rng())), -static_cast<int>(rng() % 70)));
        std::uint64_t bits = rng();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
    }
    for (const double v : values) {
        const double got = RoundHalfEven(v), want = FloorRounded(v);
        // Random patterns include NaNs, and their bytes are compared too, so RoundHalfEven has to
        // return a NaN with its bits unchanged.
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << v << " gave " << got << ", not " << want;
    }
    const double nan = RoundHalfEven(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(nan));
}

TEST(RoundHalfEven, IntegerFieldsOverflowWithATypedError) {
    EXPECT_EQ(RoundToInt16(32767.4), 32767);
    EXPECT_EQ(RoundToInt16(-32768.5), -32768);   // the tie goes to the even -32768
    EXPECT_EQ(RoundToInt16(12.5), 12);
    EXPECT_THROW(RoundToInt16(32767.5), OverflowError);
    EXPECT_THROW(RoundToInt16(-32769), OverflowError);
    EXPECT_EQ(RoundToInt32(-2147483648.4), std::numeric_limits<std::int32_t>::min());
    EXPECT_THROW(RoundToInt32(2147483647.5), OverflowError);
    EXPECT_THROW(RoundToInt32(std::numeric_limits<double>::quiet_NaN()), OverflowError);
    EXPECT_THROW(RoundToInt16(std::numeric_limits<double>::infinity()), OverflowError);
}

TEST(RoundHalfEven, DecimalsAndSinglePrecision) {
    EXPECT_DOUBLE_EQ(RoundToDecimals(12.345, 2), 12.34);   // 1234.5 after scaling: tie
    // Scaling gives 12.5, a tie that goes down to 12, hence 0.012 and not 0.013.
    EXPECT_DOUBLE_EQ(RoundToDecimals(0.0125, 3), 0.012);
    EXPECT_DOUBLE_EQ(RoundToDecimals(7.77, 0), 8);
    EXPECT_EQ(ToSingle(0.1), 0.1f);
    // The largest float is about 3.4e38, so 1e39 has no finite single value.
    EXPECT_THROW(ToSingle(1e39), OverflowError);
    EXPECT_EQ(ToSingle(1e-50), 0.0f);   // underflow is not an error
    EXPECT_EQ(kPi, 3.14159);
}

TEST(Text, CaseInsensitiveNamesAndBlankTrimming) {
    EXPECT_TRUE(SameName("Endblock", "ENDBLOCK"));
    EXPECT_TRUE(SameName("title", "Title"));
    EXPECT_FALSE(SameName("SEWER", "SEWER "));
    EXPECT_FALSE(SameName("\xe4", "\xc4"));   // ASCII letters only
    EXPECT_EQ(ToUpper("Mh Name 1"), "MH NAME 1");
    EXPECT_EQ(ToLower("IN-OUT"), "in-out");
    EXPECT_EQ(FindNoCase("abcNdef", "n"), 3u);
    // A search text longer than the text searched is simply not found.
    EXPECT_EQ(FindNoCase("ab", "abc"), std::string_view::npos);
    EXPECT_TRUE(ContainsNoCase("s e", "E"));
    EXPECT_TRUE(StartsWithNoCase("r1.5", "R"));
    EXPECT_EQ(TrimRight("MH1     "), "MH1");
    EXPECT_EQ(TrimLeft("   7"), "7");
    EXPECT_EQ(Trim("  a b  "), "a b");
    EXPECT_EQ(Trim("\tx\t"), "\tx\t");   // only blanks are trimmed
    EXPECT_EQ(TrimBlanksAndTabs(" \t x y\t "), "x y");   // padding in files
    // The length is given because a view made from the bare literal would end at the first NUL.
    // Trimming stops at NULs, so all four characters stay.
    EXPECT_EQ(TrimRight(std::string_view("ab\0\0", 4)), std::string_view("ab\0\0", 4));
}

}  // namespace
}  // namespace talvo::common
