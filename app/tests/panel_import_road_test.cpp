// A network imported from a worksheet, designed in a new drawing through
// the panel's buttons: Start, Project (the project window opens on a
// drawing without lines, the criteria typed there land in its marker),
// Diameter, the synchronisation window's import, Solve and Out To file.
// What the import needs and lacks is said at the import, and every command
// that works on the records' drawing lines says once that imported lines
// have none.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/panel/commands.h"
#include "app/panel/commands_excel.h"
#include "app/panel/session.h"
#include "cad/cad.h"
#include "cad/procedures/selection_rule.h"
#include "engine/commands.h"
#include "engine/services.h"
#include "excel/sync_form.h"
#include "model/get_data_loader.h"
#include "profile/editor/profile_controller.h"
#include "profile/output/install_output.h"
#include "project/project_form.h"
#include "tables/grid_control.h"
#include "test_support/network_workbook.h"
#include "test_support/tree_network.h"
#include "test_support/scratch_dir.h"

namespace talvo::app {
namespace {

namespace fs = std::filesystem;

// A session bound to no drawing yet, with the project window's rules in
// place of its widgets.
struct NewDrawingSession {
    // `escAtPoll`: Esc held from that poll on (0 never).
    explicit NewDrawingSession(const std::string& name, std::int64_t escAtPoll = 0)
        : folder(::talvo::scratch::Dir(name)), esc(escAtPoll), s(host, reporter, prompter, esc) {
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        s.programFolder = folder.string();
        BindCommands(s);
        s.commands.showProjectWindow = [this](Session& session) {
            window = std::make_unique<project::ProjectForm>(
                session.data, project::ProjectFormServices{[&session] { return session.doc; }, session.reporter,
                                                           session.esc, session.prompter, {}});
        };
    }

    // "OK" of the synchronisation window in its import mode on `book`.
    bool Import(const fs::path& book) {
        excel::SyncForm form(folder);
        form.request.workbook = book.string();
        return RunExchangeOk(s, form);
    }

    // The criteria an engineer types into the open project window, then the
    // window's close box.
    void TypeCriteriaAndClose() {
        project::ProjectForm& w = *window;
        w.ClickTab(project::kTabBasicCriteria);
        for (const auto& [row, text] : {std::pair{0, "10"}, {1, "1"}, {2, "0.5"}}) w.SetBoxText(row, text);
        w.ClickTab(project::kTabIntensity);
        w.SelectFormula(2);
        w.ClickTab(project::kTabRain1);
        const char* rain[] = {"2", "10", "700", "10", "-0.75", "120", "700", "10", "-0.75"};
        for (int row = 0; row < 9; ++row) w.SetBoxText(row, rain[row]);
        w.Unload();
        window.reset();
    }

    // The road of a worksheet's network into the new drawing: Start,
    // Diameter, Project with the criteria typed, the import of `book` and
    // Solve.
    void ImportAndSolve(const fs::path& book) {
        s.Click(Control::Start);
        ASSERT_NE(s.doc, nullptr);
        s.doc->SaveAs(folder / "new.dxf");
        s.Click(Control::Diameter);
        s.Click(Control::Project);
        ASSERT_NE(window, nullptr) << reporter.log;
        TypeCriteriaAndClose();
        ASSERT_TRUE(Import(book)) << reporter.log;
        s.Click(Control::Solve);
        ASSERT_TRUE(s.data.DesignSinceLoad) << reporter.log;
    }

