// Elv-set: the spot-height search and the command on small drawings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "attributes/ground_levels.h"
#include "test_support/attribute_fixture.h"

namespace talvo::attributes {
namespace {

using Kind = LevelFound::Kind;
using testing::Bench;

struct SearchCase {
    const char* name;
    std::vector<SpotHeight> spots;   // around the point (0, 0) ... see each case
    Kind kind;
    double level;
};

TEST(SearchLevel, FollowsTheQuadrantRules) {
    const SearchCase cases[] = {
        {"inverse distance squared, to hundredths", {{3, 0, 100}, {0, 6, 101}}, Kind::Interpolated, 100.2},
        {"one spot nearer than 10 counts unrounded", {{9.9, 0, 12.345}}, Kind::Single, 12.345},
        {"one spot at 10 gives nothing", {{10, 0, 12}}, Kind::None, 0},
        {"no spot height", {}, Kind::None, 0},
        {"first close spot in selection order wins", {{1.5, 0, 7}, {0.5, 0, 8}}, Kind::Close, 7},
        {"a close spot without a number gives 0", {{20, 20, 50}, {1, 1, 0}}, Kind::Close, 0},
        {"levels of 0 or less take no part", {{3, 0, 0}, {0, 6, -4}, {5, 5, 9}}, Kind::Single, 9},
        // Due west and due south fall in no quadrant; due east and north in the first.
        {"due west and south ignored", {{-3, 0, 10}, {0, -3, 20}, {4, 0, 30}}, Kind::Single, 30},
        {"due east and north used", {{3, 0, 10}, {0, 3, 20}}, Kind::Interpolated, 15},
        // Five spots fill quadrant 1; the sixth (at 3) replaces slot 1 (at 8),
        // the seventh (at 7.5) is nearer than slot 5 (at 9) but farther than
        // slots 1 to 4 and is dropped.
        {"a full quadrant",
         {{8, 0, 10}, {0, 4, 10}, {4, 4, 10}, {5, 0, 10}, {9, 0, 10}, {3, 0, 40}, {7.5, 0.1, 1000}},
         Kind::Interpolated, 0},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LevelFound f = SearchLevel(0, 0, c.spots);
        EXPECT_EQ(f.kind, c.kind);
        if (c.kind != Kind::Interpolated || c.level != 0) {
            EXPECT_DOUBLE_EQ(f.level, c.level);
        }
    }
    // The full quadrant by hand: slots 3 (40), 4, 4√2, 5, 9 of levels 40, 10, 10, 10, 10.
    const LevelFound full = SearchLevel(0, 0, cases[9].spots);
    double w = 0, s = 0;
    for (auto [d, lv] : std::vector<std::pair<double, double>>{{3, 40}, {4, 10}, {std::sqrt(32.0), 10}, {5, 10}, {9, 10}}) {
        w += 1 / (d * d);
        s += lv / (d * d);
    }
    EXPECT_DOUBLE_EQ(full.level, std::round(100 * s / w) / 100);
}

TEST(SearchLevel, RoundsHalvesToEven) {
    // Two spots at the same distance: the plain mean, 10.125 -> 10.12 and 10.135 -> 10.14.
    EXPECT_DOUBLE_EQ(SearchLevel(0, 0, {{4, 0, 10.1}, {0, 4, 10.15}}).level, 10.12);
    EXPECT_DOUBLE_EQ(SearchLevel(0, 0, {{4, 0, 10.12}, {0, 4, 10.15}}).level, 10.14);
}

std::vector<std::string> GelvTexts(Bench& b) {
    std::vector<std::string> out;
    for (const cad::Entity& e : b.On("TEXT", "GELV")) out.push_back(cad::Text(e).TextString());
    return out;
}

TEST(ElvSet, LevelsLineStartsAndOutletsAndWritesTheirTexts) {
    Bench b;
    cad::Line given = b.Line({0, 0, 3.25}, {30, 0, 0});       // keeps its level
    cad::Line two = b.Line({100, 0, 0}, {130, 0, 0});         // interpolated
    cad::Line one = b.Line({200, 0, 0}, {230, 0, 0});         // one spot: its level and an extra text
    cad::Line none = b.Line({300, 0, 0}, {330, 0, 0});        // nothing near
    b.Line({400, 0, 0}, {430, 0, 0}, "EDIT");                 // an EDIT line counts too (close spot)
    b.doc->ModelSpace().InsertBlock({500, 0, 0}, "Endblock", 1, 1, 1, 0);
    b.Text("100", {103, 0, 0}, "ELEVATION");
    b.Text("101", {100, 6, 0}, "ELEVATION");
    b.Text("55.5", {205, 0, 0}, "ELEVATION");
    b.Text(" 9.75", {401, 0, 0}, "ELEVATION");
    b.Text("42", {500, 5, 0}, "ELEVATION");
    b.Text("41", {505, 0, 0}, "ELEVATION");
    b.Text("typed by hand", {0, 50, 0}, "GELV");

    AttributeContext ctx = b.Context();
    ElvSetCounts n;
    ASSERT_EQ(InterpolateGroundLevels(ctx, "20", &n), CommandOutcome::Done);
    EXPECT_EQ(given.StartPoint().z, 3.25);
    EXPECT_DOUBLE_EQ(two.StartPoint().z, 100.2);
    EXPECT_DOUBLE_EQ(one.StartPoint().z, 55.5);
    EXPECT_EQ(none.StartPoint().z, 0);
    EXPECT_EQ(b.On("LINE", "EDIT").size(), 1u);
    EXPECT_DOUBLE_EQ(cad::Line(b.On("LINE", "EDIT")[0]).StartPoint().z, 9.75);
    // The outlet keeps its level, so that its text carries it.
    cad::BlockReference outlet(b.On("INSERT", "0")[0]);
    const double outletLevel = outlet.InsertionPoint().z;
    EXPECT_GT(outletLevel, 41);
    EXPECT_LT(outletLevel, 42);

    EXPECT_EQ(n.total, 6);
    EXPECT_EQ(n.missing, 5);
    EXPECT_EQ(n.found, 4);
    // The point left without a level is counted, logged and marked.
    EXPECT_EQ(b.prompter.MessageTexts(),
              std::vector<std::string>{"Total =6\nGelv0 =5\nFind Gelv =4\n1 line end got no level from the spot "
                                       "heights within the search radius (the \"Value\" box, 20)"});
    const auto& log = b.reporter.logLines;
    EXPECT_NE(std::find(log.begin(), log.end(), "Elv-set: no spot height within 20 of the line end at 300,0"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Elv-set: 1 line end got no level from the spot heights within the search radius (the "
                        "\"Value\" box, 20): marked on layer \"ERROR\"; type a larger radius in Value, or add spot "
                        "heights near them (two or more within the radius, or one nearer than 10), and run Elv-set "
                        "again"),
              log.end());
    const std::vector<cad::Entity> marks = b.On("LINE", "ERROR");
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(cad::Line(marks[0]).EndPoint().x, 300);
    // The hand-typed text is gone; the one-spot point has its unrounded text
    // and every point its two-decimal one, in the order of the points.
    const std::vector<std::string> texts = GelvTexts(b);
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[0], "55.5");
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.begin() + 6),
              (std::vector<std::string>{" 3.25", " 100.20", " 55.50", " 0.00", " 9.75"}));
    EXPECT_EQ(b.reporter.logLines.back(), "Elv set...");

