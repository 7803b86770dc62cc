// A package designed alone: the loaded lines that receive a line of another
// package, found by their ends as the network connection joins them, and
// how the log names them.
#include "model/package_inflows.h"

#include <gtest/gtest.h>

using namespace talvo::model;

namespace {

void Place(SewerLine& s, float x1, float y1, float x2, float y2, const char* st1, const char* st2 = "") {
    s.X1 = x1;
    s.Y1 = y1;
    s.X2 = x2;
    s.Y2 = y2;
    s.St1 = st1;
    s.St2 = st2;
}

}  // namespace

TEST(PackageInflows, LinesWhoseStartMeetsTheEndOfAnOutsideLine) {
    ProjectData d;
    d.AllocateLines(2, 7);
    d.LineCount = 2;
    Place(d.SewerLines[1], 0, 0, 10, 0, "1030", "1029");
    Place(d.SewerLines[2], 10, 0, 20, 0, "1029", "1028");
    struct Outside {
        float x1, y1, x2, y2;
        const char* st1;
        const char* package;
    };
    const Outside outside[] = {
        {-10, 0, 0, 0, "1031", "1"},          // ends where line 1 starts
        {0, -10, 0.05f, 0.05f, "2001", " 3 "},  // within 0.1 of that start, as the connection joins
        {20, 0, 30, 0, "1028", "1"},          // starts where line 2 ends: it receives from this package
        {5, 5, 10.1f, 0, "1500", "1"},        // 0.1 away from line 2's start
        {1e15f, 0, 1e15f, 0, "FAR", "1"},     // beyond any cell of the plane
    };
    for (std::size_t k = 0; k < std::size(outside); ++k) {
        const Outside& o = outside[k];
        Place(d.OutsideLines[k + 1], o.x1, o.y1, o.x2, o.y2, o.st1, "stale");
        d.OutsidePackages[k + 1] = o.package;
    }

    const std::vector<PackageInflow> found = InflowsFromOtherPackages(d);
    EXPECT_EQ(found, (std::vector<PackageInflow>{{1, 1}, {1, 2}}));
    EXPECT_EQ(LinesReceivingOtherPackages(found), 1);
    // The outside line is named down to the manhole it enters.
    EXPECT_EQ(PackageInflowText(d, found[0]),
              "line 1030-1029 receives 1031-1030 of package 1: its flow is not part of this package's design "
              "(type it as the added inflow of 1030-1029)");
    EXPECT_EQ(PackageInflowText(d, found[1]),
              "line 1030-1029 receives 2001-1030 of package 3: its flow is not part of this package's design "
              "(type it as the added inflow of 1030-1029)");

    // Each receiving line counts once, however many lines it receives.
    Place(d.OutsideLines[4], 5, 5, 10, 0, "1500");
    EXPECT_EQ(InflowsFromOtherPackages(d), (std::vector<PackageInflow>{{1, 1}, {1, 2}, {2, 4}}));
    EXPECT_EQ(LinesReceivingOtherPackages(InflowsFromOtherPackages(d)), 2);

    // A load of every line has no outside lines.
    d.AllocateLines(2, 2);
    d.LineCount = 2;
    EXPECT_TRUE(InflowsFromOtherPackages(d).empty());
}