    bool Logged(const std::string& line) const {
        return std::count(reporter.logLines.begin(), reporter.logLines.end(), line) == 1;
    }
    std::int64_t Said(const std::string& text) const {
        return std::count_if(reporter.logLines.begin(), reporter.logLines.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    fs::path folder;
    cad::CadApp host;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::ScriptedEscPoll esc;
    Session s;
    std::unique_ptr<project::ProjectForm> window;
};

// The network an engineer lays out in a sheet: names at both ends, ground
// levels, lengths, own areas and end points, no sizes (a design of it
// names the downstream manholes).
model::ProjectData SheetNetwork() {
    model::ProjectData d;
    engine::testing::GenerateTreeNetwork(d, {25, 4, false});
    engine::MemoryServices sv;
    EXPECT_TRUE(engine::Solve(d, sv.services).completed) << sv.reporter.log;
    return d;
}

// Project on a drawing whose sewer layer holds no line opens the project
// window without a box, says that no line was loaded, and the criteria
// typed there are stored into the drawing's project marker.
TEST(ProjectWithoutLines, OpensTheWindowAndTheTypedCriteriaLandInTheMarker) {
    NewDrawingSession n("project-without-lines");
    n.s.Click(Control::Start);
    ASSERT_NE(n.s.doc, nullptr);
    n.prompter.shown.clear();
    n.s.Click(Control::Project);
    ASSERT_NE(n.window, nullptr) << n.reporter.log;
    EXPECT_TRUE(n.prompter.shown.empty()) << n.prompter.shown.front().text;
    EXPECT_TRUE(n.Logged("Project: no line on layer \"" + n.s.SewerLayer() +
                         "\": no line loaded; the project window opens on the criteria and tables of " +
                         n.s.doc->Name()))
        << n.reporter.log;
    EXPECT_EQ(n.Said("stopped"), 0) << n.reporter.log;
    // The tables of the drawing are read as a load reads them.
    EXPECT_GT(n.s.data.DiaCount, 0);
    EXPECT_EQ(n.s.data.LineCount, 0);
    EXPECT_TRUE(n.s.panel.IsEnabled(Control::Solve));

    n.TypeCriteriaAndClose();
    model::ProjectData stored;
    std::optional<int> index;
    ASSERT_EQ(model::ReadProjectMarker(stored, *n.s.doc, index), model::MarkerRead::Read);
    EXPECT_EQ(stored.Settings.InletTime, 10);
    EXPECT_EQ(stored.Settings.AreaCoef, 1);
    EXPECT_EQ(stored.Settings.CValue, 0.5);
    EXPECT_EQ(stored.Settings.IntensityFormula, 2);
    EXPECT_EQ(stored.Settings.Rain1.A1, 700);
    EXPECT_EQ(stored.Settings.Rain1.C1, -0.75);
}

// Esc during its read opens no window, and the one line of its stop says so.
TEST(ProjectWithoutLines, AStopOpensNoWindowAndIsSaid) {
    NewDrawingSession n("project-without-lines-esc", 1);
    n.s.Click(Control::Start);
    ASSERT_NE(n.s.doc, nullptr);
    ASSERT_EQ(n.esc.polls(), 0);
    n.s.Click(Control::Project);
    EXPECT_EQ(n.window, nullptr);
    EXPECT_TRUE(n.Logged("Cancel: Project stopped in its load: the line records are as they were; no project window "
                         "was opened: run Project again"))
        << n.reporter.log;
    EXPECT_EQ(n.Said("window"), 1);
    EXPECT_FALSE(n.s.panel.IsEnabled(Control::Solve));
}

TEST(ImportRoad, ANewDrawingDesignsTheSheetsLines) {
    NewDrawingSession n("import-road");
    const model::ProjectData network = SheetNetwork();
    const fs::path book = n.folder / "network.xlsx";
    workbook_fixture::WriteNetworkWorkbook(book, workbook_fixture::NetworkRows(network, false));

    n.s.Click(Control::Start);
    ASSERT_NE(n.s.doc, nullptr);
    n.s.doc->SaveAs(n.folder / "new.dxf");

    // What the check needs and the records lack is said with what gives it,
    // and nothing is imported.
    n.prompter.shown.clear();
    EXPECT_FALSE(n.Import(book));
    ASSERT_EQ(n.prompter.MessageTexts().size(), 1u);
    EXPECT_NE(n.prompter.MessageTexts()[0].find("press Diameter"), std::string::npos) << n.prompter.MessageTexts()[0];
    EXPECT_EQ(n.s.data.LineCount, 0);
    n.s.Click(Control::Diameter);
    ASSERT_GT(n.s.data.DiaCount, 0);
    n.prompter.shown.clear();
    EXPECT_FALSE(n.Import(book));
    ASSERT_EQ(n.prompter.MessageTexts().size(), 1u);
    EXPECT_NE(n.prompter.MessageTexts()[0].find("type the criteria in the project window"), std::string::npos)
        << n.prompter.MessageTexts()[0];
    EXPECT_EQ(n.s.data.LineCount, 0);

    n.s.Click(Control::Project);
    ASSERT_NE(n.window, nullptr);
    n.TypeCriteriaAndClose();
    n.prompter.shown.clear();
    ASSERT_TRUE(n.Import(book)) << n.reporter.log;
    EXPECT_TRUE(n.prompter.shown.empty()) << n.prompter.shown.front().text;
    ASSERT_EQ(n.s.data.LineCount, 25);
    EXPECT_TRUE(n.Logged("Import Xls: 25 lines from sheet \"Sheet1\"")) << n.reporter.log;

    // Project again: the imported lines stay.
    n.s.Click(Control::Project);
    ASSERT_NE(n.window, nullptr);
    EXPECT_EQ(n.Said("and the 25 lines imported from sheet \"Sheet1\" stay in memory"), 1) << n.reporter.log;
    n.window.reset();
    ASSERT_EQ(n.s.data.LineCount, 25);

    n.s.Click(Control::Solve);
    ASSERT_TRUE(n.s.panel.IsEnabled(Control::OutToFile)) << n.reporter.log;
    n.s.Click(Control::OutToFile);
    EXPECT_TRUE(n.Logged("Out to file...")) << n.reporter.log;
    std::ifstream in(n.folder / "new.prn", std::ios::binary);
    std::stringstream report;
    report << in.rdbuf();
    EXPECT_EQ(report.str().find('\0'), std::string::npos);
    for (std::int32_t i = 1; i <= network.LineCount; ++i)
        EXPECT_NE(report.str().find(std::string(network.SewerLines[static_cast<std::size_t>(i)].St1.Content())),
                  std::string::npos)
            << i;

    // Set Data says once why it writes nothing.
    n.prompter.shown.clear();
    n.reporter.logLines.clear();
    n.s.Click(Control::SetData);
    EXPECT_TRUE(n.Logged("Set Data: nothing written: the 25 lines imported from sheet \"Sheet1\" have no line in the "
                         "drawing, so Set Data has nothing to write; Out To file and Output keep the design"))
        << n.reporter.log;
    EXPECT_EQ(n.Said("no longer in the drawing"), 0);
    EXPECT_EQ(n.prompter.MessageTexts().size(), 1u);

    // No line was drawn to get there.
    cad::SelectionSet lines = cad::MakeSelectionSet(*n.s.doc, "check");
    lines.Select(cad::SelectMode::All, {{0, "LINE"}});
    EXPECT_TRUE(lines.Entities().empty());

    // An import over the design of imported lines says what keeps it: they
    // have no line data for Set Data to write it into.
    ASSERT_TRUE(n.Import(book)) << n.reporter.log;
    EXPECT_EQ(n.Said("the design made since the last Set Data is replaced by the sheet's lines (Out To file before "
                     "Import Xls keeps its report)"),
              1)
        << n.reporter.log;
}

// An import into a second drawing, while the records are the first's,
// makes them the second's and opens the design commands on them as a load
// does, without Project pressed again.
TEST(ImportRoad, AnImportIntoAnotherDrawingOpensTheDesignCommands) {
    NewDrawingSession n("import-road-second");
    const fs::path book = n.folder / "network.xlsx";
    workbook_fixture::WriteNetworkWorkbook(book, workbook_fixture::NetworkRows(SheetNetwork(), false));
    ASSERT_NO_FATAL_FAILURE(n.ImportAndSolve(book));
    cad::CadDoc& second = n.host.NewDocument();
    n.host.Activate(second);
    n.s.Click(Control::Start);
    ASSERT_EQ(n.s.doc, &second);
    EXPECT_FALSE(n.s.panel.IsEnabled(Control::Solve));
    n.s.Click(Control::Diameter);
    ASSERT_TRUE(n.Import(book)) << n.reporter.log;
    for (Control c : {Control::Solve, Control::Qsolve, Control::Latral, Control::Sewer})
        EXPECT_TRUE(n.s.panel.IsEnabled(c)) << CommandName(c);
    n.s.Click(Control::Solve);
    EXPECT_TRUE(n.s.data.DesignSinceLoad) << n.reporter.log;
}

// A table of imported lines edits their records, the design's only home:
// each value typed lands there, a ground level and a text as much as a
// value the drawing never holds, and so does a block pasted over several
// lines; each edit says once that the lines have no drawing line to take
// it, no box is shown and the drawing stays as it was. Out To file prints
// what was typed, and Undo takes every value back.
TEST(ImportRoad, TheSewerTableEditsTheImportedRecords) {
    NewDrawingSession n("import-road-table");
    const fs::path book = n.folder / "network.xlsx";
    workbook_fixture::WriteNetworkWorkbook(book, workbook_fixture::NetworkRows(SheetNetwork(), false));
    ASSERT_NO_FATAL_FAILURE(n.ImportAndSolve(book));
    n.reporter = {};
    n.prompter = {};
    const std::uint64_t revision = n.s.doc->Revision();
    const std::vector<model::SewerLine> before(n.s.data.SewerLines.begin(), n.s.data.SewerLines.begin() + 6);
    // As the SEWER button opens the table.
    tables::GridControl grid(tables::GridServices{n.s.data, n.s.doc, n.reporter, n.prompter});
    grid.ShowSewerTable();
    grid.MakeUndoBuffer();
    const std::string note = "SEWER table: the 25 lines imported from sheet \"Sheet1\" have no line in the drawing, so "
                             "the values entered are kept in their records only; Out To file and Output show them";

    using Line = model::SewerLine;
    struct Typed {
        std::int32_t column;   // of the SEWER table
        const char* text;
        std::function<bool(const Line&)> landed;
    };
    const Typed typed[] = {
        {1, "NEW1", [](const Line& s) { return s.St1.Trimmed() == "NEW1"; }},
        {3, "123.45", [](const Line& s) { return s.GrUp == 123.45f; }},   // the drawing line's end point
        {7, "2.5", [](const Line& s) { return s.AreaSub == 2.5f; }},      // an item of its data
        {5, "77", [](const Line& s) { return s.Len == 77; }},             // in no drawing at all
        {17, "E", [](const Line& s) { return s.Status.Trimmed() == "E"; }},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.text);
        n.reporter.logLines.clear();
        grid.MoveTo(3, t.column);   // line 2
        grid.SetBoxText(t.text, static_cast<int>(std::string_view(t.text).size()));
        EXPECT_TRUE(grid.EnterCell());
        EXPECT_TRUE(t.landed(n.s.data.SewerLines[2]));
        EXPECT_TRUE(n.Logged(note)) << n.reporter.log;
        EXPECT_EQ(n.Said("no line in the drawing"), 1) << n.reporter.log;
    }

    // Minimum depth and drop of lines 3 to 5 in one paste: one note.
    n.reporter.logLines.clear();
    grid.MoveTo(4, 14);
    grid.SelectTo(6, 15);
    grid.Paste("1.1\t0.1\r1.2\t0.2\r1.3\t0.3");
    for (std::size_t j = 3; j <= 5; ++j) {
        EXPECT_FLOAT_EQ(n.s.data.SewerLines[j].Mindep, 1.0f + 0.1f * static_cast<float>(j - 2)) << j;
        EXPECT_FLOAT_EQ(n.s.data.SewerLines[j].Drop, 0.1f * static_cast<float>(j - 2)) << j;
    }
    EXPECT_EQ(n.Said("no line in the drawing"), 1) << n.reporter.log;
    EXPECT_TRUE(n.prompter.shown.empty()) << n.prompter.shown.front().text;
    EXPECT_EQ(n.s.doc->Revision(), revision);

    n.s.Click(Control::OutToFile);
    std::ifstream in(n.folder / "new.prn", std::ios::binary);
    std::stringstream report;
    report << in.rdbuf();
    EXPECT_NE(report.str().find("NEW1"), std::string::npos) << n.reporter.log;

    for (std::size_t k = 0; k < std::size(typed) + 1; ++k) grid.UndoLastAction();
    for (std::size_t j = 1; j < before.size(); ++j) EXPECT_EQ(n.s.data.SewerLines[j], before[j]) << j;
    EXPECT_EQ(grid.UndoCaption(), "Undo: Not possible");
    EXPECT_TRUE(n.prompter.shown.empty()) << n.prompter.shown.front().text;
    EXPECT_EQ(n.s.doc->Revision(), revision);
}

// What a command that pairs the drawing's lines with the line records says
// after an import, as Set Data says it.
std::string NothingToPair(const std::string& command) {
    return command + ": nothing written: the 25 lines imported from sheet \"Sheet1\" have no line in the drawing, so " +
           command + " has nothing to write; Out To file and Output keep the design";
}

struct PairingCommand {
    Control button;
    std::string name;   // as its log names it
};

// After an import the commands that colour, label, copy or redraw the
// records' drawing lines have none: each says so once and leaves the
// drawing as it was, a line drawn since on the sewer layer included, while
// a command of the drawing alone works on that line.
TEST(ImportRoad, CommandsOnTheRecordsDrawingLinesRefuseOnceAndLeaveTheDrawing) {
    NewDrawingSession n("import-road-refusals");
    const fs::path book = n.folder / "network.xlsx";
    workbook_fixture::WriteNetworkWorkbook(book, workbook_fixture::NetworkRows(SheetNetwork(), false));
    ASSERT_NO_FATAL_FAILURE(n.ImportAndSolve(book));
    cad::Line drawn = n.s.doc->ModelSpace().AddLine({0, 0, 0}, {30, 0, 0});
    drawn.SetLayer(n.s.SewerLayer());

    const PairingCommand commands[] = {
        {Control::InvertColour, "C INV"},     {Control::LargePipes, "C"},
        {Control::Main, "Main"},              {Control::ColorZone, "Color Zone"},
        {Control::DepthVelocity, "Depth-Velocity"}, {Control::Direct, "Direct"},
        {Control::AsbuiltData, "As-built data"},    {Control::UpdateDwg, "Update DWG"},
        {Control::SetData, "Set Data"},       {Control::DsBlock, "DS Block"},
        {Control::SetDataBlock, "SetDataBlock"},
    };
    for (const PairingCommand& c : commands) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(n.s.panel.IsEnabled(c.button));
        n.reporter = {};
        n.prompter = {};
        const std::uint64_t revision = n.s.doc->Revision();
        n.s.Click(c.button);
        EXPECT_TRUE(n.Logged(NothingToPair(c.name))) << n.reporter.log;
        EXPECT_EQ(n.Said("have no line in the drawing"), 1) << n.reporter.log;
        EXPECT_EQ(n.prompter.MessageTexts().size(), 1u);
        EXPECT_EQ(n.Said("no loaded record"), 0) << n.reporter.log;
        EXPECT_EQ(n.s.doc->Revision(), revision);
        EXPECT_EQ(n.s.data.LineCount, 25);
    }

