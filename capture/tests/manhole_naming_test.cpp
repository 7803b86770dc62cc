#include "capture/manhole_naming.h"

#include <set>

#include <gtest/gtest.h>

#include "capture/lateral_marking.h"
#include "capture/lateral_naming.h"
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

// The outlet schemes' passes as first written: every pass scans the whole
// lateral table for marked laterals.
void NameByScanningPasses(NamingTables& t, int option, const std::vector<ManholeBlock>& blocks,
                          std::vector<ManholeNames>& names) {
    const std::int32_t pathCount = t.PathCount();
    for (LateralRow& row : t.paths) row.mark = 0;
    auto pathOf = [&t, pathCount](std::int32_t line) -> std::int32_t {
        if (line < 1 || line > t.n) return 0;
        std::int32_t p = t.links[line][kPath];
        return (p >= 1 && p <= pathCount) ? p : 0;
    };
    double counter = 0;
    std::string prefix;
    auto nameOf = [&]() { return prefix + ShortNumberText(counter); };
    for (const ManholeBlock& b : blocks) {
        // Every block of the table carries a number.
        if (option >= 12) prefix = *b.value;
        counter = option >= 12 ? counter + 100 : std::stod(*b.value);
        std::string outletName;
        for (std::int32_t line : b.lines) {
            std::int32_t start = pathOf(line);
            if (!start) continue;
            t.paths[start].mark = 1;
            bool marked = true;
            for (std::int32_t pass = 0; marked && pass <= t.n; ++pass) {
                marked = false;
                for (std::int32_t p = 1; p <= pathCount; ++p) {
                    if (t.paths[p].mark != 1) continue;
                    const bool atOutlet = p == start && t.paths[p].end == line && t.links[line][kDown] == 0;
                    const bool sameOutlet = atOutlet && !outletName.empty();
                    for (std::int32_t j : LinesUpFromEnd(t, p)) {
                        if (std::int32_t own = pathOf(j)) t.paths[own].mark = 0;
                        names[j].down = sameOutlet && j == line ? outletName : nameOf();
                        if (atOutlet && j == line && outletName.empty()) outletName = names[j].down;
                        counter += 1;
                        names[j].up = nameOf();
                        for (int c : {kUp4, kUp5})
                            if (std::int32_t side = pathOf(t.links[j][c])) t.paths[side].mark = 1;
                    }
                }
                for (std::int32_t p = 1; p <= pathCount && !marked; ++p) marked = t.paths[p].mark == 1;
            }
        }
    }
}

TEST(ManholeNaming, PassesNameAsScansOfTheWholeTableDid) {
    // Random trees draining to two outlets (lines 1 and 2), every junction
    // taking up to three lines, so that laterals are numbered out of the
    // order the passes reach them.
    std::uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int n : {2, 5, 40, 300}) {
        for (int option : {10, 12}) {
            NamingTables t;
            t.Resize(n);
            for (std::int32_t i = 1; i <= n; ++i) t.links[i][kAddress] = i;
            for (std::int32_t i = 3; i <= n; ++i) {
                for (int tries = 0; tries < 50; ++tries) {
                    const std::int32_t d = 1 + static_cast<std::int32_t>(next() % (i - 1));
                    const int c = t.links[d][kMainUp] == 0 ? kMainUp : t.links[d][kUp4] == 0 ? kUp4
                                                                     : t.links[d][kUp5] == 0 ? kUp5 : 0;
                    if (!c) continue;
                    t.links[d][c] = i;
                    t.links[i][kDown] = d;
                    break;
                }
            }
            NumberLaterals(t);
            NamingTables plain = t;
            const std::vector<ManholeBlock> blocks = {{std::string("1000"), {1}}, {std::string("2000"), {2, 1}}};
            std::vector<ManholeNames> names(n + 1, ManholeNames{"old", "old"}), plainNames = names;
            NameManholes(t, option, blocks, std::vector<std::string>(n + 1), names);
            NameByScanningPasses(plain, option, blocks, plainNames);
            for (std::int32_t i = 1; i <= n; ++i) {
                EXPECT_EQ(names[i].up, plainNames[i].up) << n << " lines, scheme " << option << ", line " << i;
                EXPECT_EQ(names[i].down, plainNames[i].down) << n << " lines, scheme " << option << ", line " << i;
            }
            for (std::int32_t p = 1; p <= t.PathCount(); ++p) EXPECT_EQ(t.paths[p].mark, plain.paths[p].mark);
        }
    }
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
