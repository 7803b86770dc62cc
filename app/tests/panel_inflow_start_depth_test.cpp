// An inflow block whose INV gives a start depth the design does not take
// (deeper than 10 m, or a crown above the ground) is named at the load and
// at Solve with the block's INV and what the design does instead; Set Data
// keeps the engineer's INV, or names what replaces it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/fresh_town.h"
#include "test_support/sample_design.h"

namespace talvo::app {
namespace {

using testing::Said;

std::string InvOf(const cad::BlockReference& b) {
    for (const cad::Attribute& a : b.GetAttributes())
        if (common::Trim(a.TagString()) == "INV") return a.TextString();
    return "<none>";
}

// Three lines in a row down to the outlet at (0,0), the head's manhole at
// ground 24.20, and an inflow block there giving a 300 mm pipe and `inv`.
cad::BlockReference DrawRowWithInflow(testing::FreshTown& t, const std::string& inv) {
    t.Line({150, 0, 0}, {100, 0, 0});
    t.Line({100, 0, 0}, {50, 0, 0});
    t.Line({50, 0, 0}, {0, 0, 0});
    t.Outlet({0, 0, 0}, "500");
    const std::pair<cad::Point3, double> levels[] = {
        {{150, 0, 0}, 24.2}, {{100, 0, 0}, 23.8}, {{50, 0, 0}, 23.4}, {{0, 0, 0}, 23.0}};
    for (const auto& [at, level] : levels) t.SpotHeight(at, level);
    cad::BlockReference b = t.doc.ModelSpace().InsertBlock({150, 0, 0}, "IN-OUT", 1, 1, 1, 0);
    for (cad::Attribute a : b.GetAttributes()) {
        if (common::Trim(a.TagString()) == "INV") a.SetTextString(inv);
        if (common::Trim(a.TagString()) == "DIA") a.SetTextString("300");
    }
    return b;
}

// The head line: the one that starts at the block.
std::int32_t HeadLine(const model::ProjectData& d) {
    for (std::int32_t i = 1; i <= d.LineCount; ++i)
        if (d.SewerLines[static_cast<std::size_t>(i)].X1 == 150) return i;
    return 0;
}

TEST(InflowStartDepth, ADepthTheDesignDoesNotTakeIsNamedAndTheBlockKeepsItsInv) {
    struct Case {
        const char* inv;
        const char* atLoad;   // what the load and Solve say after the line's names
        const char* kept;     // what Set Data says of the block
    };
    const Case cases[] = {
        {"13.70",
         "its inflow block's INV 13.70 gives the start depth 10.20 m under the ground 24.20, more than the 10 m the "
         "design takes: the design lays the line from the ground (start depth 0)",
         "its inflow block keeps its INV 13.70 (start depth 10.20 m, more than the 10 m the design takes); the "
         "line's data holds the start depth 0 the design laid it with"},
        {"1e5",
         "its inflow block's INV 1e5 puts the line's crown above the ground 24.20 (start depth -99976.10 m): the "
         "design lays the line from the ground (start depth 0)",
         "its inflow block keeps its INV 1e5 (start depth -99976.10 m: the crown above the ground, which the design "
         "does not take); the line's data holds the start depth 0 the design laid it with"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inv);
        testing::FreshTown t(std::string("inflow-start-depth-") + c.inv);
        const cad::BlockReference block = DrawRowWithInflow(t, c.inv);
        for (Control k : {Control::Start, Control::Edit, Control::Match, Control::SetLateral, Control::Mhname,
                          Control::ElvSet, Control::Gelv, Control::GetData})
            t.Click(k);
        model::ProjectData& d = t.s.data;
        const std::int32_t head = HeadLine(d);
        ASSERT_GT(head, 0) << t.reporter.log;
        const std::string names = std::string(d.SewerLines[static_cast<std::size_t>(head)].St1.Trimmed()) + "-" +
                                  std::string(d.SewerLines[static_cast<std::size_t>(head)].St2.Trimmed());
        EXPECT_EQ(Said(t.reporter, "line " + names + ": " + c.atLoad).size(), 1u) << t.reporter.log;

        // The criteria an engineer enters leave the head's start depth as loaded.
        const float loaded = d.SewerLines[static_cast<std::size_t>(head)].Mindep;
        attributes::testing::EnterSampleCriteria(d);
        d.SewerLines[static_cast<std::size_t>(head)].Mindep = loaded;
        for (std::int32_t i = 1; i <= d.LineCount; ++i) d.SewerLines[static_cast<std::size_t>(i)].AreaSub = 0.5f;
        t.reporter.logLines.clear();
        t.Click(Control::Solve);
        ASSERT_TRUE(d.DesignSinceLoad) << t.reporter.log;
        EXPECT_EQ(Said(t.reporter, "Start depth: line " + std::to_string(head) + " (" + names + "): " + c.atLoad).size(),
                  1u)
            << t.reporter.log;
        EXPECT_EQ(d.SewerLines[static_cast<std::size_t>(head)].Mindep, 0);

        t.reporter.logLines.clear();
        t.Click(Control::SetData);
        EXPECT_EQ(InvOf(block), c.inv) << t.reporter.log;
        EXPECT_EQ(Said(t.reporter, "Set Data: line " + names + ": " + c.kept).size(), 1u) << t.reporter.log;

        // The next load reads the engineer's INV again, and says so again.
        t.reporter.logLines.clear();
        t.Click(Control::GetData);
        EXPECT_EQ(Said(t.reporter, "line " + names + ": " + c.atLoad).size(), 1u) << t.reporter.log;
    }
}

// A start depth typed for the line since replaces the INV the design did
// not take, and Set Data names the replacement.
TEST(InflowStartDepth, ADepthTypedSinceReplacesTheInvTheDesignDidNotTake) {
    testing::FreshTown t("inflow-start-depth-typed");
    const cad::BlockReference block = DrawRowWithInflow(t, "13.70");
    for (Control k : {Control::Start, Control::Edit, Control::Match, Control::SetLateral, Control::Mhname,
                      Control::ElvSet, Control::Gelv, Control::GetData})
        t.Click(k);
    model::ProjectData& d = t.s.data;
    const std::int32_t head = HeadLine(d);
    ASSERT_GT(head, 0) << t.reporter.log;
    attributes::testing::EnterSampleCriteria(d);
    d.SewerLines[static_cast<std::size_t>(head)].Mindep = 1.5f;
    for (std::int32_t i = 1; i <= d.LineCount; ++i) d.SewerLines[static_cast<std::size_t>(i)].AreaSub = 0.5f;
    t.reporter.logLines.clear();
    t.Click(Control::Solve);
    ASSERT_TRUE(d.DesignSinceLoad) << t.reporter.log;
    EXPECT_TRUE(Said(t.reporter, "Start depth: ").empty()) << t.reporter.log;

    t.reporter.logLines.clear();
    t.Click(Control::SetData);
    const std::string level = InvOf(block);
    EXPECT_EQ(level, "22.40");
    EXPECT_EQ(Said(t.reporter, "its inflow block's INV 13.70, which the design did not take (start depth 10.20 m, "
                               "more than the 10 m the design takes), is replaced by " +
                                   level + " from the line's start depth 1.50")
                  .size(),
              1u)
        << t.reporter.log;
    t.reporter.logLines.clear();
    t.Click(Control::GetData);
    EXPECT_TRUE(Said(t.reporter, "the design lays the line from the ground").empty()) << t.reporter.log;
    EXPECT_NEAR(d.SewerLines[static_cast<std::size_t>(head)].Mindep, 1.5, 1e-4);
}

}  // namespace
}  // namespace talvo::app