    // The profile window's SetDWG says the same, and its closing asks nothing.
    engine::RecordingErrorMarks marks;
    profile::editor::ProfileController profile(
        n.s.data, profile::editor::ControllerServices{n.reporter, n.prompter, n.esc, marks, {}, n.folder, {}});
    profile::output::InstallProfileOutput(profile, n.host, n.reporter, n.prompter, n.esc);
    profile.Open();
    n.reporter = {};
    n.prompter = {};
    std::uint64_t revision = n.s.doc->Revision();
    profile.RunOutput(profile.output.setDwg, "SetDWG");
    EXPECT_TRUE(n.Logged(NothingToPair("SetDWG"))) << n.reporter.log;
    EXPECT_EQ(n.Said("no line in the drawing, not updated"), 0) << n.reporter.log;
    EXPECT_EQ(n.prompter.MessageTexts().size(), 1u);
    n.prompter = {};
    EXPECT_FALSE(profile.CloseWindow());
    EXPECT_TRUE(n.prompter.shown.empty());
    EXPECT_EQ(n.s.doc->Revision(), revision);

    // So does a synchronisation, which would carry the sheet onto them.
    n.reporter = {};
    n.prompter = {};
    excel::SyncForm form(n.folder);
    form.request.mode = excel::ExchangeMode::From;
    form.request.workbook = book.string();
    EXPECT_FALSE(RunExchangeOk(n.s, form));
    EXPECT_TRUE(n.Logged(NothingToPair("Syncronize"))) << n.reporter.log;
    EXPECT_EQ(n.Said("not in the drawing as loaded"), 0) << n.reporter.log;
    EXPECT_EQ(n.prompter.MessageTexts().size(), 1u);
    EXPECT_EQ(n.s.doc->Revision(), revision);
    EXPECT_TRUE(n.s.data.DesignSinceLoad);

    // A command of the drawing alone measures the line drawn.
    n.reporter = {};
    n.s.Click(Control::SetLength);
    EXPECT_EQ(n.Said("total length= 30"), 1) << n.reporter.log;
}

}  // namespace
}  // namespace talvo::app
