// Two drawings open, a design made on one and not yet written into it:
// while the other is chosen in Active Document, the commands of the records
// refuse, the other commands work on that drawing as one without loaded
// records, and nothing of the design reaches it; once the records' own
// drawing is chosen again, every command works on the design as before the
// switch, without a Get Data that would replace it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/tests/sample_session.h"
#include "cad/entities/block_reference.h"
#include "common/text.h"
#include "model/xdata_formats.h"
#include "tables/grid_control.h"

namespace talvo::app {
namespace {

namespace fs = std::filesystem;

std::set<Control> EnabledControls(const ControlPanel& panel) {
    std::set<Control> on;
    for (const ControlSpec& spec : ControlSpecs())
        if (panel.IsEnabled(spec.id)) on.insert(spec.id);
    return on;
}

bool LogHas(const std::vector<std::string>& lines, std::size_t from, const std::string& part) {
    return std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// The choice of a drawing in the Active Document box, as the user makes it.
void Choose(Session& s, const cad::CadDoc& doc) {
    const std::vector<std::string>& items = s.panel.Box(Control::DocumentBox).items;
    const auto at = std::find(items.begin(), items.end(), doc.Name());
    ASSERT_NE(at, items.end()) << doc.Name();
    s.panel.Choose(Control::DocumentBox, static_cast<int>(at - items.begin()));
    ASSERT_EQ(s.doc, &doc);
}

TEST(SwitchDrawings, BackOnTheRecordsDrawingTheDesignIsWorkedOnWithoutALoad) {
    testing::SampleSession sample("switch-drawings");
    Session& s = sample.s;
    cad::CadDoc& town = *sample.host.ActiveDocumentOrNull();
    town.SaveAs(sample.folder / "town-network.dxf");   // the reports land beside it
    // The other drawing is a copy of the town: its lines carry the same
    // handles as the records' lines, so nothing may pair them by handle.
    const fs::path copy = sample.folder / "other-town.dxf";
    fs::copy_file(TALVO_SOURCE_DIR "/samples/town-network.dxf", copy);
    cad::CadDoc& other = sample.host.Open(copy);
    sample.host.Activate(town);
    testing::LoadWithCriteria(s);
    s.Click(Control::Solve);
    ASSERT_TRUE(s.data.DesignSinceLoad) << sample.reporter.log;
    ASSERT_TRUE(s.data.DesignNotInDrawing);
    const std::set<Control> enabled = EnabledControls(s.panel);
    const std::vector<model::SewerLine> designed = s.data.SewerLines;
    const std::vector<model::LineResult> results = s.data.LineResults;
    const std::vector<model::EntityHandle> entities = s.data.LineEntities;
    const model::PathTable paths = s.data.PathTable;

    tables::GridControl grid({s.data, s.doc, sample.reporter, sample.prompter});
    s.commands.showOutputTable = [&grid](Session& session) {
        if (grid.ShowOutputTable()) session.reporter.LogMessage("output table shown");
    };
    const Control worked[] = {Control::Output, Control::SetData, Control::Qsolve};

    ASSERT_NO_FATAL_FAILURE(Choose(s, other));
    for (Control c : kRecordCommands) EXPECT_FALSE(s.panel.IsEnabled(c)) << CommandName(c);
    const std::uint64_t otherRevision = other.Revision();
    for (Control c : worked) {
        SCOPED_TRACE(CommandName(c) + " on the other drawing");
        sample.prompter = {};
        s.Click(c);
        const std::vector<std::string> boxes = sample.prompter.MessageTexts();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("the loaded records belong to town-network.dxf"), std::string::npos) << boxes[0];
    }
    EXPECT_EQ(other.Revision(), otherRevision);
    EXPECT_FALSE(LogHas(sample.reporter.logLines, 0, "output table shown"));

    // The engineer works on the other drawing: Direct finds none of its
    // lines loaded, though they carry the records' handles, so nothing of
    // the design colours its arrows; its capture, one line fewer, numbers
    // its own lines and leaves the records' as they are.
    s.Click(Control::Direct);
    std::int32_t arrows = 0, coloured = 0;
    for (const cad::Entity& e : other.ModelSpace().Entities())
        if (e.Type() == "INSERT" && common::SameName(cad::BlockReference(e).Name(), "swd")) {
            ++arrows;
            coloured += e.Color() != cad::kColorByLayer;
        }
    EXPECT_EQ(arrows, s.data.LineCount);
    EXPECT_EQ(coloured, 0) << "arrows coloured by the design of town-network.dxf";
    for (cad::Entity e : other.ModelSpace().Entities())
        if (e.Type() == "LINE" && common::SameName(e.Layer(), "SEWER")) {
            e.Erase();
            break;
        }
    for (Control c : {Control::Edit, Control::Match, Control::Mhname}) s.Click(c);
    const std::uint64_t otherWorked = other.Revision();

    // Project on a new drawing without lines reads only its criteria and
    // tables: the records' commands stay held for their own drawing.
    cad::CadDoc& blank = sample.host.NewDocument();
    s.DocumentBoxFocused();   // the box lists the drawings open now
    ASSERT_NO_FATAL_FAILURE(Choose(s, blank));
    s.Click(Control::Start);
    const std::size_t beforeProject = sample.reporter.logLines.size();
    s.Click(Control::Project);
    ASSERT_TRUE(LogHas(sample.reporter.logLines, beforeProject, "no line loaded")) << sample.reporter.log;
    EXPECT_FALSE(s.panel.IsEnabled(Control::Output));

    ASSERT_NO_FATAL_FAILURE(Choose(s, town));
    EXPECT_EQ(EnabledControls(s.panel), enabled);
    EXPECT_EQ(s.data.SewerLines, designed);
    EXPECT_EQ(s.data.LineResults, results);
    EXPECT_EQ(s.data.LineEntities, entities) << "the records' lines are still the town's";
    EXPECT_EQ(s.data.PathTable, paths);
    EXPECT_TRUE(s.data.DesignSinceLoad);
    EXPECT_TRUE(s.data.DesignNotInDrawing);

    const std::size_t from = sample.reporter.logLines.size();
    sample.prompter = {};
    s.Click(Control::Output);
    EXPECT_TRUE(LogHas(sample.reporter.logLines, from, "output table shown")) << sample.reporter.log;
    EXPECT_EQ(grid.Rows(), s.data.LineCount + 2);
    s.Click(Control::SetData);
    EXPECT_FALSE(s.data.DesignNotInDrawing) << "Set Data wrote the design";
    for (std::int32_t i = 1; i <= s.data.LineCount; ++i) {
        const cad::Entity line = town.HandleToObject(s.data.LineEntities[static_cast<std::size_t>(i)]);
        model::SewerLine written;
        model::ReadLineXData(line.GetXData(model::kLineApp), written, true);
        const model::SewerLine& d = designed[static_cast<std::size_t>(i)];
        ASSERT_EQ(std::make_tuple(written.Dia, written.Slope, written.InvUp), std::make_tuple(d.Dia, d.Slope, d.InvUp))
            << "line " << i;
    }
    s.Click(Control::Qsolve);
    EXPECT_TRUE(s.data.DesignNotInDrawing) << "Qsolve checked the design";
    EXPECT_TRUE(s.data.DesignSinceLoad);
    for (const std::string& box : sample.prompter.MessageTexts())
        EXPECT_EQ(box.find("belong to"), std::string::npos) << box;
    EXPECT_FALSE(LogHas(sample.reporter.logLines, from, "Get data")) << "no load ran";
    EXPECT_FALSE(LogHas(sample.reporter.logLines, from, "is replaced")) << sample.reporter.log;
    EXPECT_EQ(other.Revision(), otherWorked) << "the design went into the town only";
}

}  // namespace
}  // namespace talvo::app
