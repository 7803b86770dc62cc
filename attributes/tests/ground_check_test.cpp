// Gelv: ground levels into both line ends, and the ground check.

#include <gtest/gtest.h>

#include "attributes/ground_check.h"
#include "test_support/attribute_fixture.h"

namespace talvo::attributes {
namespace {

using testing::Bench;

std::vector<int> Codes(double start, double end, double len) {
    std::vector<int> out;
    for (const GroundFault& f : CheckGround(start, end, len)) out.push_back(f.code);
    return out;
}

TEST(CheckGround, MarksMissingLevelsAndImplausibleSlopes) {
    struct Case {
        double start, end, len;
        std::vector<int> codes;
    } const cases[] = {
        {10, 25, 100, {51}},      // -0.15: rising ground
        {10, 70, 100, {151}},     // -0.6: too steep only
        {70, 10, 100, {151}},     // 0.6
        {20, 30, 100, {}},        // exactly -0.1
        {20, 70, 100, {151}},     // exactly -0.5
        {12, 11, 100, {}},
        {0, 0, 100, {5, 5}},      // end first, then start; no slope marker
        {0, 20, 100, {5, 51}},
        {10, 10, 0, {40}},        // no plan length: marked, no division
        {0, 0, 0, {5, 5, 40}},
    };
    for (const Case& c : cases) EXPECT_EQ(Codes(c.start, c.end, c.len), c.codes) << c.start << " " << c.end << " " << c.len;
    EXPECT_EQ(CheckGround(0, 20, 100)[0].at, GroundFault::At::Start);
    EXPECT_EQ(CheckGround(10, 0, 100)[0].at, GroundFault::At::End);
}

TEST(Gelv, TakesLevelsWithinTheSquareTolerancesAndChecksEveryLine) {
    Bench b;
    cad::Line a = b.Line({0, 0, 5}, {100, 0, 7});
    cad::Line c = b.Line({100, 0, 0}, {200, 0, 0});
    cad::Line zero = b.Line({300, 0, 9}, {300, 0, 9});         // no length: marked, the run goes on
    cad::Line last = b.Line({400, 0, 0}, {500, 0, 33});        // no texts at all
    b.Text(" 20.00", {0.19, 0.19, 0}, "GELV");                 // a's start: the square, not the circle
    cad::Text t1 = b.Text(" 18.00", {100.15, 0, 0}, "GELV");   // c's start only: 0.15 > 0.1
    cad::Text t2 = b.Text(" 19.00", {99.95, 0, 0}, "GELV");    // a's end and c's start; last for c's start
    b.Text(" 15.00", {200.05, 0.05, 0}, "GELV");
    b.Text("12", {300, 0, 0}, "GELV");
    cad::Text far = b.Text(" 1.00", {0.25, 0, 0}, "GELV");

    AttributeContext ctx = b.Context();
    ASSERT_EQ(SetGroundFromGelv(ctx), CommandOutcome::Done);
    EXPECT_EQ(a.StartPoint().z, 20);
    EXPECT_EQ(a.EndPoint().z, 19);
    EXPECT_EQ(c.StartPoint().z, 19);
    EXPECT_EQ(c.EndPoint().z, 15);
    EXPECT_EQ(zero.StartPoint().z, 12);
    EXPECT_EQ(last.StartPoint().z, 0);      // no text: level 0
    EXPECT_EQ(last.EndPoint().z, 33);       // no text: kept
    EXPECT_EQ(t1.Color(), 120);
    EXPECT_EQ(t2.Color(), 120);
    EXPECT_EQ(far.Color(), cad::kColorByLayer);
    // a: slope 0.01; c: 0.04; zero: 40; last: start 0 (5) and slope -0.33 (51).
    EXPECT_EQ(b.Markers(), (std::map<int, int>{{5, 1}, {40, 1}, {51, 1}}));
    EXPECT_EQ(b.reporter.logLines.back(), "Gelv...");
}

TEST(Gelv, EscLeavesTheLinesNotYetVisited) {
    Bench b(2);   // the first line's poll passes, the second's stops
    cad::Line a = b.Line({0, 0, 5}, {10, 0, 5});
    cad::Line c = b.Line({20, 0, 6}, {30, 0, 6});
    b.Text(" 8.00", {0, 0, 0}, "GELV");
    b.Text(" 9.00", {20, 0, 0}, "GELV");
    AttributeContext ctx = b.Context();
    EXPECT_EQ(SetGroundFromGelv(ctx), CommandOutcome::Cancelled);
    EXPECT_EQ(a.StartPoint().z, 8);
    EXPECT_EQ(c.StartPoint().z, 6);
    EXPECT_EQ(b.reporter.logLines.back(),
              "Cancel: Gelv stopped at line 2 of 2 of its start levels: the lines before it have their start level "
              "from the texts, the others keep the one they had; run Gelv again");
}

}  // namespace
}  // namespace talvo::attributes
