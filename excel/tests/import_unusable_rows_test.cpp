// What an import cannot use is said where it is read, once: rows it can
// make no line of are named and left out, so that the check pass and Solve
// never meet them; an import the tables or criteria do not allow yet says
// what gives them, and changes nothing.

#include <gtest/gtest.h>

#include <algorithm>

#include "cad/cad_app.h"
#include "common/print_form.h"
#include "excel/exchange.h"
#include "excel/sheet_notes.h"
#include "excel/tests/test_support.h"
#include "test_support/network_workbook.h"

namespace talvo::excel {
namespace {

using namespace testing;
using workbook_fixture::NetworkRows;
using workbook_fixture::SheetRow;
using workbook_fixture::WriteNetworkWorkbook;

struct ImportRun {
    cad::CadApp app;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::NeverEsc esc;
    model::ProjectData data;
    ExchangeResult result;

    ImportRun(const model::ProjectData& before, const fs::path& book) : data(before) {
        ExchangeRequest r;
        r.workbook = book.string();
        ExcelContext ctx{data, &app.NewDocument(), reporter, prompter, esc};
        result = RunExchange(ctx, r);
    }
    std::int64_t Said(const std::string& text) const {
        std::int64_t n = 0;
        for (const std::string& l : reporter.logLines) n += l.find(text) != std::string::npos;
        return n;
    }
};

std::string Names(const model::SewerLine& s) {
    return std::string(s.St1.Content()) + " - " + std::string(s.St2.Content());
}

// Sheet row of line i: two heading rows above the lines.
int RowOf(int i) { return i + 2; }

TEST(ImportUnusableRows, EachIsNamedOnceAndLeftOut) {
    const model::ProjectData designed = DesignedNetwork(30, 7);
    const auto& line = designed.SewerLines;
    std::vector<SheetRow> rows = NetworkRows(designed, false);
    const auto cell = [&](int i, int field) -> workbook_fixture::SheetCell& {
        return rows[static_cast<std::size_t>(i - 1)][field];
    };
    const auto plain = [](double v) { return common::PlainForm(v, common::Precision::Single); };
    struct Case {
        int line;
        std::string why;
    };
    // Each damage, and what the log says of its row.
    cell(3, kLength) = std::string("60,00");
    cell(5, kGrUp) = std::string("101,20");
    cell(6, kArea2) = std::string("0,5 ha");
    cell(7, kGrDown) = 1e30;
    cell(9, kTo) = std::string(line[9].St1.Content());
    cell(10, kX2) = double{line[10].X1};
    cell(10, kY2) = double{line[10].Y1};
    cell(11, kDia) = 1e39;
    rows.push_back(rows[1]);   // line 2 again, below the last line
    const Case named[] = {
        {3, "Length (column E) \"60,00\" is no number: write it with a decimal point, 60.00"},
        {5, "Gr.El.From (column C) \"101,20\" is no number: write it with a decimal point, 101.20"},
        {7, "Gr.El.To (column D) holds 1E+30, more than the line records, tables and reports hold (at most "
            "21474836.47)"},
        {9, "its two ends are one point (manhole " + std::string(line[9].St1.Content()) + " at both ends)"},
        {10, "its two ends are one point (both ends at (" + plain(line[10].X1) + ", " + plain(line[10].Y1) + "))"},
        {11, "Dia (column K) holds 1E+39, more than the line records, tables and reports hold (at most "
             "21474836.47)"},
        {31, "it repeats the manhole pair of row " + std::to_string(RowOf(2)) + ", which is the line"},
    };
    const fs::path book = Scratch("unusable") / "layout.xlsx";
    WriteNetworkWorkbook(book, rows);

    ImportRun run(designed, book);
    EXPECT_EQ(run.result.outcome, ExchangeOutcome::Completed) << run.reporter.log;
    EXPECT_EQ(run.result.leftOut, 7);
    ASSERT_EQ(run.data.LineCount, 24) << run.reporter.log;
    // In sheet order under one heading, each once.
    auto at = std::find(run.reporter.logLines.begin(), run.reporter.logLines.end(),
                        "Import Xls: 7 rows of sheet \"Sheet1\" left out; the import makes no line of them:");
    ASSERT_NE(at, run.reporter.logLines.end()) << run.reporter.log;
    for (const Case& c : named) {
        const model::SewerLine& s = line[static_cast<std::size_t>(c.line == 31 ? 2 : c.line)];
        const std::string to = c.line == 9 ? std::string(s.St1.Content()) : std::string(s.St2.Content());
        const std::string entry = "  row " + std::to_string(RowOf(c.line)) + " (" + std::string(s.St1.Content()) +
                                  " - " + to + "): " + c.why;
        EXPECT_EQ(*++at, entry);
        EXPECT_EQ(run.Said("row " + std::to_string(RowOf(c.line)) + " "), 1) << entry;
    }
    EXPECT_EQ(run.Said("Import Xls: 24 lines from sheet \"Sheet1\"; 7 rows left out (named above)"), 1);
    EXPECT_EQ(run.reporter.logLines.back(),
              "Import Xls: the design lacks the lines of the 7 rows left out (named above)");
    // An own area that is no number reads 0, and its line says so, once.
    EXPECT_EQ(run.Said("  row " + std::to_string(RowOf(6)) + ", column I (Area2): \"0,5 ha\" is no number; line " +
                       Names(line[6]) + " takes Area2 0"),
              1)
        << run.reporter.log;
    // Nothing the import left out reaches the check in the engine's words.
    for (const char* engineWords : {"Lenght", "Gr.elv", "Gr.Slope", "Sewer in Loop", "entering it", "Overflow"})
        EXPECT_EQ(run.Said(engineWords), 0) << engineWords << "\n" << run.reporter.log;
    EXPECT_TRUE(run.prompter.shown.empty()) << run.prompter.shown.front().text;
    for (std::int32_t j = 1; j <= run.data.LineCount; ++j) {
        const model::SewerLine& s = run.data.SewerLines[static_cast<std::size_t>(j)];
        EXPECT_NE(s.St1, s.St2) << j;
        EXPECT_GT(s.Len, 4) << j;
        EXPECT_LT(s.GrDown, 1000) << j;
    }
    EXPECT_EQ(run.data.ImportedSheet, "Sheet1");
}

// The check pass designs the sheet's lines with the diameter table and the
// criteria in memory: an import without them says what gives them (the
// Diameter button, the project window) and changes nothing. So does a sheet
// none of whose rows gives a line.
TEST(ImportUnusableRows, WhatTheCheckNeedsIsSaidAndNothingChanges) {
    const model::ProjectData designed = DesignedNetwork(6, 3);
    const fs::path dir = Scratch("refused");
    const fs::path good = dir / "good.xlsx";
    WriteNetworkWorkbook(good, NetworkRows(designed, false));
    std::vector<SheetRow> commaRows = NetworkRows(designed, false);
    for (SheetRow& r : commaRows) r[kLength] = std::string("45,5");
    const fs::path comma = dir / "comma.xlsx";
    WriteNetworkWorkbook(comma, commaRows);

    model::ProjectData noTable = designed, noC = designed, noAreaCoef = designed;
    noTable.DiaCount = 0;
    noC.Settings.CValue = 0;
    noAreaCoef.Settings.AreaCoef = 0;
    struct Case {
        const char* name;
        const model::ProjectData& before;
        const fs::path& book;
        std::string message;
    };
    const Case cases[] = {
        {"no diameter table", noTable, good,
         "The diameter table holds no rows, and the check of the imported lines takes their sizes from it: press "
         "Diameter to load the drawing's table, then import again. Nothing imported."},
        {"no run-off coefficient", noC, good,
         "Error in criteria: the run-off coefficient C is 0 and must be above 0: type the criteria in the project "
         "window (Project, \"Basic Criteria\"), then import again. Nothing imported."},
        {"no area coefficient", noAreaCoef, good,
         "Error in criteria: the area coefficient is 0 and must be above 0: type the criteria in the project window "
         "(Project, \"Basic Criteria\"), then import again. Nothing imported."},
        {"no row gives a line", designed, comma,
         "No row of sheet \"Sheet1\" gives a line (see the log): nothing imported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportRun run(c.before, c.book);
        EXPECT_EQ(run.result.outcome, ExchangeOutcome::Refused);
        ASSERT_EQ(run.prompter.shown.size(), 1u) << run.reporter.log;
        EXPECT_EQ(run.prompter.shown[0].text, c.message);
        EXPECT_EQ(run.Said("Import Xls: " + c.message), 1) << run.reporter.log;
        EXPECT_EQ(run.data.SewerLines, c.before.SewerLines);
        EXPECT_EQ(run.data.LineCount, c.before.LineCount);
        EXPECT_EQ(run.data.Settings, c.before.Settings);
        EXPECT_TRUE(run.data.ImportedSheet.empty());
    }
}

}  // namespace
}  // namespace talvo::excel
