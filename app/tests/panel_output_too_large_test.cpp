// A ground level of 1E30 typed in the SEWER table: Output opens its table on
// every other value and names the level by its line and column, as Out To
// file does, instead of a bare "Overflow" box; its depth listing leaves the
// line out rather than summing depths such as 3.777893E+22.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/read_bytes.h"
#include "app/tests/sample_session.h"
#include "common/text.h"
#include "model/field_catalogue.h"
#include "model/network_line_name.h"
#include "model/store_field.h"
#include "tables/depth_report.h"
#include "tables/grid_control.h"

namespace talvo::app {
namespace {

TEST(OutputTooLarge, AGroundLevelOf1E30IsNamedByLineAndColumn) {
    testing::SampleSession sample("output-too-large");
    Session& s = sample.s;
    model::ProjectData& d = s.data;
    testing::DesignAndSetData(sample);
    tables::GridControl grid({d, s.doc, sample.reporter, sample.prompter});
    s.commands.showOutputTable = [&grid](Session&) { grid.ShowOutputTable(); };

    // Typed in the SEWER table: the upstream ground level of line 5.
    const std::int32_t line = 5;
    grid.ShowSewerTable();
    ASSERT_EQ(common::Trim(grid.Text(0, 3)), "Gr.Elv.");
    grid.MoveTo(line + 1, 3);
    grid.SetBoxText("1E30", 4);
    grid.MoveTo(line + 2, 3);
    ASSERT_EQ(d.SewerLines[line].GrUp, 1e30f);
    ASSERT_TRUE(d.DesignSinceLoad);

    sample.reporter = {};
    sample.prompter = {};
    s.Click(Control::Output);
    const model::ColumnCells heads = model::MakeFieldCells();
    const std::string named = "The " + model::ColumnCaption(heads[37]) + " of " +
                              model::NameOfLineRecord(d.SewerLines[line], line) + " is too large to print in its column";
    EXPECT_EQ(sample.prompter.MessageTexts(),
              std::vector<std::string>{named + ": the table shows \"" + tables::kTooLargeToShow +
                                       "\" there, and the depth report leaves the line out"});
    const auto& log = sample.reporter.logLines;
    EXPECT_NE(std::find(log.begin(), log.end(), named + ": the line is left out of the depth report"), log.end())
        << sample.reporter.log;
    for (const std::string& l : log) {
        EXPECT_EQ(l.find("Overflow"), std::string::npos) << l;
        EXPECT_EQ(l.find("stopped"), std::string::npos) << l;
        EXPECT_EQ(l.find("E+"), std::string::npos) << l;
    }
    EXPECT_EQ(grid.Caption(), "OUTPUT");
    // The depth report file names the line too, and holds no such depth.
    const std::string report = testing::ReadBytes(sample.folder / tables::DepthReportFileName(d, *s.doc));
    EXPECT_NE(report.find(named), std::string::npos);
    EXPECT_EQ(report.find("E+"), std::string::npos);

    // The level typed back, Output says nothing of it.
    grid.ShowSewerTable();
    grid.MoveTo(line + 1, 3);
    grid.SetBoxText("25", 2);
    grid.MoveTo(line + 2, 3);
    sample.prompter = {};
    s.Click(Control::Output);
    EXPECT_TRUE(sample.prompter.MessageTexts().empty());
}

}  // namespace
}  // namespace talvo::app
