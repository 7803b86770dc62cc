/*
 * Pins down how numbers are written as text in up to 7 or 15 significant digits, how printed items
 * line up in zones 14 columns wide, and how fixed-width text is cut and padded. Short tables state
 * the expected texts. Two larger tests then compare WriteGeneralForm with std::to_chars on edge
 * values and random ones, since a shortcut for common values can go wrong on a neighbouring double
 * that no table lists.
 */
#include "common/print_form.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace talvo::common {
namespace {

struct Case {
    double value;
    Precision precision;
    const char* text;
};

// Short names for the tables below. Their texts show up to 7 significant digits for Single and up
// to 15 for Double.
constexpr auto S = Precision::Single;
constexpr auto D = Precision::Double;

// E notation starts where the digits run out or the value falls below 0.0001: 1234567 is written
// whole in single precision, while 12345678 needs eight digits and becomes 1.234568E+07. Negative
// zero prints like zero, with the blank.
TEST(StrForm, SignPositionShortestFormNoLeadingZero) {
    const Case cases[] = {
        {12, S, " 12"},           {0, S, " 0"},               {-0.0, S, " 0"},
        {0.57, S, " .57"},        {-0.5, S, "-.5"},           {-2.5, S, "-2.5"},
        {0.3, S, " .3"},          // the single nearest 0.3 prints as .3
        {45, S, " 45"},           {1234567, S, " 1234567"},   {12345678, S, " 1.234568E+07"},
        {0.0001, S, " .0001"},    {0.000015, S, " 1.5E-05"},  {-0.00001, S, "-1E-05"},
        {123.456789, S, " 123.4568"},
        {123.456789, D, " 123.456789"},
        {123456789012345, D, " 123456789012345"},
        {1e15, D, " 1E+15"},      {0.1 + 0.2, D, " .3"},      {1e100, D, " 1E+100"},
    };
    for (const Case& c : cases) EXPECT_EQ(StrForm(c.value, c.precision), c.text) << c.value;
}

// Differs from StrForm in having no blank for a plus sign and in keeping the 0 before the point;
// the switch to E notation still applies, as 1E-05 shows.
TEST(PlainForm, NoBlankAndLeadingZero) {
    const Case cases[] = {
        {15, D, "15"}, {0.25, D, "0.25"}, {-0.5, D, "-0.5"}, {12.5, S, "12.5"},
        {0.3, S, "0.3"}, {-0.0, D, "0"}, {1e-5, D, "1E-05"},
    };
    for (const Case& c : cases) EXPECT_EQ(PlainForm(c.value, c.precision), c.text) << c.value;
}

TEST(PrintNumberText, StrFormAndATrailingBlank) {
    EXPECT_EQ(PrintNumberText(0), " 0 ");
    EXPECT_EQ(PrintNumberText(10), " 10 ");
    EXPECT_EQ(PrintNumberText(12.5), " 12.5 ");
    EXPECT_EQ(PrintNumberText(0.5), " .5 ");
    EXPECT_EQ(PrintNumberText(-3), "-3 ");
    EXPECT_EQ(PrintNumberText(0.75), " .75 ");
}

// Columns count from 0 here, and the next zone starts at the first multiple of 14 strictly beyond
// the current column.
TEST(PrintZones, ItemsMoveToTheZoneAfterTheCurrentOne) {
    EXPECT_EQ(NextPrintZone(0), 14u);
    EXPECT_EQ(NextPrintZone(5), 14u);
    EXPECT_EQ(NextPrintZone(13), 14u);
    EXPECT_EQ(NextPrintZone(14), 28u);   // a full zone: the next item skips to the one after
    EXPECT_EQ(NextPrintZone(15), 28u);

    // An empty zone first, then a text.
    EXPECT_EQ(PrintLine().Zone().Text("---").str(), std::string(14, ' ') + "---");

    // Numbers each in their own zone start at columns 1, 15, 29 (from 1).
    PrintLine row;
    row.Number(300).Zone().Number(1.5).Zone().Number(-12.25);
    // " 300 " and " 1.5 " are five characters each, so nine blanks after each bring the line to
    // columns 14 and 28.
    EXPECT_EQ(row.str(), " 300 " + std::string(9, ' ') + " 1.5 " + std::string(9, ' ') + "-12.25 ");

    // A 15-character label runs into the second zone: the next item starts at column 29.
    PrintLine dep;
    dep.Text("    DEP        ").Zone().Number(2);
    // find counts from 0, so 28 is column 29. The match starts at the sign blank of the number.
    EXPECT_EQ(dep.str().find(" 2 "), 28u);
}

TEST(FixedText, AssignmentCutsAndPads) {
    EXPECT_EQ(FitFixed("MH1", 8), "MH1     ");
    EXPECT_EQ(FitFixed("ABCDEFGHIJ", 8), "ABCDEFGH");
    EXPECT_EQ(FitFixed("", 3), "   ");
    EXPECT_EQ(FitFixed("Vmax1", 15), "Vmax1" + std::string(10, ' '));
    // A fresh fixed text holds NUL characters, not the blanks that FitFixed pads with, so the two
    // differ even at equal length.
    EXPECT_EQ(FreshFixed(4), std::string(4, '\0'));
}

// The integer path must write exactly what printf's %G writes (to_chars is
// its exact equal) for every value: plotted coordinates, decimals, values at
// the edges of E notation and of rounding, random bit patterns.
std::string Reference(double value, int digits) {
    // std::to_chars would write negative zero as "-0", while the form under test has no sign on
    // zero.
    if (value == 0.0) return "0";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    std::string s(buf, r.ptr);
    // std::to_chars writes a small e for the exponent, where %G has a capital.
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

std::string Written(double value, int digits) {
    char buf[48];
    return std::string(buf, WriteGeneralForm(buf, value, digits));
}

TEST(GeneralForm, FastPathMatchesPrintfOnManyValues) {
    // Many of these lie on either side of a change of form. With 15 digits, 999999999999999.4
    // rounds to 999999999999999, but 999999999999999.5 rounds up to a sixteenth digit and must
    // read 1E+15.
    std::vector<double> values = {1e-4, 9.99999999999999e-5, 0.000099999995, 0.0001000000000000001, 1e15, 999999999999999.4,
                                  999999999999999.5, 9999999.5, 9999999.4, 0.5, 0.25, 123456.7890123456, 1e16, 1e17,
                                  0.1, 0.3, 2.675, 1.0000000000000002, 0.9999999999999999, 4503599627370495.5,
                                  8.5, 9.5, 99.95, 0.00015, 1234567.5, 12345675, 1e-5};
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> coord(-1e6, 1e6);
    std::uniform_int_distribution<int> places(0, 9);
    for (int i = 0; i < 200000; ++i) {
        const double c = coord(rng);
        values.push_back(c);
        values.push_back(std::round(c * std::pow(10.0, places(rng))) / std::pow(10.0, places(rng)));
        values.push_back(10 * (std::round(c) / 100) + 800.0 * places(rng));
        std::uint64_t bits = rng();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
        // The shift leaves 53 bits, which a double holds exactly, so the cast does not round and
        // ldexp moves only the exponent.
        values.push_back(std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 80)));
    }
    // The powers run past both ends of plain notation, below 1e-4 and above 1e17, for each digit
    // count used. Factors just under 1 or 10 make the rounding carry into a new leading digit.
    for (int k = -6; k <= 18; ++k)
        for (double f : {1.0, 0.5, 0.95, 9.5, 9.9999999999999995, 9.999999, 9.9999995, 1.00000005})
            values.push_back(f * std::pow(10.0, k));
    for (double v : values)
        for (double s : {v, -v})
            for (int digits : {7, 15, 17}) {
                // Seven digits go with single precision, so the value is narrowed first, and both
                // writers then see the same single.
                const double x = digits == 7 ? static_cast<double>(static_cast<float>(s)) : s;
                // Random bit patterns can be infinite or NaN, which have no digits to compare.
                if (!std::isfinite(x)) continue;
                ASSERT_EQ(Written(x, digits), Reference(x, digits)) << x << " with " << digits << " digits";
            }
    // The appended print form is PrintNumberText's.
    for (double v : {0.0, -0.0, 0.5, -0.5, 12.0, -2.5, 1e20, -1.5e-7, 123.456})
        EXPECT_EQ([&] { std::string s = "x"; AppendPrintNumber(s, v); return s; }(),
                  "x" + PrintNumberText(v, Precision::Double)) << v;
}

