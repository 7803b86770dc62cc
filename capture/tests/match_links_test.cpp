#include "capture/match_links.h"

#include <random>

#include <gtest/gtest.h>

namespace talvo::capture {
namespace {

// The pairwise rule, written as plainly as it reads.
MatchLinks PairwiseLinks(const std::vector<MatchLine>& lines) {
    MatchLinks out;
    const std::int32_t n = static_cast<std::int32_t>(lines.size()) - 1;
    out.rows.assign(n + 1, MatchRow{});
    auto near = [](double a, double b) { return std::abs(a - b) < 0.1; };
    for (std::int32_t i = 1; i <= n; ++i) {
        MatchRow& r = out.rows[i];
        r[1] = i;
        for (std::int32_t j = 1; j <= n; ++j) {
            if (near(lines[i].x2, lines[j].x1) && near(lines[i].y2, lines[j].y1)) r[2] = j;
            if (near(lines[i].x1, lines[j].x2) && near(lines[i].y1, lines[j].y2)) {
                if (r[3] == 0 && lines[j].key == lines[i].key) r[3] = j;
                else if (r[4] == 0) r[4] = j;
                else if (r[5] == 0) r[5] = j;
                else if (r[6] == 0) r[6] = j;
                else {
                    out.overflows.push_back({i, j});
                    r[6] = j;
                }
            }
        }
    }
    return out;
}

TEST(MatchLinks, ToleranceIsStrictAndPerCoordinate) {
    struct Case {
        double dx, dy;
        bool connected;
    };
    const Case cases[] = {{0.09, 0.09, true}, {0.11, 0.0, false}, {0.0, 0.11, false},
                          {-0.09, 0.05, true}, {0.1, 0.0, false}, {0.0, 0.0, true}};
    for (const Case& c : cases) {
        std::vector<MatchLine> lines = {{}, {-10, 0, 0, 0, "0"}, {c.dx, c.dy, 10, 0, "0"}};
        MatchLinks m = ComputeMatchLinks(lines);
        EXPECT_EQ(m.rows[1][2], c.connected ? 2 : 0) << c.dx << "," << c.dy;
        EXPECT_EQ(m.rows[2][3], c.connected ? 1 : 0) << c.dx << "," << c.dy;
    }
}

TEST(MatchLinks, JunctionSlotsFollowPositionAndLateralName) {
    // Five lines enter the start of line 1; lines 2..6 end at (0,0).
    std::vector<MatchLine> lines = {{},
                                    {0, 0, 10, 0, "A"},
                                    {-10, 0, 0, 0, "B"},
                                    {0, -10, 0, 0, "A"},
                                    {0, 10, 0, 0, "A"},
                                    {-5, 5, 0, 0, "C"},
                                    {-5, -5, 0, 0, "D"},
                                    {10, 0, 20, 0, "A"},
                                    {10, 0, 10, 10, "A"}};
    MatchLinks m = ComputeMatchLinks(lines);
    // The lowest line with the same name is the main one; the next
    // same-named line is an ordinary further line.
    EXPECT_EQ(m.rows[1][3], 3);
    EXPECT_EQ(m.rows[1][4], 2);
    EXPECT_EQ(m.rows[1][5], 4);
    // The fifth line finds no slot: marked, and it replaces the occupant of slot 6.
    EXPECT_EQ(m.rows[1][6], 6);
    ASSERT_EQ(m.overflows.size(), 1u);
    EXPECT_EQ(m.overflows[0].line, 1);
    EXPECT_EQ(m.overflows[0].extra, 6);
    // Of two lines starting at its end, the higher-positioned one is downstream.
    EXPECT_EQ(m.rows[1][2], 8);
    EXPECT_EQ(m.rows[8][2], 0);
}

TEST(MatchLinks, SameAsThePairwiseRuleOnADenseRandomNetwork) {
    // End points on a coarse grid with jitter around the tolerance, so that
    // junctions, near misses and over-full junctions all occur.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> cell(0, 12);
    std::uniform_real_distribution<double> jitter(-0.12, 0.12);
    std::uniform_int_distribution<int> key(0, 2);
    std::vector<MatchLine> lines(1);
    for (int i = 0; i < 400; ++i) {
        MatchLine l;
        l.x1 = cell(rng) * 10 + jitter(rng);
        l.y1 = cell(rng) * 10 + jitter(rng);
        l.x2 = cell(rng) * 10 + jitter(rng);
        l.y2 = cell(rng) * 10 + jitter(rng);
        l.key = std::string(1, static_cast<char>('a' + key(rng)));
        lines.push_back(l);
    }
    MatchLinks fast = ComputeMatchLinks(lines), plain = PairwiseLinks(lines);
    EXPECT_EQ(fast.rows, plain.rows);
    ASSERT_EQ(fast.overflows.size(), plain.overflows.size());
    for (std::size_t k = 0; k < fast.overflows.size(); ++k) {
        EXPECT_EQ(fast.overflows[k].line, plain.overflows[k].line);
        EXPECT_EQ(fast.overflows[k].extra, plain.overflows[k].extra);
    }
}

TEST(MatchLinks, PointsThatAreNotNumbersMeetNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<MatchLine> lines = {{}, {0, 0, nan, 0, "0"}, {nan, 0, 5, 5, "0"}};
    MatchLinks m = ComputeMatchLinks(lines);
    EXPECT_EQ(m.rows[1][2], 0);
    EXPECT_EQ(m.rows[2][3], 0);
    EXPECT_TRUE(ComputeMatchLinks({}).rows.size() == 1);
}

}  // namespace
}  // namespace talvo::capture
