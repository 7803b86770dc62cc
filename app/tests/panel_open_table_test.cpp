// A table left open while the panel's commands change the records: it never
// shows, stores or exports values older than the records.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/tests/sample_session.h"
#include "common/format.h"
#include "common/text.h"
#include "excel/xlsx_reader.h"
#include "model/config_file.h"
#include "model/records_watch.h"
#include "profile/editor/profile_controller.h"
#include "profile/plotter/recording_target.h"
#include "project/project_form.h"
#include "tables/grid_control.h"
#include "tables/grid_workbook.h"

namespace talvo::app {
namespace {

std::string Shown(double value) { return std::string(common::Trim(common::FormatNumber(value, 2))); }

TEST(OpenTable, ShowsStoresAndExportsTheDesignOfCommandsRunWhileItIsOpen) {
    testing::SampleSession sample("open-table");
    Session& s = sample.s;
    testing::LoadWithCriteria(s);

    // "SEWER" before the design: every Dia reads 0.00.
    tables::GridControl grid(tables::GridServices{s.data, s.doc, sample.reporter, sample.prompter});
    // The program's watch over the records, with the table open.
    const model::RecordsWatch watch(s.data, [&] { return std::vector<model::RecordsView*>{&grid}; });
    grid.ShowSewerTable();
    grid.MakeUndoBuffer();
    constexpr int kDia = 12, kInvUp = 16;
    const int line5 = 5 + 1;
    ASSERT_EQ(grid.Text(line5, kDia), "0.00");

    s.Click(Control::Solve);
    const float designed = s.data.SewerLines[5].Dia;
    ASSERT_GT(designed, 0);
    const auto drawingData = [&] {
        std::string all;
        const cad::Entity line = s.doc->HandleToObject(s.data.LineEntities[5]);
        for (const cad::XValue& v : line.GetXData(model::kLineApp).values) all += v.ToText() + "|";
        return all;
    };
    const std::string written = drawingData();

    // Line 5's Dia visited and left: the record and the line's drawing data
    // keep the design, and the cell shows it.
    grid.MoveTo(line5, kDia);
    EXPECT_EQ(grid.Box().text, Shown(designed));
    grid.MoveTo(line5 + 1, kDia);
    EXPECT_EQ(s.data.SewerLines[5].Dia, designed);
    EXPECT_EQ(drawingData(), written);
    EXPECT_EQ(grid.Text(line5, kDia), Shown(designed));
    EXPECT_EQ(grid.UndoCaption(), "Undo: Not possible");

    // Another design while the table stays open, then "Set EXCEL" at once:
    // the workbook holds that design for every line.
    for (int i = 1; i <= s.data.LineCount; ++i) s.data.SewerLines[static_cast<std::size_t>(i)].Mindep = 2.0f;
    s.Click(Control::Solve);
    const std::filesystem::path book = tables::CopyGridToWorkbook(grid, sample.folder);
    const excel::Workbook workbook = excel::Workbook::Open(book);
    const excel::Worksheet sheet = workbook.ReadSheet(workbook.Sheets()[workbook.ActiveSheet()].name);
    ASSERT_EQ(sheet.LastRow(), s.data.LineCount + 2);
    for (int i = 1; i <= s.data.LineCount; ++i) {
        const model::SewerLine& line = s.data.SewerLines[static_cast<std::size_t>(i)];
        const excel::CellValue dia = sheet.Cell(i + 2, kDia), invert = sheet.Cell(i + 2, kInvUp);
        ASSERT_EQ(dia.kind, excel::CellKind::Number) << i;
        EXPECT_NEAR(dia.number, line.Dia, 0.005) << i;
        EXPECT_NEAR(invert.number, line.InvUp, 0.005) << i;
    }
}

std::vector<std::string> Cells(const tables::GridControl& grid) {
    std::vector<std::string> cells;
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c) cells.push_back(grid.Text(r, c));
    return cells;
}

// The project window and the profile window's sheeting change the records
// outside the panel's commands: a table open meanwhile fills again as a
// table opened afresh (a table shows no setting of the project window: a
// line's Period column shows the line's own period).
TEST(OpenTable, ShowsWhatTheProjectWindowAndTheProfileSheetingChange) {
    testing::SampleSession sample("open-table-windows");
    Session& s = sample.s;
    testing::LoadWithCriteria(s);
    s.Click(Control::Solve);

    project::ProjectForm form(s.data, project::ProjectFormServices{[]() -> cad::CadDoc* { return nullptr; },
                                                                   sample.reporter, sample.esc, sample.prompter, {}});
    testing::SampleProfile window(sample);
    profile::editor::ProfileController& profile = window.controller;
    profile.Open();

    // The column set "Custom" shows each line's sheet number.
    for (int i = 1; i <= 20; ++i) s.data.OutputConfig.At(5, i) = 0;
    s.data.OutputConfig.At(5, 1) = 1;
    s.data.OutputConfig.At(5, 2) = 2;
    s.data.OutputConfig.At(5, 3) = 53;
    model::ConfigFile(s.data.ConfigPath).WriteOutputConfig(s.data.OutputConfig);
    const auto sewer = [](tables::GridControl& g) { g.ShowSewerTable(); };
    const auto sheets = [](tables::GridControl& g) { g.ShowColumnSet(6); };
    const auto laterals = [](tables::GridControl& g) { g.ShowLateralTable(); };
    const auto typeReturnPeriod1 = [&](const char* text) {
        form.ClickTab(project::kTabRain1);
        form.SetBoxText(0, text);
    };
    struct Case {
        const char* path;
        std::function<void(tables::GridControl&)> show;
        std::function<void()> change;
        bool shown = true;   // the change is one the table shows
    };
    const Case cases[] = {
        {"return period (1) stored by the next tab", sewer, [&] {
             typeReturnPeriod1("7");
             form.ClickTab(project::kTabRain2);
         }, false},
        {"return period (1) stored by closing", sewer, [&] {
             typeReturnPeriod1("3");
             form.ClickClose();
         }, false},
        {"sheets of 300 m", sheets, [&] { profile.ChooseSheetSize(2); }},
        {"sheeting by depth", laterals, [&] { profile.ChooseSheeting(1); }},
        {"Sheet By Lat", laterals, [&] { profile.SheetByLateral(); }},
    };
    const tables::GridServices services{s.data, s.doc, sample.reporter, sample.prompter};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        tables::GridControl grid(services);
        model::RecordsWatch watch(s.data, [&] { return std::vector<model::RecordsView*>{&grid, &profile}; });
        c.show(grid);
        const std::vector<std::string> before = Cells(grid);
        c.change();
        watch.Look();
        tables::GridControl fresh(services);
        c.show(fresh);
        if (c.shown) {
            EXPECT_NE(Cells(grid), before);
        }
        EXPECT_EQ(Cells(grid), Cells(fresh));
    }
    EXPECT_EQ(s.data.Settings.Rain1.ReturnPeriod, 3);
}

}  // namespace
}  // namespace talvo::app
