// XDataView reads a group straight from the tags; every item must read as
// ReadXData's lists give it, whatever the drawing wrote.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cad/xdata.h"

namespace talvo::cad {
namespace {

// A record over (code, text) pairs; the pairs must outlive it.
Record RecordOf(const std::vector<std::pair<int, std::string>>& tags) {
    Record r;
    for (const auto& [code, text] : tags) r.tags.emplace_back(code, text);
    return r;
}

// Same double, sign of zero included; nullopt only against nullopt.
bool SameNumber(std::optional<double> a, std::optional<double> b) {
    if (!a || !b) return !a && !b;
    return std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b);
}

void ExpectSameAsList(const Record& r, std::string_view app) {
    const XDataList list = ReadXData(r, app);
    const XDataView view(r, app);
    ASSERT_EQ(view.Size(), list.Size());
    for (std::size_t k = 0; k < list.Size(); ++k) {
        const XValue& v = list.values[k];
        SCOPED_TRACE("item " + std::to_string(k) + " '" + v.ToText() + "'");
        EXPECT_EQ(view.Code(k), list.codes[k]);
        EXPECT_EQ(view.Value(k), v);
        EXPECT_EQ(view.IsText(k), v.IsText());
        EXPECT_EQ(view.IsPoint(k), v.IsPoint());
        EXPECT_TRUE(SameNumber(view.Number(k), v.ToNumber()));
        if (v.IsText()) {
            EXPECT_EQ(view.Text(k), v.AsText());
        }
    }
}

TEST(XDataView, ReadsEveryKindOfItemAsTheLists) {
    const std::vector<std::pair<int, std::string>> tags = {
        {0, "LINE"},    {8, "sewer"},  {10, "1"},      {1001, "Other"}, {1040, "5"},
        {1001, " talvo "},                     // blanks around the name
        {1000, "MH1"},  {1000, " 12.5 "},      // a number in a text item
        {1000, "1e3"},  {1000, ""},            // an empty text
        {1040, ""},                            // a real written without a value
        {1040, "abc"},  {1040, "0.6000000238418579"}, {1040, "-0.0"}, {1040, "+2.5"},
        {1040, " 7.25"}, {1040, "1.5E-3"},    {1040, "12."},          {1040, ".5"},
        {1040, "12345678901234567"},           // too long for one exact division
        {1070, ""},     {1070, "-7"},          {1070, "70000"},        {1071, "99999999999"},
        {1010, "1.5"},  {1020, "-2"},          {1030, "3"},            // a whole point
        {1011, "4"},    {1021, "5"},           // a point without its z
        {1012, "6"},                           // a point with its x only
        {1005, "2F"},   {1004, "0A1B"},        {1002, "{"},            {1041, "12"},
        {1042, "1e400"},                       // out of range: reads 0
        {1001, "DOR"},  {1070, "3"}};
    const Record r = RecordOf(tags);
    ExpectSameAsList(r, "TALVO");
    ExpectSameAsList(r, "dor");

    const XDataView view(r, "talvo");
    EXPECT_EQ(view.Text(0), "talvo");
    EXPECT_EQ(view.Text(2), " 12.5 ");   // texts as stored, no conversion
    EXPECT_EQ(view.Text(7), "0.6000000238418579");
    EXPECT_THROW(view.Code(view.Size()), std::out_of_range);
}

// The plain decimals a group is full of take a shortcut past from_chars;
// it must round exactly as ReadXData does.
TEST(XDataView, NumbersMatchTheListsBitForBit) {
    std::mt19937_64 random(20261214);
    std::vector<std::pair<int, std::string>> tags = {{0, "LINE"}, {1001, "talvo"}};
    char buffer[64];
    for (int i = 0; i < 3000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 17);
        const int decimals = static_cast<int>(random() % (digits + 1));
        std::string text = random() % 4 == 0 ? "-" : "";
        for (int d = 0; d < digits; ++d) {
            if (d == digits - decimals && decimals > 0) text += d == 0 ? "0." : ".";
            text += static_cast<char>('0' + random() % 10);
        }
        tags.emplace_back(1040, text);
        // Exponents and long mantissas go the long way.
        const double real = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 200) - 150);
        std::snprintf(buffer, sizeof buffer, "%.*g", 1 + static_cast<int>(random() % 17), real);
        tags.emplace_back(1040, buffer);
    }
    ExpectSameAsList(RecordOf(tags), "talvo");
}

TEST(XDataView, FindsSeveralGroupsInOnePass) {
    const std::vector<std::pair<int, std::string>> tags = {
        {0, "LINE"},     {1001, "DOR"},   {1070, "1"},    {1001, "talvo"}, {1000, "A"},
        {1001, "TALVO"}, {1000, "second"}, {1001, "PKG"}};
    const Record r = RecordOf(tags);
    const std::string_view apps[] = {"talvo", "PACKAGE", "pkg", "dor"};
    XDataView views[4];
    FindXData(r, apps, views);
    EXPECT_EQ(views[0].Text(1), "A");   // the first group of a name counts
    EXPECT_TRUE(views[1].Empty());
    EXPECT_EQ(views[2].Size(), 1u);    // a group of the name alone
    EXPECT_EQ(views[3].Number(1), 1.0);
    for (std::size_t a = 0; a < 4; ++a) EXPECT_EQ(views[a].Size(), ReadXData(r, apps[a]).Size()) << apps[a];
}

}  // namespace
}  // namespace talvo::cad