    // A second run passes over the levels found and rewrites the texts.
    b.prompter.shown.clear();
    ASSERT_EQ(InterpolateGroundLevels(ctx, "20", &n), CommandOutcome::Done);
    EXPECT_EQ(n.missing, 1);
    EXPECT_EQ(GelvTexts(b).size(), 6u);
}

// Each line end left without a level is logged with the rule that left it
// so: a spot height in reach that took no part must not read as none at all.
TEST(ElvSet, NamesTheRuleThatLeftALineEndWithoutALevel) {
    Bench b;
    b.Line({0, 0, 0}, {30, 0, 0});   // nothing in reach
    b.Line({100, 0, 0}, {130, 0, 0});
    b.Text("42", {130.5, 0, 0}, "ELEVATION");   // one usable spot, 30.5 away
    b.Line({200, 0, 0}, {230, 0, 0});
    b.Text("0", {205, 5, 0}, "ELEVATION");      // no level
    b.Text("-3", {195, 5, 0}, "ELEVATION");     // a level below 0
    b.Text("50", {190, 0, 0}, "ELEVATION");     // due west: in no quadrant
    b.Line({300, 0, 0}, {330, 0, 0});
    b.Text("12", {300, -20, 0}, "ELEVATION");   // due south only
    b.Line({475.11, 634.29, 0}, {480, 640, 0});
    b.Text("30", {475.11 + 30, 634.29 + 5.5, 0}, "ELEVATION");   // 30.5 away (rounded)

    AttributeContext ctx = b.Context();
    ElvSetCounts n;
    ASSERT_EQ(InterpolateGroundLevels(ctx, "35", &n), CommandOutcome::Done);
    EXPECT_EQ(n.found, 0);
    const auto& log = b.reporter.logLines;
    for (const char* line : {
             "Elv-set: no spot height within 35 of the line end at 0,0",
             "Elv-set: the line end at 100,0 got no level: the only spot height within 35 of it that has a level "
             "above 0 lies 30.5 from it, and a single spot height counts only nearer than 10",
             "Elv-set: the line end at 200,0 got no level: of the 3 spot heights within 35 of it, 2 have a level of "
             "0 or less and 1 lies due west or due south of it, and such take no part in the level",
             "Elv-set: the line end at 300,0 got no level: of the 1 spot height within 35 of it, 1 lies due west or "
             "due south of it, and such take no part in the level",
             "Elv-set: the line end at 475.11,634.29 got no level: the only spot height within 35 of it that has a "
             "level above 0 lies 30.5 from it, and a single spot height counts only nearer than 10",
         })
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
    EXPECT_EQ(b.On("LINE", "ERROR").size(), 5u);
    EXPECT_NE(b.prompter.MessageTexts().at(0).find("5 line ends got no level"), std::string::npos);
}

