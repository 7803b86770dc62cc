#include "capture/lateral_naming.h"

#include <gtest/gtest.h>

#include "capture/lateral_marking.h"
#include "capture/lateral_order.h"
#include "capture/tests/naming_fixture.h"

namespace talvo::capture {
namespace {

using testing::TablesFrom;
using testing::TeeLines;

struct Named {
    NamingTables t;
    std::vector<NewLateralBlock> blocks;
    std::vector<std::string> sortLog;
};

// The naming stages as Set-lateral runs them, on the tee network.
Named NameTee(int option, const std::vector<LateralBlock>& latblocks = {}) {
    Named r{TablesFrom(TeeLines()), {}, {}};
    NumberLaterals(r.t);
    r.blocks = NameLateralsByLevel(r.t, option, latblocks);
    r.sortLog = SortLaterals(r.t);
    if (option == 2) NameFamilies(r.t);
    if (option == 3) NameByLNumbers(r.t);
    return r;
}

TEST(LateralNaming, EverySchemeNamesTheTee) {
    struct Case {
        int option;
        std::vector<std::string> names;  // lines 1..6
    };
    const Case cases[] = {
        {0, {"01", "01", "01", "0101", "0102", "0102"}},
        {1, {"-01", "-01", "-01", "-01-01", "-01-02", "-01-02"}},
        {2, {"01-3", "01-3", "01-3", "01-2", "01-1", "01-1"}},
        {3, {"L1", "L1", "L1", "L2", "L3", "L3"}},
        {4, {"01", "01", "01", "0101", "0102", "0102"}},
        {5, {"01", "01", "01", "0101", "0102", "0102"}},
        {6, {"01", "01", "01", "0101", "0102", "0102"}},
    };
    for (const Case& c : cases) {
        Named r = NameTee(c.option);
        std::vector<std::string> got(r.t.latNames.begin() + 1, r.t.latNames.end());
        EXPECT_EQ(got, c.names) << "scheme " << c.option;
    }
}

TEST(LateralNaming, LevelsColoursBlocksAndSortOrder) {
    Named r = NameTee(0);
    const int level[] = {0, 1, 1, 1, 2, 2, 2};
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(r.t.links[i][kLevel], level[i]) << i;
        EXPECT_EQ(r.t.colours[i], level[i]) << i;
    }
    ASSERT_EQ(r.blocks.size(), 1u);
    EXPECT_EQ(r.blocks[0].endLine, 1);
    EXPECT_EQ(r.blocks[0].name, "01");
    EXPECT_EQ(r.sortLog, (std::vector<std::string>{"0102", "0101", "01"}));
    // Re-created lateral by lateral in sorted order, each from its head down.
    EXPECT_EQ(LinesInLateralOrder(r.t), (std::vector<std::int32_t>{6, 5, 4, 3, 2, 1}));
}

TEST(LateralNaming, BlockNameTakesPrecedenceAndGetsNoSecondBlock) {
    Named r = NameTee(0, {{"A", {1}}});
    EXPECT_TRUE(r.blocks.empty());
    EXPECT_EQ(r.t.latNames[3], "A");
    EXPECT_EQ(r.t.latNames[4], "A01");
    EXPECT_EQ(r.t.latNames[6], "A02");
}

TEST(LateralNaming, NumberTextsAcrossTen) {
    EXPECT_EQ(LateralNumberText(0, 9), "09");
    EXPECT_EQ(LateralNumberText(0, 10), "10");
    EXPECT_EQ(LateralNumberText(1, 3), "-03");
    EXPECT_EQ(LateralNumberText(1, 10), "-10");
}

TEST(LateralNaming, SortIsByCharacterCodesGreatestFirst) {
    NamingTables t;
    t.Resize(4);
    t.latNames = {"", "0101", "02", "0102", "0101"};
    t.paths.assign(5, LateralRow{});
    for (int p = 1; p <= 4; ++p) t.paths[p] = {p, p, 0};
    EXPECT_EQ(SortLaterals(t), (std::vector<std::string>{"02", "0102", "0101", "0101"}));
}

// The exchange sort as first written: each step scans the rest of the
// table from the bottom for a greater name.
std::vector<std::string> ExchangeSortByScan(NamingTables& t) {
    std::vector<std::string> logged;
    const std::int32_t pathCount = t.PathCount();
    auto headName = [&t](std::int32_t p) { return t.latNames[t.paths[p].head]; };
    for (std::int32_t p = 1; p <= pathCount; ++p) {
        std::string best = headName(p);
        std::int32_t found = 0;
        for (std::int32_t q = pathCount; q >= p; --q) {
            if (headName(q) > best) {
                best = headName(q);
                found = q;
            }
        }
        if (found) {
            std::swap(t.paths[p].head, t.paths[found].head);
            std::swap(t.paths[p].end, t.paths[found].end);
        }
        logged.push_back(headName(p));
    }
    return logged;
}

TEST(LateralNaming, SortLeavesEqualNamesWhereTheExchangeSortDoes) {
    // Few distinct names, so that most of them tie: equal names end in the
    // order the exchanges leave them, which the log and the re-creation follow.
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int count : {1, 2, 3, 7, 16, 33, 200}) {
        for (int distinct : {1, 2, 5, 40}) {
            NamingTables t;
            t.Resize(count);
            t.paths.assign(count + 1, LateralRow{});
            for (int p = 1; p <= count; ++p) {
                t.latNames[p] = "0" + std::to_string(next() % distinct);
                t.paths[p] = {p, count + 1 - p, static_cast<std::int32_t>(next() % 2)};
            }
            NamingTables plain = t;
            EXPECT_EQ(SortLaterals(t), ExchangeSortByScan(plain)) << count << " laterals, " << distinct << " names";
            for (int p = 1; p <= count; ++p) {
                EXPECT_EQ(t.paths[p].head, plain.paths[p].head) << p;
                EXPECT_EQ(t.paths[p].end, plain.paths[p].end) << p;
                EXPECT_EQ(t.paths[p].mark, plain.paths[p].mark) << p;
            }
        }
    }
}

