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
    EXPECT_EQ(LinesReceivingOtherPackages(d, found).withoutInflow, 1);
    // The outside line is named down to the manhole it enters.
    EXPECT_EQ(PackageInflowText(d, found[0]),
              "line 1030-1029 receives 1031-1030 of package 1: its flow is not part of this package's design "
              "(type it as the added inflow of 1030-1029, and take that out again before \"All\" is designed)");
    EXPECT_EQ(PackageInflowText(d, found[1]),
              "line 1030-1029 receives 2001-1030 of package 3: its flow is not part of this package's design "
              "(type it as the added inflow of 1030-1029, and take that out again before \"All\" is designed)");

    // Once typed, the inflow carries the flow: it is named, and counted apart.
    d.SewerLines[1].QaddSub = 604.04f;
    EXPECT_EQ(PackageInflowText(d, found[0]),
              "line 1030-1029 receives 1031-1030 of package 1: its flow is carried as the added inflow of 1030-1029 "
              "(604.0 l/s); where that was typed for it, take it out before \"All\" is designed");
    EXPECT_EQ(LinesReceivingOtherPackages(d, found).withInflow, 1);
    EXPECT_EQ(LinesReceivingOtherPackages(d, found).withoutInflow, 0);

    // Each receiving line counts once, however many lines it receives.
    Place(d.OutsideLines[4], 5, 5, 10, 0, "1500");
    EXPECT_EQ(InflowsFromOtherPackages(d), (std::vector<PackageInflow>{{1, 1}, {1, 2}, {2, 4}}));
    const ReceivingLines both = LinesReceivingOtherPackages(d, InflowsFromOtherPackages(d));
    EXPECT_EQ(both.withInflow, 1);
    EXPECT_EQ(both.withoutInflow, 1);

    // A load of every line has no outside lines.
    d.AllocateLines(2, 2);
    d.LineCount = 2;
    EXPECT_TRUE(InflowsFromOtherPackages(d).empty());
}

// Every line loaded: a line that carries an added inflow and receives a
// line of another package is named with both flows, for an inflow typed
// for that line in a design of the package alone counts its flow twice.
// An inflow where the entering line is of the same package, or a line of
// another package entering a line without one, is no such case.
TEST(PackageInflows, AnAddedInflowBesideALoadedLineOfAnotherPackage) {
    ProjectData d;
    d.AllocateLines(5, 5);
    d.LineCount = 5;
    struct Line {
        const char* st1;
        const char* st2;
        std::int16_t package;
        std::int32_t down;
        float qadd;
        float qd;
    };
    const Line lines[] = {
        {"1031", "1030", 1, 2, 0, 604.04f},       // into line 2, of another package
        {"1030", "1029", 2, 0, 604.0f, 1153.9f},  // the receiving line, with the typed inflow
        {"2002", "2001", 1, 4, 0, 50},            // into line 4, of the same package
        {"2001", "1006", 1, 5, 12.5f, 80},        // an inflow from its own package only
        {"1006", "1005", 2, 0, 0, 90},            // receives line 4 of package 1, carries no inflow
    };
    for (std::size_t k = 0; k < std::size(lines); ++k) {
        SewerLine& s = d.SewerLines[k + 1];
        Place(s, 0, 0, 0, 0, lines[k].st1, lines[k].st2);
        s.Package = lines[k].package;
        s.QaddSub = lines[k].qadd;
        d.LineLinks[k + 1].Down = lines[k].down;
        d.LineResults[k + 1].Qd = lines[k].qd;
    }
    const std::vector<InflowBesidePackage> found = InflowsBesideOtherPackages(d);
    EXPECT_EQ(found, (std::vector<InflowBesidePackage>{{2, 1}}));
    EXPECT_EQ(LinesWithInflowBesidePackages(found), 1);
    EXPECT_EQ(InflowBesidePackageText(d, found[0]),
              "line 1030-1029 receives 1031-1030 of package 1, which brings 604.0 l/s, and carries an added inflow "
              "of 604.0 l/s: where that was typed for the flow of 1031-1030 in a design of package 2 alone, the "
              "flow is counted twice (take it out of 1030-1029)");

    // Two such lines into one receiving line: each named, the line counted once.
    d.SewerLines[3].Package = 3;
    d.LineLinks[3].Down = 2;
    EXPECT_EQ(InflowsBesideOtherPackages(d), (std::vector<InflowBesidePackage>{{2, 1}, {2, 3}}));
    EXPECT_EQ(LinesWithInflowBesidePackages(InflowsBesideOtherPackages(d)), 1);
}