TEST(ElvSet, RefusesARadiusThatIsNotPositiveAndStopsOnEsc) {
    for (const char* radius : {"", "abc", "0", "-5"}) {
        Bench b;
        b.Line({0, 0, 0}, {30, 0, 0});
        b.Text("typed", {0, 50, 0}, "GELV");
        AttributeContext ctx = b.Context();
        EXPECT_EQ(InterpolateGroundLevels(ctx, radius), CommandOutcome::Refused) << radius;
        EXPECT_EQ(b.On("TEXT", "GELV").size(), 1u);
    }
    // Esc at the last point: the levels are found before anything changes,
    // so the old text and every level stay, and the log says so once.
    Bench b(2);
    cad::Line first = b.Line({0, 0, 0}, {30, 0, 0});
    b.Line({50, 0, 0}, {80, 0, 0});
    b.Text("1", {0, 50, 0}, "GELV");
    b.Text("12", {3, 0, 0}, "ELEVATION");
    const std::vector<std::string> before = b.Signature();
    AttributeContext ctx = b.Context();
    EXPECT_EQ(InterpolateGroundLevels(ctx, "20"), CommandOutcome::Cancelled);
    EXPECT_EQ(b.Signature(), before);
    EXPECT_EQ(first.StartPoint().z, 0);
    ASSERT_EQ(b.On("TEXT", "GELV").size(), 1u);
    EXPECT_EQ(cad::Text(b.On("TEXT", "GELV")[0]).TextString(), "1");
    EXPECT_EQ(b.reporter.status, "Ready");
    EXPECT_EQ(std::count_if(b.reporter.logLines.begin(), b.reporter.logLines.end(),
                            [](const std::string& l) { return l.rfind("Cancel", 0) == 0; }),
              1);
    EXPECT_EQ(b.reporter.logLines.back(),
              "Cancel: Elv-set stopped at line end 2 of 2 before it changed the drawing: the ground levels and the "
              "ground-level texts on layer \"GELV\" are as they were");
}

}  // namespace
}  // namespace talvo::attributes