// Two laterals entering one junction: the walk numbers the first further
// line before the second, unless an earlier run's walk named them the
// other way round (the re-creation of that run, greatest name first, swaps
// their columns in the re-match); then each keeps its name and level.
//
//            3
//            |
//   2 ------ 1 --> outlet (0, 0)
//            |
//            4
TEST(LateralNaming, TwoLateralsAtOneJunctionKeepTheirEarlierNames) {
    const std::vector<MatchLine> cross = {
        {}, {10, 0, 0, 0, "0"}, {20, 0, 10, 0, "0"}, {10, 10, 10, 0, "0"}, {10, -10, 10, 0, "0"}};
    struct Case {
        const char* what;
        std::vector<std::string> earlier;   // walk names of lines 1..4 from an earlier run
        std::vector<std::string> names;     // lines 1..4
        std::vector<int> levels;
    };
    const Case cases[] = {
        {"never named", {"0", "0", "0", "0"}, {"01", "01", "0101", "0102"}, {1, 1, 2, 3}},
        {"named in column order", {"01", "01", "0101", "0102"}, {"01", "01", "0101", "0102"}, {1, 1, 2, 3}},
        {"named the other way", {"01", "01", "0102", "0101"}, {"01", "01", "0102", "0101"}, {1, 1, 3, 2}},
        {"one of them never named", {"01", "01", "0102", "00"}, {"01", "01", "0101", "0102"}, {1, 1, 2, 3}},
        {"numbers of two and three digits", {"01", "01", "01100", "0199"}, {"01", "01", "0102", "0101"}, {1, 1, 3, 2}},
    };
    for (const Case& c : cases) {
        NamingTables t = TablesFrom(cross);
        ASSERT_EQ(t.links[1][kMainUp], 2);
        ASSERT_EQ(t.links[1][kUp4], 3);
        ASSERT_EQ(t.links[1][kUp5], 4);
        for (int i = 1; i <= 4; ++i) t.walkNames[i] = c.earlier[i - 1];
        NumberLaterals(t);
        NameLateralsByLevel(t, 0, {});
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(t.latNames[i], c.names[i - 1]) << c.what << ", line " << i;
            EXPECT_EQ(t.links[i][kLevel], c.levels[i - 1]) << c.what << ", line " << i;
        }
    }
}

TEST(LateralNaming, LateralsDeeperThanSixLevelsAreWalkedToo) {
    // Laterals of two lines (end, head), each joining the one below as its
    // second further line, so two levels deeper each time: 1, 3, 5, 7.
    NamingTables t;
    t.Resize(7);
    for (int i = 1; i <= 7; ++i) t.links[i][kAddress] = i;
    auto lateral = [&t](std::int32_t end, std::int32_t head, std::int32_t joins) {
        t.links[end][kMainUp] = head;
        t.links[head][kDown] = end;
        t.links[end][kDown] = joins;
        t.links[joins][kUp5] = end;
    };
    lateral(2, 3, 1);
    lateral(4, 5, 3);
    lateral(6, 7, 5);
    NumberLaterals(t);
    ASSERT_EQ(t.PathCount(), 4);
    NameLateralsByLevel(t, 0, {});
    EXPECT_EQ(t.latNames[3], "0101");
    EXPECT_EQ(t.latNames[5], "010101");
    // Level 7 lies beyond the six passes and is walked all the same: its
    // head line takes the name of its end line.
    EXPECT_EQ(t.latNames[6], "01010101");
    EXPECT_EQ(t.latNames[7], "01010101");
    EXPECT_EQ(t.links[6][kLevel], 7);
    EXPECT_EQ(t.links[7][kLevel], 7);
    EXPECT_EQ(t.colours[7], 7);
}

}  // namespace
}  // namespace talvo::capture
