#include "common/print_form.h"

#include <gtest/gtest.h>

namespace talvo::common {
namespace {

struct Case {
    double value;
    Precision precision;
    const char* text;
};

constexpr auto S = Precision::Single;
constexpr auto D = Precision::Double;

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
    EXPECT_EQ(row.str(), " 300 " + std::string(9, ' ') + " 1.5 " + std::string(9, ' ') + "-12.25 ");

    // A 15-character label runs into the second zone: the next item starts at column 29.
    PrintLine dep;
    dep.Text("    DEP        ").Zone().Number(2);
    EXPECT_EQ(dep.str().find(" 2 "), 28u);
}

TEST(FixedText, AssignmentCutsAndPads) {
    EXPECT_EQ(FitFixed("MH1", 8), "MH1     ");
    EXPECT_EQ(FitFixed("ABCDEFGHIJ", 8), "ABCDEFGH");
    EXPECT_EQ(FitFixed("", 3), "   ");
    EXPECT_EQ(FitFixed("Vmax1", 15), "Vmax1" + std::string(10, ' '));
    EXPECT_EQ(FreshFixed(4), std::string(4, '\0'));
}

}  // namespace
}  // namespace talvo::common
