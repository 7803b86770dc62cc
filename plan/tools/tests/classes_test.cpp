// The rules that give colours, labels and texts, against the worked examples.

#include <cmath>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "plan/tools/classes.h"

namespace talvo::plan {
namespace {

// Both scales put a value equal to a bound into the class above it, so velocity 0.29 gives 1 and
// 0.3 gives 2. Values below the first bound, negative ones included, stay in class 1, and the last
// class has no upper end.
TEST(VelocityAndDepthClasses, BoundsBelongToTheUpperClass) {
    struct Case { float v; int colour; };
    for (const Case c : {Case{0, 1}, {0.29f, 1}, {0.3f, 2}, {0.59f, 2}, {0.6f, 3}, {1, 4}, {1.49f, 4}, {1.5f, 5},
                         {2, 6}, {2.99f, 6}, {3, 7}, {12, 7}, {-1, 1}})
        EXPECT_EQ(VelocityColour(c.v), c.colour) << c.v;
    // NaN fails every ordered comparison. A chain that asks whether v has reached a bound
    // therefore ends in class 1, while one that asks whether v is below a bound would fall through
    // to 7.
    EXPECT_EQ(VelocityColour(std::nanf("")), 1);
    for (const Case c : {Case{-0.5f, 1}, {1.99f, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {6.99f, 6}, {7, 7}, {30, 7}})
        EXPECT_EQ(DepthColour(c.v), c.colour) << c.v;
}

// The bounds close the other way here: 105 over base 100 still gives 151, and 105.01 gives 6. Each
// band is 5 wide, a level at or below the base gives 21, and one more than 30 above it gives 1.
TEST(InvertBands, EachBandClosedAbove) {
    struct Case { double x, b; int colour; };
    for (const Case c : {Case{100, 100, 21}, {99, 100, 21}, {100.5, 100, 151}, {105, 100, 151}, {105.01, 100, 6},
                         {110, 100, 6}, {115, 100, 5}, {120, 100, 4}, {125, 100, 3}, {130, 100, 2}, {130.001, 100, 1},
                         {7.5, 7, 151}, {7, 7, 21}})
        EXPECT_EQ(InvertBandColour(c.x, c.b), c.colour) << c.x << " over " << c.b;
}

// The divisors are tried from 9 downwards: 12 is not divisible by 9, 8 or 7, so it takes 6.
// Divisors 8 and 9 show as 141 and 151. Zone 0 is divisible by 9 and so gives 151.
TEST(ZoneColours, LargestDivisorUpToNine) {
    struct Case { long long z; int colour; };
    for (const Case c : {Case{0, 151}, {12, 6}, {16, 141}, {18, 151}, {35, 7}, {11, 1}, {7, 7}, {8, 141}, {9, 151},
                         {10, 5}, {2, 2}, {4, 4}, {-12, 6}})
        EXPECT_EQ(ZoneColour(c.z), c.colour) << c.z;
}

// The arguments are whether as-built data exist, the as-built diameter and the design diameter. An
// as-built 0 counts as no data, even against a design of 0, and a negative one is not treated as
// smaller: -5 against 0 gives 1.
TEST(AsBuiltComparison, FirstRuleThatHolds) {
    EXPECT_EQ(AsBuiltDiaColour(false, 300, 300), 6);
    EXPECT_EQ(AsBuiltDiaColour(true, 400, 300), 21);
    EXPECT_EQ(AsBuiltDiaColour(true, 250, 300), 151);
    EXPECT_EQ(AsBuiltDiaColour(true, 0, 300), 6);
    EXPECT_EQ(AsBuiltDiaColour(true, 0, 0), 6);
    EXPECT_EQ(AsBuiltDiaColour(true, 300, 300), 1);
    EXPECT_EQ(AsBuiltDiaColour(true, -5, 0), 1);
}

// The letters have no zero digit, so 25 is "Z", 26 is "AA" and 702 follows "ZZ" with "AAA".
// Negative indexes start at -1 with "-A", which makes -27 the mirror of 26.
TEST(GridLabels, ColumnsAndRows) {
    struct Case { long long k; const char* label; };
    for (const Case c : {Case{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {51, "AZ"}, {52, "BA"}, {675, "YZ"},
                         {676, "ZA"}, {701, "ZZ"}, {702, "AAA"}, {-1, "-A"}, {-27, "-AA"}})
        EXPECT_EQ(ColumnLabel(c.k), c.label) << c.k;
    // No label repeats over a wide range, negative indexes included.
    std::set<std::string> seen;
    for (long long k = -2000; k <= 20000; ++k) EXPECT_TRUE(seen.insert(ColumnLabel(k)).second) << k;

    // With few rows the prefix is the character 64 + row, so row 27 gives "[" (91) rather than a
    // second letter. With 26 rows or more, numbers are used from the start.
    EXPECT_EQ(SheetRowPrefix(1, 3), "*A");
    EXPECT_EQ(SheetRowPrefix(2, 3), "*B");
    EXPECT_EQ(SheetRowPrefix(27, 3), "*[");
    EXPECT_EQ(SheetRowPrefix(3, 26), "*3-");
    EXPECT_EQ(SheetRowPrefix(1, 30), "*1-");
    EXPECT_EQ(SheetRowPrefix(63, 3), "*63-");   // past "~" the rows are numbered
}

// The zeros cut are those after the point only: 20.001 becomes "20", not "2". 0.125 is an exact
// tie in binary and goes to the even digit, 0.12, while the double nearest 0.135 lies slightly
// above it and gives 0.14.
TEST(LengthTexts, HundredthsWithoutTrailingZeros) {
    struct Case { double l; const char* text; };
    for (const Case c : {Case{7.456, "7.46"}, {12.3, "12.3"}, {20.001, "20"}, {10.004, "10"}, {5.996, "6"}, {0, "0"},
                         {0.125, "0.12"}, {0.135, "0.14"}})
        EXPECT_EQ(LengthText(c.l), c.text) << c.l;
}

// The first character is taken off whether or not it is a sign, which is why "20" leaves "0" and
// no rule. A blank after the sign stays in the rest but does not disturb the limit.
TEST(LengthRules, ValueBoxText) {
    struct Case { const char* text; char rule; double limit; const char* rest; };
    for (const Case c : {Case{">20", '>', 20, "20"}, {"<7.5", '<', 7.5, "7.5"}, {">", '>', 0, ""}, {">abc", '>', 0, "abc"},
                         {"> 12", '>', 12, " 12"}, {"20", 0, 0, "0"}, {"", 0, 0, ""}}) {
        const LengthRule r = ReadLengthRule(c.text);
        EXPECT_EQ(r.rule, c.rule) << c.text;
        EXPECT_DOUBLE_EQ(r.limit, c.limit) << c.text;
        EXPECT_EQ(r.rest, c.rest) << c.text;
    }
    // Both rules include the limit itself, so a length of 20 is marked by ">20" and by "<20"
    // alike. Without a sign no length is marked.
    const LengthRule longer = ReadLengthRule(">20"), shorter = ReadLengthRule("<20"), none = ReadLengthRule("20");
    EXPECT_TRUE(LengthMarked(longer, 20));
    EXPECT_TRUE(LengthMarked(shorter, 20));
    EXPECT_FALSE(LengthMarked(longer, 19.99));
    EXPECT_FALSE(LengthMarked(shorter, 20.01));
    EXPECT_FALSE(LengthMarked(none, 100));
}

TEST(LeadingNumbers, BaseLevelText) {
    EXPECT_DOUBLE_EQ(LeadingDecimal("  123.5m"), 123.5);
    EXPECT_DOUBLE_EQ(LeadingDecimal("abc"), 0);
    EXPECT_DOUBLE_EQ(LeadingDecimal("-4"), -4);
    EXPECT_DOUBLE_EQ(LeadingDecimal(""), 0);
    EXPECT_EQ(GeneralNumber(7.5, false), "7.5");
    EXPECT_EQ(GeneralNumber(12, false), "12");
    // The flag asks for single-precision digits. 123.45f widened to double is about 123.449997,
    // which would otherwise show its conversion error.
    EXPECT_EQ(GeneralNumber(123.45f, true), "123.45");
}

}  // namespace
}  // namespace talvo::plan
