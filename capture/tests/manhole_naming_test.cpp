#include "capture/manhole_naming.h"

#include <set>

#include <gtest/gtest.h>

#include "capture/lateral_marking.h"
#include "capture/tests/naming_fixture.h"

namespace talvo::capture {
namespace {

using testing::TablesFrom;
using testing::TeeLines;

struct Outcome {
    std::vector<ManholeNames> names;
    std::vector<std::string> messages;
};

// Mhname on the tee after Set-lateral named it (scheme 0): lines 1..3 "01",
// 4 "0101", 5 and 6 "0102". The block stands at the outlet or on line 1.
Outcome NameTee(int option, std::optional<std::string> value) {
    NamingTables t = TablesFrom(TeeLines());
    NumberLaterals(t);
    std::vector<std::string> lateral = {"", "01", "01", "01", "0101", "0102", "0102"};
    Outcome o;
    o.names.assign(7, ManholeNames{"old", "old"});
    std::vector<ManholeBlock> blocks;
    if (option <= 13) blocks.push_back({value, {1}});
    o.messages = NameManholes(t, option, blocks, lateral, o.names);
    return o;
}

TEST(ManholeNaming, EverySchemeNamesTheTee) {
    struct Case {
        int option;
        std::optional<std::string> value;
        std::vector<std::string> up;    // item 1 of lines 1..6
        std::vector<std::string> down;  // item 2 of lines 1..6
        std::vector<std::string> messages;
    };
    const std::vector<std::string> old(6, "old");
    const Case cases[] = {
        // The numbers run on without gaps: a side branch's end line takes the
        // last name given as its downstream name (the connection later gives
        // it the junction's), its upstream manholes the numbers that follow.
        {10, "1000", {"1001", "1002", "1003", "1004", "1005", "1006"},
         {"1000", "1001", "1002", "1003", "1004", "1005"}, {}},
        {11, "01", {"2", "3", "4", "5", "6", "7"}, {"1", "2", "3", "4", "5", "6"}, {}},
        {12, "End", {"Mh101", "Mh102", "Mh103", "Mh104", "Mh105", "Mh106"},
         {"Mh100", "Mh101", "Mh102", "Mh103", "Mh104", "Mh105"}, {}},
        {13, " A ", {"A101", "A102", "A103", "A104", "A105", "A106"},
         {"A100", "A101", "A102", "A103", "A104", "A105"}, {}},
        {14, std::nullopt, {"01-1", "01-2", "01-3", "010-1", "010-2", "010-3"}, old, {"", "01"}},
        {15, std::nullopt, {"01-1", "01-2", "01-3", "0101-1", "0102-1", "0102-2"}, old, {"", "01", "0101"}},
        {16, std::nullopt, {"01-1", "01-2", "01-3", "0101-1", "0102-1", "0102-2"}, old, {"", "01", "0101"}},
    };
    for (const Case& c : cases) {
        Outcome o = NameTee(c.option, c.value);
        std::vector<std::string> up, down;
        for (int i = 1; i <= 6; ++i) {
            up.push_back(o.names[i].up);
            down.push_back(o.names[i].down);
        }
        EXPECT_EQ(up, c.up) << "scheme " << c.option;
        EXPECT_EQ(down, c.down) << "scheme " << c.option;
        EXPECT_EQ(o.messages, c.messages) << "scheme " << c.option;
    }
}

TEST(ManholeNaming, BlocksWithoutANumberCountOnByHundreds) {
    // Two separate straight networks, each with its own outlet block.
    std::vector<MatchLine> lines = {{}, {10, 0, 0, 0, "0"}, {20, 0, 10, 0, "0"},
                                    {10, 50, 0, 50, "0"}};
    NamingTables t = TablesFrom(lines);
    NumberLaterals(t);
    std::vector<ManholeNames> names(4);
    NameManholes(t, 10, {{std::nullopt, {1}}, {"text", {3}}}, {}, names);
    EXPECT_EQ(names[1].down, "100");
    EXPECT_EQ(names[2].up, "102");
    EXPECT_EQ(names[3].down, "202");  // 100 above where the first ended
    EXPECT_EQ(names[3].up, "203");

    // A prefix block followed by one without the attribute keeps the prefix.
    std::vector<ManholeNames> prefixed(4);
    NameManholes(t, 12, {{"P", {1}}, {std::nullopt, {3}}}, {}, prefixed);
    EXPECT_EQ(prefixed[1].down, "P100");
    EXPECT_EQ(prefixed[3].down, "P202");
}

TEST(ManholeNaming, TwoLinesAtOneOutletShareItsName) {
    // Two straight branches, 1-2 from the east and 3-4 from the north, end
    // in the one outlet manhole at (0, 0) under the block.
    std::vector<MatchLine> lines = {{}, {10, 0, 0, 0, "0"}, {20, 0, 10, 0, "0"},
                                    {0, 10, 0, 0, "0"}, {0, 20, 0, 10, "0"}};
    NamingTables t = TablesFrom(lines);
    NumberLaterals(t);
    std::vector<ManholeNames> names(5);
    NameManholes(t, 10, {{"1000", {1, 3}}}, {}, names);
    EXPECT_EQ(names[1].down, "1000");
    EXPECT_EQ(names[3].down, "1000");
    std::set<std::string> others;
    for (int i = 1; i <= 4; ++i) others.insert(names[i].up);
    for (int i : {2, 4}) others.insert(names[i].down);
    EXPECT_EQ(others.size(), 4u) << "four manholes above the outlet, each with a name of its own";
    EXPECT_EQ(others.count("1000"), 0u);
    EXPECT_EQ(names[2].down, names[1].up);
    EXPECT_EQ(names[4].down, names[3].up);
}

TEST(ManholeNaming, NumbersKeepTheirDecimals) {
    EXPECT_EQ(ShortNumberText(12.5), "12.5");
    EXPECT_EQ(ShortNumberText(100), "100");
    EXPECT_EQ(ShortNumberText(-3), "-3");
    EXPECT_EQ(ShortNumberText(0.5), "0.5");
}

}  // namespace
}  // namespace talvo::capture

namespace talvo::capture {
namespace {

// A branch entering a branch entering a branch, eight deep, each path
// numbered below the one it enters: every level needs a pass of its own,
// and the naming goes on until nothing is left marked.
TEST(ManholeNaming, DeepBranchesAreAllNamed) {
    constexpr std::int32_t kDepth = 8;
    NamingTables t;
    t.Resize(kDepth);
    for (std::int32_t i = 1; i <= kDepth; ++i) {
        t.links[i][kAddress] = i;
        t.links[i][kDown] = i < kDepth ? i + 1 : 0;
        t.links[i][kUp4] = i - 1;   // line i-1 enters line i's upstream manhole
        t.links[i][kPath] = i;
        t.paths.push_back({i, i, 0});
    }
    std::vector<ManholeNames> names(kDepth + 1, ManholeNames{"old", "old"});
    NameManholes(t, 10, {{std::string("1000"), {kDepth}}}, std::vector<std::string>(kDepth + 1), names);
    for (std::int32_t i = 1; i <= kDepth; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(names[i].down, std::to_string(1000 + kDepth - i));
        EXPECT_EQ(names[i].up, std::to_string(1001 + kDepth - i));
    }
}

}  // namespace
}  // namespace talvo::capture
