/*
 * Checks how the marking functions choose, among the lines entering a junction, the one held in
 * kMainUp, and how NumberLaterals then turns chains of main links into numbered paths. Most tests
 * get their links from TablesFrom and then set colours or lengths by hand; the circle is linked by
 * hand. Tables are indexed by line number from 1, so entry 0 is a filler.
 */
#include "capture/lateral_marking.h"

#include <gtest/gtest.h>

#include "capture/tests/naming_fixture.h"

namespace talvo::capture {
namespace {

using testing::TablesFrom;
using testing::TeeLines;

const auto kNoEsc = [] { return false; };

TEST(LateralMarking, SmallerHeadColourWinsTheJunction) {
    // Two branches meet at (0,0) and drain through line 1. Branch 2-3 has
    // the lower position (Match made it main), but branch 4-5 carries colour 1.
    std::vector<MatchLine> lines = {{},
                                    {0, 0, 10, 0, "0"},
                                    {-10, 0, 0, 0, "0"},
                                    {-20, 0, -10, 0, "0"},
                                    {0, -10, 0, 0, "0"},
                                    {0, -20, 0, -10, "0"}};
    NamingTables t = TablesFrom(lines, 21);
    ASSERT_EQ(t.links[1][kMainUp], 2);
    t.colours[3] = 3;  // head of branch 2-3
    t.colours[5] = 1;  // head of branch 4-5
    ASSERT_EQ(MarkLateralsByColour(t, kNoEsc), MarkOutcome::Done);
    EXPECT_EQ(t.links[1][kMainUp], 4);
    EXPECT_EQ(t.links[1][kUp4], 2);
    EXPECT_EQ(t.colours[1], 1);
    EXPECT_EQ(t.colours[4], 1);
    EXPECT_EQ(t.colours[2], 3);
}

TEST(LateralMarking, ByLayerHeadCarriesNothingAndEscStopsTheWalk) {
    std::vector<MatchLine> lines = {{}, {0, 0, 10, 0, "0"}, {-10, 0, 0, 0, "0"}};
    NamingTables t = TablesFrom(lines, 21);
    t.colours[2] = 256;
    EXPECT_EQ(MarkLateralsByColour(t, kNoEsc), MarkOutcome::Done);
    EXPECT_EQ(t.colours[1], 21);

    NamingTables u = TablesFrom(lines, 21);
    u.colours[2] = 2;
    EXPECT_EQ(MarkLateralsByColour(u, [] { return true; }), MarkOutcome::Cancelled);
    EXPECT_EQ(u.colours[1], 21);
}

TEST(LateralMarking, LongestRoundedBranchWins) {
    // Line 1 receives branch A (line 2) and branch B (line 3) at (0,0).
    struct Case {
        double a, b;
        std::int32_t main;
    };
    const Case cases[] = {{120.4, 120.6, 3}, {120.6, 120.4, 2}, {120.4, 120.5, 2}};
    for (const Case& c : cases) {
        std::vector<MatchLine> lines = {{}, {0, 0, 10, 0, "0"}, {-1, 0, 0, 0, "0"}, {0, -1, 0, 0, "0"}};
        NamingTables t = TablesFrom(lines);
        std::vector<double> lengths = {0, 10, c.a, c.b};
        MarkLateralsByLength(t, lengths);
        EXPECT_EQ(t.links[1][kMainUp], c.main) << c.a << " vs " << c.b;
    }
}

TEST(LateralMarking, FourthIncomingLineNeverBecomesMain) {
    std::vector<MatchLine> lines = {{},          {0, 0, 10, 0, "0"},  {-1, 0, 0, 0, "0"},
                                    {0, -1, 0, 0, "0"}, {0, 1, 0, 0, "0"}, {-1, 1, 0, 0, "0"}};
    NamingTables t = TablesFrom(lines);
    ASSERT_EQ(t.links[1][kUp6], 5);
    MarkLateralsByLength(t, {0, 10, 1, 2, 3, 500});
    EXPECT_EQ(t.links[1][kMainUp], 4);
    EXPECT_EQ(t.links[1][kUp6], 5);
}

TEST(LateralMarking, NumbersLateralsFromHeadsAndMarksSingleLineSideBranches) {
    NamingTables t = TablesFrom(TeeLines());
    NumberLaterals(t);
    ASSERT_EQ(t.PathCount(), 3);
    EXPECT_EQ(t.paths[1].head, 3);
    EXPECT_EQ(t.paths[1].end, 1);
    EXPECT_EQ(t.paths[2].head, 4);
    EXPECT_EQ(t.paths[2].end, 4);
    EXPECT_EQ(t.paths[3].head, 6);
    EXPECT_EQ(t.paths[3].end, 5);
    const std::int32_t expectedPath[] = {0, 1, 1, 1, 2, 3, 3};
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(t.links[i][kPath], expectedPath[i]) << i;
    // Line 4 is a one-line branch entering as second line: colour 6; the
    // two-line branch 5-6 keeps its colours.
    EXPECT_EQ(t.colours[4], 6);
    EXPECT_EQ(t.colours[5], 256);
}

TEST(LateralMarking, LinksInACircleEndWithAnErrorNotAHang) {
    // Three lines whose downstream links run round: 1 -> 2 -> 3 -> 1, and a
    // head line 4 draining into the circle.
    NamingTables t;
    t.Resize(4);
    for (int i = 1; i <= 4; ++i) t.links[i][kAddress] = i;
    t.links[1][kDown] = 2;
    t.links[2][kDown] = 3;
    t.links[3][kDown] = 1;
    t.links[4][kDown] = 1;
    for (int i = 1; i <= 3; ++i) t.links[i][kMainUp] = i == 1 ? 3 : i - 1;
    t.links[1][kUp4] = 4;
    EXPECT_THROW(MarkLateralsByColour(t, kNoEsc), LinkLoopError);
    EXPECT_THROW(MarkLateralsByLength(t, {0, 1, 1, 1, 1}), LinkLoopError);
}

TEST(LateralMarking, FindsLinksThatNameNoLine) {
    NamingTables t = TablesFrom(TeeLines());
    EXPECT_EQ(FindBadLink(t), 0);
    // The tee has six lines, so 7 is the first number out of range; 0 means no link and is
    // accepted.
    t.links[5][kUp4] = 7;
    EXPECT_EQ(FindBadLink(t), 5);
    t.links[5][kUp4] = 0;
    t.links[2][kDown] = -1;
    EXPECT_EQ(FindBadLink(t), 2);
}

}  // namespace
}  // namespace talvo::capture
