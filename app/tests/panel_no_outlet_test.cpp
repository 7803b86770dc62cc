// A branch drawn 1.5 m beside its junction designs as a network of its own:
// Solve, Qsolve and Latral name its last line with the flow that leaves the
// network there, and count it in their closing line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/tests/fresh_town.h"
#include "test_support/sample_design.h"

namespace talvo::app {
namespace {

using testing::Said;

std::string Flow(float qd) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", qd);
    return text;
}

// A trunk of three lines down to the outlet at (0,0); a branch of two whose
// last line ends 1.5 m beside the trunk's junction at (100,0).
void DrawTrunkAndShortBranch(testing::FreshTown& t) {
    t.Line({150, 0, 0}, {100, 0, 0});
    t.Line({100, 0, 0}, {50, 0, 0});
    t.Line({50, 0, 0}, {0, 0, 0});
    t.Line({100, 120, 0}, {100, 60, 0});
    t.Line({100, 60, 0}, {100, 1.5, 0});
    t.Outlet({0, 0, 0}, "500");
    const std::pair<cad::Point3, double> levels[] = {
        {{150, 0, 0}, 12.0}, {{100, 0, 0}, 11.6}, {{50, 0, 0}, 11.2},
        {{0, 0, 0}, 10.8},   {{100, 120, 0}, 13.0}, {{100, 60, 0}, 12.3},
    };
    for (const auto& [at, level] : levels) t.SpotHeight(at, level);
}

TEST(NoOutlet, ABranchEndingBesideItsJunctionIsNamedWithItsFlow) {
    testing::FreshTown t("no-outlet");
    DrawTrunkAndShortBranch(t);
    for (Control c : {Control::Start, Control::Edit, Control::Match, Control::SetLateral, Control::Mhname,
                      Control::ElvSet, Control::Gelv, Control::GetData})
        t.Click(c);
    model::ProjectData& d = t.s.data;
    ASSERT_EQ(d.LineCount, 5) << t.reporter.log;
    attributes::testing::EnterSampleCriteria(d);
    for (std::int32_t i = 1; i <= d.LineCount; ++i) d.SewerLines[static_cast<std::size_t>(i)].AreaSub = 0.5f;
    // The branch's last line by its end.
    std::int32_t shortLine = 0;
    for (std::int32_t i = 1; i <= d.LineCount; ++i)
        if (d.SewerLines[static_cast<std::size_t>(i)].Y2 == 2 || d.SewerLines[static_cast<std::size_t>(i)].Y2 == 1)
            shortLine = i;
    ASSERT_GT(shortLine, 0);

    for (Control c : {Control::Solve, Control::Qsolve, Control::Latral}) {
        SCOPED_TRACE(SpecOf(c).caption);
        t.reporter.logLines.clear();
        t.Click(c);
        ASSERT_TRUE(d.DesignSinceLoad) << t.reporter.log;
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(shortLine)];
        const float qd = d.LineResults[static_cast<std::size_t>(shortLine)].Qd;
        EXPECT_GT(qd, 0);
        const std::vector<std::string> named = Said(t.reporter, "No outlet: ");
        ASSERT_EQ(named.size(), 1u) << t.reporter.log;
        EXPECT_NE(named[0].find("(" + std::string(s.St1.Trimmed()) + "-"), std::string::npos) << named[0];
        EXPECT_NE(named[0].find("its " + Flow(qd) + " l/s leave the network there"), std::string::npos) << named[0];
        EXPECT_TRUE(Said(t.reporter, "All lines hold").empty()) << t.reporter.log;
        EXPECT_EQ(Said(t.reporter, "; 1 line ends where no line continues and no outlet block stands").size(), 1u)
            << t.reporter.log;
    }
}

}  // namespace
}  // namespace talvo::app
