// A table left open while the panel's commands change the records: it never
// shows, stores or exports values older than the records.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/tests/sample_session.h"
#include "common/format.h"
#include "common/text.h"
#include "excel/xlsx_reader.h"
#include "tables/grid_control.h"
#include "tables/grid_workbook.h"
#include "test_support/sample_design.h"

namespace talvo::app {
namespace {

std::string Shown(double value) { return std::string(common::Trim(common::FormatNumber(value, 2))); }

TEST(OpenTable, ShowsStoresAndExportsTheDesignOfCommandsRunWhileItIsOpen) {
    testing::SampleSession sample("open-table");
    Session& s = sample.s;
    for (Control c : {Control::Start, Control::Edit, Control::Match, Control::ElvSet, Control::Gelv, Control::Region,
                      Control::SetArea, Control::GetData})
        s.Click(c);
    attributes::testing::EnterSampleCriteria(s.data);

    // "SEWER" before the design: every Dia reads 0.00.
    tables::GridControl grid(tables::GridServices{s.data, s.doc, sample.reporter, sample.prompter});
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

}  // namespace
}  // namespace talvo::app