// Whole values and decimals of up to three places take their own path for
// every digit count; their neighbouring doubles must not.
TEST(GeneralForm, ShortDecimalsMatchPrintfForEveryDigitCount) {
    std::vector<double> values = {0.001, 0.005, 0.0095, 0.01, 0.1, 0.125, 0.999, 1.001, 9.999, 99.95, 999.5, 12345.678,
                                  1e4, 1e12 - 0.001, 999999999999.999, 1e12, 1e15 - 1, 1e15, 1e16 + 2, 1e17 - 16,
                                  9007199254740993.0, 123456789012.345};
    std::mt19937_64 rng(5);
    for (int i = 0; i < 5000; ++i) {
        const auto m = static_cast<double>(rng() % 100000000);
        // Dividing by 1 to 1000 gives whole values and up to three decimals. The last scale,
        // anywhere from 0.001 to 1000000, mostly gives quotients with no short decimal form.
        for (const double scale : {1.0, 10.0, 100.0, 1000.0, 1e-3 * static_cast<double>(1 + rng() % 1000000000)})
            values.push_back(m / scale);
        // The shift varies from 11 to 50 bits, so these decimals of three places range from small
        // values up to about 9e12.
        values.push_back(static_cast<double>(rng() >> (11 + rng() % 40)) / 1000);
    }
    for (const double v : values)
        for (const double n : {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)})
            for (const double x : {n, -n, static_cast<double>(static_cast<float>(n))})
                for (int digits = 1; digits <= 17; ++digits) {
                    // The random numerators can be 0, and narrowing a tiny neighbour such as
                    // 5e-324 to float gives 0 as well.
                    if (x == 0) continue;
                    ASSERT_EQ(Written(x, digits), Reference(x, digits)) << x << " with " << digits << " digits";
                }
}

}  // namespace
}  // namespace talvo::common
