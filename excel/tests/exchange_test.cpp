// "OK" of the synchronisation window: the list of a sheet, the import, the
// synchronisation with the drawing's lines, and the refusals that change
// nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <random>
#include <sstream>
#include <utility>

#include "cad/cad_app.h"
#include "cad/dxf/dxf_io.h"
#include "cad/entities/line.h"
#include "excel/asbuilt_data.h"
#include "excel/exchange.h"
#include "excel/import_sheet.h"
#include "excel/row_match.h"
#include "excel/sheet_notes.h"
#include "common/format.h"
#include "common/print_form.h"
#include "common/text.h"
#include "excel/tests/test_support.h"
#include "model/xdata_formats.h"
#include "tables/output_report.h"

namespace talvo::excel {
namespace {

using namespace testing;

TEST(Import, DesignedNetworkComesBackAndPassesTheCheck) {
    const model::ProjectData designed = DesignedNetwork(40, 11);
    const fs::path dir = Scratch("import");
    const fs::path book = OpenpyxlBook(dir, "net",
                                       "{\"sheets\": [{\"name\": \"Notes\", \"active\": true, \"rows\": [[\"x\"]]}, "
                                       "{\"name\": \"Lines\", \"rows\": " +
                                           NetworkSheetRows(designed) + "}]}");
    model::ProjectData tables;
    engine::testing::GenerateTreeNetwork(tables, {5, 3, false});
    Bench b(tables);
    // Handles of an earlier load, which the imported lines must not inherit.
    for (std::size_t j = 1; j < b.data.LineEntities.size(); ++j) b.data.LineEntities[j] = 0x100 + j;

    ExchangeRequest r = Request(book, ExchangeMode::Import);
    ExcelContext ctx = b.Context();
    const ExchangeResult result = RunExchange(ctx, r);
    ASSERT_EQ(result.outcome, ExchangeOutcome::Completed) << b.reporter.log;
    ASSERT_EQ(b.data.LineCount, 40);
    for (std::int32_t j = 1; j <= 40; ++j) {
        const model::SewerLine& got = b.data.SewerLines[static_cast<std::size_t>(j)];
        const model::SewerLine& want = designed.SewerLines[static_cast<std::size_t>(j)];
        EXPECT_EQ(got.St1, want.St1);
        EXPECT_EQ(got.St2, want.St2);
        // Sizes, slopes and inverts are the check pass's own after it.
        for (auto f : {&model::SewerLine::GrUp, &model::SewerLine::GrDown, &model::SewerLine::Len,
                       &model::SewerLine::AreaSub, &model::SewerLine::X1, &model::SewerLine::Y2})
            EXPECT_EQ(got.*f, want.*f) << j;
        EXPECT_EQ(b.data.LineEntities.at(static_cast<std::size_t>(j)), 0u);
    }
    EXPECT_EQ(b.data.Settings.ProjectName, "UNNAME");
    EXPECT_EQ(b.data.Settings.MinCover, 1.5);
    EXPECT_EQ(b.data.SolveMode, "D");
    EXPECT_GE(b.data.SheetCount, 1);
    EXPECT_TRUE(b.Logged("Import Xls"));
    EXPECT_TRUE(b.Logged("Import & Syncronize..."));
    EXPECT_EQ(b.reporter.percent, "Import & Syncronize...");
    EXPECT_TRUE(b.prompter.shown.empty()) << b.prompter.shown.front().text;
}

// An import replaces the records: when they held a design that no line's
// data holds (made since the last Set Data, or by the check of an earlier
// import), the log says so, as Get Data does, with what keeps it: Set Data
// for lines loaded from the drawing, the report for imported lines, which
// have no line data.
TEST(Import, ReplacingADesignNotInTheDrawingIsSaid) {
    const model::ProjectData designed = DesignedNetwork(12, 5);
    const fs::path book = NetworkBook(Scratch("import-again"), designed);
    model::ProjectData tables;
    engine::testing::GenerateTreeNetwork(tables, {5, 3, false});
    Bench b(tables);
    const std::string said = "Import Xls loaded the records from sheet \"Lines\": the design made since the last Set "
                             "Data is replaced by the sheet's lines (";
    struct Case {
        const char* name;
        bool designBefore;
        const char* importedBefore;   // the sheet the records came from; "" for a load
        std::string keep;             // empty: nothing said
    };
    const Case cases[] = {
        {"records as loaded", false, "", ""},
        {"a design since the last Set Data", true, "", "Set Data before Import Xls to keep it)"},
        {"after an import", true, "Lines", "Out To file before Import Xls keeps its report)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.data.DesignNotInDrawing = c.designBefore;
        b.data.ImportedSheet = c.importedBefore;
        b.reporter = {};
        ExchangeRequest r = Request(book, ExchangeMode::Import);
        ExcelContext ctx = b.Context();
        ASSERT_EQ(RunExchange(ctx, r).outcome, ExchangeOutcome::Completed) << b.reporter.log;
        EXPECT_EQ(b.LoggedPart(said), !c.keep.empty()) << b.reporter.log;
        if (!c.keep.empty()) EXPECT_TRUE(b.Logged(said + c.keep)) << b.reporter.log;
        // The check designed the imported lines: a design no drawing holds.
        EXPECT_TRUE(b.data.DesignNotInDrawing);
        EXPECT_EQ(b.data.ImportedSheet, "Lines");
    }
}

// The text of column `head` (its first header line, as the report prints
// it) on each row of the report's first table.
std::vector<std::string> ReportColumn(const std::string& report, const std::string& head) {
    const std::vector<std::string> lines = Lines(report);
    auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("No.   ", 0) == 0; });
    if (header == lines.end()) return {};
    const std::size_t at = header->find(head);
    if (at == std::string::npos) return {};
    std::vector<std::string> cells;
    for (auto l = header + 3; l != lines.end() && l->rfind("------", 0) != 0; ++l)
        cells.emplace_back(common::Trim(l->substr(at, head.size())));
    return cells;
}

// What the sheet does not give an imported line, the line holds as a fresh
// drawn line loads with: the lateral name, status and conduit "0", a name
// of a column not taken blank; never the NULs of a record never written,
// which the report would print in its Conduit Type and Status columns (nor
// the NULs of a header never written, for a field the catalogue gives none).
TEST(Import, WhatTheSheetDoesNotGiveReadsAsAFreshLoadedLine) {
    const model::ProjectData designed = DesignedNetwork(12, 5);
    const fs::path book = NetworkBook(Scratch("import-texts"), designed);
    model::SewerLine fresh;
    model::ReadLineXData(model::DefaultLineXData(1), fresh, true);
    for (const bool toTaken : {true, false}) {
        SCOPED_TRACE(toTaken ? "every column taken" : "To not taken");
        Bench b(designed);
        ExchangeRequest r = Request(book, ExchangeMode::Import);
        r.columns.taken[kTo] = toTaken;
        ExcelContext ctx = b.Context();
        ASSERT_EQ(RunExchange(ctx, r).outcome, ExchangeOutcome::Completed) << b.reporter.log;
        for (std::int32_t j = 1; j <= b.data.LineCount; ++j) {
            const model::SewerLine& s = b.data.SewerLines[static_cast<std::size_t>(j)];
            EXPECT_EQ(s.LatName, fresh.LatName) << j;
            EXPECT_EQ(s.Status, fresh.Status) << j;
            EXPECT_EQ(s.Conduit, fresh.Conduit) << j;
            // (The check names the outlets a sheet left without a name.)
            if (toTaken) {
                EXPECT_EQ(s.St2, designed.SewerLines[static_cast<std::size_t>(j)].St2) << j;
            } else {
                EXPECT_EQ(s.St2.View().find('\0'), std::string_view::npos) << j;
            }
        }
        // Names, lateral, conduit and status in the report's first table,
        // and two fields without a header.
        const int fields[] = {1, 2, 52, 9, 54, 26, 58};
        for (int i = 1; i <= 20; ++i)
            b.data.OutputConfig.At(0, i) = i <= static_cast<int>(std::size(fields)) ? fields[i - 1] : 0;
        const std::string report = tables::OutputReportText(b.data, "net.prn", "");
        EXPECT_EQ(report.find('\0'), std::string::npos);
        for (const char* head : {" Lateral", " Conduit", "  Status"})
            EXPECT_EQ(ReportColumn(report, head), std::vector<std::string>(12, "0")) << head;
    }
}

// Area1, Pop1 and Pop2 fill nothing of a line: the import reads a line's
// own area from the Area2 column alone, and says once, not per row, which
// taken columns it leaves unread.
TEST(Import, ColumnsThatFillNothingAreNamedOnce) {
    const model::ProjectData designed = DesignedNetwork(12, 5);
    // Every row gives Area1 (G), Pop1 (H) and Pop2 (J) a value of its own.
    std::map<int, std::map<int, std::string>> cells;
    for (int i = 1; i <= designed.LineCount; ++i) cells[i] = {{6, "999"}, {7, "50"}, {9, "60"}};
    const fs::path book = OpenpyxlBook(Scratch("import-unread"), "net", SheetWithCells(designed, cells));
    struct Case {
        const char* name;
        std::vector<int> notTaken;
        std::string said;   // empty: nothing said
    };
    const std::string area = "a line's own area is read from column I (Area2) alone";
    const Case cases[] = {
        {"every field taken", {},
         "Import Xls: columns G (Area1), H (Pop1) and J (Pop2) are not read: no field of a line takes them; " + area},
        {"Pop1 alone", {kArea1, kPop2}, "Import Xls: column H (Pop1) is not read: no field of a line takes it; " + area},
        {"Area2 not taken", {kPop1, kPop2, kArea2},
         "Import Xls: column G (Area1) is not read: no field of a line takes it; no area is read, as Area2 is not "
         "taken from a column"},
        {"none of them taken", {kArea1, kPop1, kPop2}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(designed);
        ExchangeRequest r = Request(book, ExchangeMode::Import);
        for (const int k : c.notTaken) r.columns.taken[static_cast<std::size_t>(k)] = false;
        ExcelContext ctx = b.Context();
        RunExchange(ctx, r);
        ASSERT_EQ(b.data.LineCount, 12) << b.reporter.log;
        const auto said = std::count_if(b.reporter.logLines.begin(), b.reporter.logLines.end(),
                                        [](const std::string& l) { return l.find("not read") != std::string::npos; });
        EXPECT_EQ(said, c.said.empty() ? 0 : 1) << b.reporter.log;
        if (!c.said.empty()) {
            EXPECT_TRUE(b.Logged(c.said)) << b.reporter.log;
        }
        const bool areaTaken = std::find(c.notTaken.begin(), c.notTaken.end(), kArea2) == c.notTaken.end();
        for (std::int32_t j = 1; j <= 12; ++j)
            EXPECT_EQ(b.data.SewerLines[static_cast<std::size_t>(j)].AreaSub,
                      areaTaken ? designed.SewerLines[static_cast<std::size_t>(j)].AreaSub : 0.0f)
                << j;
    }
}

// The sheet of the list cases: ten lines in rows 3..12 under two header
// rows, a chain along the x axis.
std::string ListSheet(const std::string& name, const std::vector<std::pair<int, std::string>>& fromCells,
                      bool endRow) {
    std::vector<std::string> rows = {"[\"Title\"]", "[\"From\"]"};
    for (int r = 3; r <= 12; ++r)
        rows.push_back("[\"MH" + std::to_string(r) + "\", \"T" + std::to_string(r) + "\", " + std::to_string(r) +
                       ", 1, \"12.5 m\", null, null, null, \"word\", null, null, null, null, null, null, null, null, "
                       "null, " + std::to_string(20 * r) + ", 0, " + std::to_string(20 * r + 20) + ", 0]");
    for (const auto& [row, from] : fromCells) {
        const std::string& old = rows[static_cast<std::size_t>(row - 1)];
        rows[static_cast<std::size_t>(row - 1)] = "[" + from + old.substr(old.find(','));
    }
    if (endRow) rows.push_back("[\"END\"]");
    std::string out = "{\"name\": \"" + name + "\", \"rows\": [";
    for (std::size_t i = 0; i < rows.size(); ++i) out += (i ? "," : "") + rows[i];
    return out + "]}";
}

TEST(RowList, EndSkipAndValueRules) {
    const fs::path dir = Scratch("list");
    const fs::path book = OpenpyxlBook(
        dir, "list",
        "{\"sheets\": [" + ListSheet("End", {}, true) + "," + ListSheet("NoEnd", {}, false) + "," +
            ListSheet("Skip7", {{7, "null"}}, true) + "," + ListSheet("Blank78", {{7, "null"}, {8, "\"\""}}, true) +
            "," + ListSheet("Lower", {{6, "\"end\""}}, true) + "," + ListSheet("EndAt6", {{6, "\"END\""}}, false) +
            "," + ListSheet("Long", {{3, "\"ABCDEFGHIJ\""}}, true) + "]}");
    const Workbook wb = Workbook::Open(book);
    ColumnMap map;
    map.taken[kGrDown] = false;
    const FieldColumns columns = ColumnsOf(map);

    struct Case {
        const char* sheet;
        std::vector<std::int32_t> sheetRows;
    };
    const std::vector<std::int32_t> all = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Case cases[] = {
        {"End", all},
        {"NoEnd", all},   // the last line is read, not lost with the missing "END"
        {"Skip7", {3, 4, 5, 6, 8, 9, 10, 11, 12}},
        {"Blank78", {3, 4, 5, 6}},
        {"Lower", all},   // "end" in lower case is a line
        {"EndAt6", {3, 4, 5}},
        {"Long", all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        const std::vector<ImportRow> rows = ReadRowList(wb.ReadSheet(c.sheet), 3, columns);
        std::vector<std::int32_t> got;
        for (const ImportRow& r : rows) got.push_back(r.sheetRow);
        EXPECT_EQ(got, c.sheetRows);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0].value[kGrUp], 3);
        EXPECT_EQ(rows[0].value[kGrDown], 0);   // not taken
        EXPECT_EQ(rows[0].value[kLength], 12.5);
        EXPECT_EQ(rows[0].value[kArea2], 0);     // "word"
        EXPECT_EQ(rows[0].to, "T3");
    }
    EXPECT_EQ(ReadRowList(wb.ReadSheet("Long"), 3, columns)[0].from, "ABCDEFGHIJ");

    // A From column that is no column of the sheet gives no list; a field
    // whose column is none stays empty.
    map.columnText[kFrom] = "0";
    EXPECT_TRUE(ReadRowList(wb.ReadSheet("End"), 3, ColumnsOf(map)).empty());
    map.columnText[kFrom] = "1";
    map.columnText[kTo] = "16385";
    EXPECT_EQ(ReadRowList(wb.ReadSheet("End"), 3, ColumnsOf(map))[0].to, "");
}

// The rows the list skipped, and a list that ends above further lines, are
// named; a list that ends at "END" says nothing.
TEST(RowList, SkippedRowsAndAnEarlyEndAreNamed) {
    const fs::path dir = Scratch("list-shape");
    const fs::path book = OpenpyxlBook(dir, "list",
                                       "{\"sheets\": [" + ListSheet("End", {}, true) + "," +
                                           ListSheet("Skip7", {{7, "null"}}, true) + "," +
                                           ListSheet("Blank78", {{7, "null"}, {8, "\"\""}}, true) + "]}");
    const Workbook wb = Workbook::Open(book);
    const FieldColumns columns = ColumnsOf(ColumnMap());
    struct Case {
        const char* sheet;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"End", {}},
        {"Skip7", {"Import Xls: 1 row of sheet \"Skip7\" skipped:", "  row 7 has no From name (column A)"}},
        {"Blank78",
         {"Import Xls: sheet \"Blank78\" rows 7 and 8 have no From name: the list ends there, and row 9 and the "
          "rows below it are not read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        const Worksheet ws = wb.ReadSheet(c.sheet);
        ListShape shape;
        ReadRowList(ws, 3, columns, {}, &shape);
        cad::MemoryReporter reporter;
        LogListShape(reporter, "Import Xls", ws, columns, shape);
        EXPECT_EQ(reporter.logLines, c.log);
    }
}

TEST(Import, LineCountIsTheRowsReadAndNamesAreCut) {
    const fs::path dir = Scratch("count");
    const fs::path book = OpenpyxlBook(dir, "count", "{\"sheets\": [" + ListSheet("Lines", {{3, "\"ABCDEFGHIJ\""}, {7, "null"}}, false) + "]}");
    model::ProjectData tables;
    engine::testing::GenerateTreeNetwork(tables, {5, 3, false});
    Bench b(tables);
    ExchangeRequest r = Request(book, ExchangeMode::Import);
    ExcelContext ctx = b.Context();
    const ExchangeResult result = RunExchange(ctx, r);
    EXPECT_EQ(result.rowsRead, 9) << b.reporter.log;
    EXPECT_EQ(b.data.LineCount, 9);   // no blank line for the skipped row, none lost at the end
    EXPECT_EQ(b.data.SewerLines[1].St1.View(), "ABCDEFGH");
    EXPECT_EQ(b.data.SewerLines[5].St1.View(), "MH8     ");
    EXPECT_EQ(b.data.SewerLines[9].St1.View(), "MH12    ");
    EXPECT_EQ(b.data.SewerLines[1].Len, 12.5f);
}

// Every refusal shows why, changes neither records nor drawing, and never
// logs the end of a run.
TEST(Exchange, RefusalsChangeNothing) {
    const fs::path dir = Scratch("refuse");
    const model::ProjectData designed = DesignedNetwork(12, 5);
    const fs::path book = NetworkBook(dir, designed);
    WriteText(dir / "broken.xlsx", "not a workbook");

    struct Case {
        const char* name;
        ExchangeMode mode;
        std::string workbook, startRow;
        bool drawing;
        bool unload;        // no lines loaded
        bool foreignLine;   // a loaded line's entity is another line
        const char* message;
    };
    const Case cases[] = {
        {"no workbook", ExchangeMode::Import, "", "3", true, false, false, "Active Excel Sheet not open"},
        {"broken", ExchangeMode::From, (dir / "broken.xlsx").string(), "3", true, false, false, "not a zip archive"},
        {"start row 0", ExchangeMode::Import, book.string(), "0", true, false, false, "is not a row number"},
        {"start row text", ExchangeMode::Import, book.string(), "abc", true, false, false, "is not a row number"},
        {"below the list", ExchangeMode::Import, book.string(), "40", true, false, false, "No lines found on sheet \"Lines\" from row 40"},
        {"sync without drawing", ExchangeMode::From, book.string(), "3", false, false, false, "No drawing is open"},
        {"sync without lines", ExchangeMode::FromTo, book.string(), "3", true, true, false, "No lines are loaded"},
        {"sync on other lines", ExchangeMode::X1Y1, book.string(), "3", true, false, true, "is not in the drawing as loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(designed);
        b.DrawLines();
        if (!c.drawing) b.doc = nullptr;
        if (c.unload) b.data.LineCount = 0;
        if (c.foreignLine) b.data.LineEntities[3] = b.data.LineEntities[4];
        const model::ProjectData before = b.data;
        const std::string drawing = b.doc ? cad::WriteDxfText(b.doc->drawing()) : "";
        ExchangeRequest r = Request(c.workbook, c.mode);
        r.startRowText = c.startRow;
        ExcelContext ctx = b.Context();
        EXPECT_EQ(RunExchange(ctx, r).outcome, ExchangeOutcome::Refused);
        ASSERT_EQ(b.prompter.shown.size(), 1u);
        EXPECT_NE(b.prompter.shown[0].text.find(c.message), std::string::npos) << b.prompter.shown[0].text;
        EXPECT_EQ(b.data.LineCount, before.LineCount);
        EXPECT_EQ(b.data.SewerLines, before.SewerLines);
        EXPECT_EQ(b.data.LineEntities, before.LineEntities);
        EXPECT_EQ(b.data.Settings, before.Settings);
        if (b.doc) {
            EXPECT_EQ(cad::WriteDxfText(b.doc->drawing()), drawing);
        }
        EXPECT_FALSE(b.Logged("Import & Syncronize..."));
    }
}

// A loaded line whose handle names a line in paper space, even one lying
// where the record says, is not the drawing's line: nothing is synchronised.
TEST(Exchange, ALineInPaperSpaceIsNotTheLoadedLine) {
    const fs::path dir = Scratch("paper");
    const model::ProjectData designed = DesignedNetwork(12, 5);
    const fs::path book = NetworkBook(dir, designed);
    Bench b(designed);
    b.DrawLines();
    const model::SewerLine& s = b.data.SewerLines[3];
    cad::Line paper = b.doc->PaperSpace().AddLine({s.X1, s.Y1, s.GrUp}, {s.X2, s.Y2, s.GrDown});
    paper.SetXData(model::LineXDataFromRecord(s));
    b.data.LineEntities[3] = paper.Handle();
    const std::string drawing = cad::WriteDxfText(b.doc->drawing());
    ExchangeRequest r = Request(book, ExchangeMode::X1Y1X2Y2);
    ExcelContext ctx = b.Context();
    EXPECT_EQ(RunExchange(ctx, r).outcome, ExchangeOutcome::Refused);
    ASSERT_EQ(b.prompter.shown.size(), 1u);
    EXPECT_NE(b.prompter.shown[0].text.find("is not in the drawing as loaded"), std::string::npos) << b.prompter.shown[0].text;
    EXPECT_EQ(cad::WriteDxfText(b.doc->drawing()), drawing);
}

// The drawing's lines take the sheet's values by each key and carry them as
// as-built data; the drawing's own line data and geometry stay.
TEST(Synchronise, EveryModeMatchesTheDrawingsLines) {
    const fs::path dir = Scratch("sync");
    const model::ProjectData designed = DesignedNetwork(30, 9);
    const fs::path book = NetworkBook(dir, designed);
    for (ExchangeMode mode : {ExchangeMode::From, ExchangeMode::FromTo, ExchangeMode::X1Y1, ExchangeMode::X1Y1X2Y2}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Bench b(designed);
        // The drawing knows the lines but not their sizes and levels.
        for (std::int32_t j = 1; j <= b.data.LineCount; ++j) {
            model::SewerLine& s = b.data.SewerLines[static_cast<std::size_t>(j)];
            s.Dia = s.Slope = s.InvUp = s.InvDown = 0;
        }
        b.DrawLines();
        std::vector<std::string> designData, ends;
        for (std::int32_t j = 1; j <= b.data.LineCount; ++j) {
            cad::Line l = b.Drawn(j);
            std::string s;
            for (const cad::XValue& v : l.GetXData("talvo").values) s += v.ToText() + "|";
            designData.push_back(s);
            ends.push_back(std::to_string(l.StartPoint().x) + "," + std::to_string(l.EndPoint().y));
        }

        ExchangeRequest r = Request(book, mode);
        r.columns.taken[kX1] = r.columns.taken[kFrom] = false;   // forced back for the key
        ExcelContext ctx = b.Context();
        const ExchangeResult result = RunExchange(ctx, r);
        EXPECT_EQ(result.outcome, ExchangeOutcome::Completed) << b.reporter.log;
        EXPECT_EQ(result.matched, 30);
        EXPECT_TRUE(r.columns.taken[mode == ExchangeMode::From || mode == ExchangeMode::FromTo ? kFrom : kX1]);
        for (std::int32_t j = 1; j <= b.data.LineCount; ++j) {
            const model::SewerLine& want = designed.SewerLines[static_cast<std::size_t>(j)];
            const model::SewerLine& got = b.data.SewerLines[static_cast<std::size_t>(j)];
            cad::Line l = b.Drawn(j);
            const cad::XDataList asBuilt = l.GetXData("asbilt");
            ASSERT_EQ(asBuilt.Size(), 21u);
            EXPECT_EQ(asBuilt.values[0].ToText(), "ASBILT");
            EXPECT_EQ(asBuilt.values[1].ToText(), std::string(got.St1.View()));
            EXPECT_EQ(asBuilt.codes[8], 1000);
            EXPECT_EQ(asBuilt.values[9].AsReal(), static_cast<double>(want.Dia));
            EXPECT_EQ(asBuilt.values[10].AsReal(), static_cast<double>(want.Slope));
            EXPECT_EQ(asBuilt.values[14].AsReal(), static_cast<double>(want.InvUp));
            EXPECT_EQ(asBuilt.values[13].AsReal(), 0);
            std::string s;
            for (const cad::XValue& v : l.GetXData("talvo").values) s += v.ToText() + "|";
            EXPECT_EQ(s, designData[static_cast<std::size_t>(j - 1)]);
            EXPECT_EQ(std::to_string(l.StartPoint().x) + "," + std::to_string(l.EndPoint().y), ends[static_cast<std::size_t>(j - 1)]);
        }
        if (mode == ExchangeMode::X1Y1X2Y2) {
            const fs::path out = dir / "synchronised.dxf";
            b.doc->SaveAs(out);
            const std::string cmd = std::string(TALVO_PYTHON) + " '" + TALVO_SOURCE_DIR + "/scripts/check_dxf.py' '" +
                                    out.string() + "' --expect-type LINE=30 > '" + out.string() + ".log' 2>&1";
            EXPECT_EQ(std::system(cmd.c_str()), 0) << ReadText(out.string() + ".log");
        }
    }
}

TEST(Synchronise, LineWithoutARowKeepsItsRecordAndStillGetsAsBuiltData) {
    const fs::path dir = Scratch("unmatched");
    model::ProjectData designed = DesignedNetwork(10, 4);
    model::ProjectData sheet = designed;
    sheet.SewerLines[4].St1 = "ELSEWHRE";
    sheet.SewerLines[4].Dia = 1;   // would be taken if it matched
    const fs::path book = OpenpyxlBook(dir, "net", "{\"sheets\": [{\"name\": \"Lines\", \"rows\": " + NetworkSheetRows(sheet) + "}]}");
    Bench b(designed);
    b.DrawLines();
    ExchangeRequest r = Request(book, ExchangeMode::From);
    ExcelContext ctx = b.Context();
    const ExchangeResult result = RunExchange(ctx, r);
    EXPECT_EQ(result.matched, 9);
    EXPECT_EQ(b.data.SewerLines[4].St1, designed.SewerLines[4].St1);
    const cad::XDataList asBuilt = b.Drawn(4).GetXData("ASBILT");
    EXPECT_EQ(asBuilt.values.at(9).AsReal(), static_cast<double>(designed.SewerLines[4].Dia));
    EXPECT_EQ(asBuilt.values.at(14).AsReal(), static_cast<double>(designed.SewerLines[4].InvUp));
    EXPECT_TRUE(b.Logged("No row for 1 line: " + std::string(designed.SewerLines[4].St1.Content()) + " - " +
                         std::string(designed.SewerLines[4].St2.Content())));
}

// A name with a line break reaches the record and the drawing as blanks:
// the drawing's data cannot hold it, and the run must not fail half-way.
TEST(Synchronise, LineBreakInASheetNameBecomesABlank) {
    const fs::path dir = Scratch("linebreak");
    const model::ProjectData designed = DesignedNetwork(6, 8);
    model::ProjectData sheet = designed;
    sheet.SewerLines[2].St1 = "MH\nX";
    const fs::path book = OpenpyxlBook(dir, "net", "{\"sheets\": [{\"name\": \"Lines\", \"rows\": " + NetworkSheetRows(sheet) + "}]}");
    Bench b(designed);
    b.DrawLines();
    ExchangeRequest r = Request(book, ExchangeMode::X1Y1);
    ExcelContext ctx = b.Context();
    EXPECT_EQ(RunExchange(ctx, r).outcome, ExchangeOutcome::Completed) << b.reporter.log;
    EXPECT_EQ(b.data.SewerLines[2].St1.View(), "MH X    ");
    EXPECT_EQ(b.Drawn(2).GetXData("ASBILT").values.at(1).ToText(), "MH X    ");
}

std::string Names(const model::SewerLine& s) {
    return std::string(s.St1.Content()) + " - " + std::string(s.St2.Content());
}

// Rows whose cells the design needs are blank say so: by sheet row, field
// and column, and the line's manhole names; the import reads them as 0, a
// synchronised line keeps its value there. A blank cell of a field not
// taken, or of a row that serves no line, is not told.
TEST(Exchange, BlankCellsTheDesignNeedsAreNamed) {
    const fs::path dir = Scratch("blank");
    const model::ProjectData designed = DesignedNetwork(12, 5);
    model::ProjectData sheet = designed;
    sheet.SewerLines[9].St1 = "NOWHERE";   // its row serves no line by names
    const std::string blank = "null";
    const fs::path book = OpenpyxlBook(
        dir, "net",
        SheetWithCells(sheet, {{3, {{4, blank}, {8, blank}}},          // Length (E), Area2 (I)
                               {5, {{2, "\"  \""}, {10, blank}}},    // ground up as blanks, Dia (K)
                               {7, {{7, blank}, {12, blank}}},         // Pop1 and an unused column
                               {9, {{4, blank}}}}));
    struct Case {
        const char* name;
        ExchangeMode mode;
        bool areaTaken;
        const char* what;
        std::vector<std::string> listed;
    };
    const std::string line3 = Names(designed.SewerLines[3]), line5 = Names(designed.SewerLines[5]);
    const Case cases[] = {
        {"from and to", ExchangeMode::FromTo, true, "Syncronize: 2 lines",
         {"  row 5, line " + line3 + ": Length (E), Area2 (I)", "  row 7, line " + line5 + ": Gr.El.From (C), Dia (K)"}},
        {"area not taken, by coordinates", ExchangeMode::X1Y1, false, "Syncronize: 3 lines",
         {"  row 5, line " + line3 + ": Length (E)", "  row 7, line " + line5 + ": Gr.El.From (C), Dia (K)",
          "  row 11, line NOWHERE - " + std::string(designed.SewerLines[9].St2.Content()) + ": Length (E)"}},
        // The check gives an imported line without a size its own.
        {"import", ExchangeMode::Import, true, "Import Xls: 3 lines",
         {"  row 5, line " + line3 + ": Length (E), Area2 (I)", "  row 7, line " + line5 + ": Gr.El.From (C)",
          "  row 11, line NOWHERE - " + std::string(designed.SewerLines[9].St2.Content()) + ": Length (E)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(designed);
        b.DrawLines();
        ExchangeRequest r = Request(book, c.mode);
        r.columns.taken[kArea2] = c.areaTaken;
        ExcelContext ctx = b.Context();
        RunExchange(ctx, r);
        const auto head = std::find_if(b.reporter.logLines.begin(), b.reporter.logLines.end(),
                                       [&](const std::string& l) { return l.rfind(c.what, 0) == 0; });
        ASSERT_NE(head, b.reporter.logLines.end()) << b.reporter.log;
        const bool importing = c.mode == ExchangeMode::Import;
        EXPECT_EQ(*head, std::string(c.what) + (importing ? " took a row with blank cells the design needs; they read as 0:"
                                                          : " took a row with blank cells; the lines keep their values there:"));
        const std::vector<std::string> listed(head + 1, head + 1 + static_cast<std::ptrdiff_t>(c.listed.size()));
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(b.data.SewerLines[3].Len, importing ? 0 : designed.SewerLines[3].Len);
    }
    // A sheet without blank design cells says nothing of them.
    const fs::path whole = OpenpyxlBook(dir, "whole", SheetWithCells(designed, {}));
    Bench b(designed);
    b.DrawLines();
    ExchangeRequest r = Request(whole, ExchangeMode::From);
    ExcelContext ctx = b.Context();
    EXPECT_EQ(RunExchange(ctx, r).outcome, ExchangeOutcome::Completed) << b.reporter.log;
    EXPECT_EQ(b.reporter.log.find("blank cells"), std::string::npos) << b.reporter.log;
}

// A sheet that holds every line's own values changes no record: lines that
// hold a design keep it (the check pass would only design them again), and
// a level placed by the design stays placed. A value the sheet changed is
// named with the line, and the check pass runs; so it does on lines not
// designed yet.
TEST(Synchronise, OnlyValuesTheSheetChangedLandAndAreNamed) {
    const fs::path dir = Scratch("changed-values");
    model::ProjectData designed = DesignedNetwork(10, 5);
    // An existing line whose levels the design placed.
    model::SewerLine& existing = designed.SewerLines[3];
    existing.Status = "E";
    existing.LevelsPlaced = true;
    const float lowered = existing.InvUp - 0.1f;
    struct Case {
        const char* what;
        std::map<int, std::map<int, std::string>> cells;
        std::int16_t solveState;
        bool checked, levelsPlaced;
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        {"untouched, designed", {}, 2, false, true,
         {"Syncronize: sheet \"Lines\" changed no value of the lines",
          "Syncronize: the lines keep the design they hold; nothing to check again"}},
        {"untouched, not designed yet", {}, 0, true, true,
         {"Syncronize: sheet \"Lines\" changed no value of the lines"}},
        {"a level lowered", {{3, {{13, Number(lowered)}}}}, 2, true, false,
         {"Syncronize: 1 value of sheet \"Lines\" changed the lines:",
          "  row 5, column N (Inv. El1): line " + Names(existing) + ", " +
              common::PlainForm(existing.InvUp, common::Precision::Single) + " to " +
              common::PlainForm(lowered, common::Precision::Single)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path book = OpenpyxlBook(dir, "net", SheetWithCells(designed, c.cells));
        Bench b(designed);
        b.data.SolveState = c.solveState;
        b.DrawLines();
        ExchangeRequest r = Request(book, ExchangeMode::FromTo);
        ExcelContext ctx = b.Context();
        const ExchangeResult result = RunExchange(ctx, r);
        ASSERT_EQ(result.outcome, ExchangeOutcome::Completed) << b.reporter.log;
        EXPECT_EQ(result.changed, c.cells.empty() ? 0 : 1);
        EXPECT_EQ(b.Logged("Qsolve..."), c.checked) << b.reporter.log;
        for (const std::string& line : c.logged) EXPECT_TRUE(b.Logged(line)) << line << "\n" << b.reporter.log;
        EXPECT_EQ(b.data.SewerLines[3].LevelsPlaced, c.levelsPlaced);
        if (!c.checked)
            for (std::int32_t j = 1; j <= designed.LineCount; ++j)
                EXPECT_TRUE(b.data.SewerLines[static_cast<std::size_t>(j)] ==
                            designed.SewerLines[static_cast<std::size_t>(j)])
                    << j;
    }
}

// A surveyor's sheet: a row for a line that is not in the drawing, a second
// row for one line, and blank cells (an invert among them). Every mode
// names the row that serves no line, the line given twice with the row it
// took (the first), and every blank cell whose value the line kept.
TEST(Synchronise, RowsNotTakenAndBlankCellsKeptAreNamed) {
    const fs::path dir = Scratch("surveyor");
    const model::ProjectData designed = DesignedNetwork(12, 5);
    model::ProjectData sheet = designed;   // lines 1..12 in rows 3..14
    sheet.SewerLines.resize(15);
    sheet.LineCount = 14;
    sheet.SewerLines[13] = designed.SewerLines[4];   // row 15: line 4 again, another size
    sheet.SewerLines[13].Dia += 100;
    model::SewerLine& stranger = sheet.SewerLines[14];   // row 16: no such line
    stranger.St1 = "9999";
    stranger.St2 = "9998";
    stranger.X1 = stranger.Y1 = 5000;
    stranger.X2 = stranger.Y2 = 5040;
    const fs::path book = OpenpyxlBook(
        dir, "surveyor", SheetWithCells(sheet, {{3, {{4, "null"}}}, {8, {{3, "null"}}}, {12, {{13, "null"}}}}));
    const auto& line = designed.SewerLines;
    // The as-built data the lines carried before: other levels and lengths.
    const auto earlierOf = [](model::SewerLine s) {
        s.Len += 1;
        s.GrDown += 0.5f;
        s.InvUp -= 0.5f;
        return s;
    };
    const std::string unmatched = "Syncronize: 1 row of sheet \"Lines\" matches no loaded line and was not taken:";
    const std::string twice = "Syncronize: 1 line is given by more than one row of sheet \"Lines\"; it takes the first:";
    struct Case {
        ExchangeMode mode;
        std::string stranger;   // how the log names row 16
    };
    const Case cases[] = {
        {ExchangeMode::From, "  row 16: 9999 - 9998"},
        {ExchangeMode::FromTo, "  row 16: 9999 - 9998"},
        {ExchangeMode::X1Y1, "  row 16: 9999 - 9998 at (5000, 5000)"},
        {ExchangeMode::X1Y1X2Y2, "  row 16: 9999 - 9998 at (5000, 5000) - (5040, 5040)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Bench b(designed);
        b.DrawLines();
        for (std::int32_t j = 1; j <= b.data.LineCount; ++j) b.Drawn(j).SetXData(AsBuiltXData(earlierOf(line[j])));
        ExchangeRequest r = Request(book, c.mode);
        ExcelContext ctx = b.Context();
        const ExchangeResult result = RunExchange(ctx, r);
        EXPECT_EQ(result.matched, 12);
        const std::vector<std::string> log = {
            "Syncronize: 12 of 12 lines found their row; 2 rows of 14 not taken",
            unmatched,
            c.stranger,
            twice,
            "  line " + Names(line[4]) + ": rows 6 and 15; row 6 taken",
            "Syncronize: 3 lines took a row with blank cells; the lines keep their values there:",
            "  row 5, line " + Names(line[3]) + ": Length (E)",
            "  row 10, line " + Names(line[8]) + ": Gr.El.To (D)",
            "  row 14, line " + Names(line[12]) + ": Inv. El1 (N)",
        };
        const auto first = std::find(b.reporter.logLines.begin(), b.reporter.logLines.end(), log.front());
        ASSERT_NE(first, b.reporter.logLines.end()) << b.reporter.log;
        ASSERT_GE(b.reporter.logLines.end() - first, static_cast<std::ptrdiff_t>(log.size())) << b.reporter.log;
        EXPECT_EQ(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(log.size())), log);
        // The first row's size reached line 4; the kept cells kept the
        // earlier as-built values.
        const auto asBuilt = [&](std::int32_t j, std::size_t item) {
            return static_cast<float>(b.Drawn(j).GetXData("asbilt").values.at(item).AsReal());
        };
        EXPECT_EQ(asBuilt(4, 9), line[4].Dia);
        EXPECT_EQ(asBuilt(3, 7), earlierOf(line[3]).Len);
        EXPECT_EQ(asBuilt(8, 12), earlierOf(line[8]).GrDown);
        EXPECT_EQ(asBuilt(12, 14), earlierOf(line[12]).InvUp);
        EXPECT_EQ(asBuilt(11, 14), line[11].InvUp);
    }
}

// An import joins its lines by their end points: while a row lacks one of
// them (its cell blank or no number, or its field not taken) nothing is
// imported and the rows are named. A value too large for its field is
// named by sheet, row and column in a synchronisation (an import leaves its
// row out). Records and drawing stay as they were, a designed network with
// them.
TEST(Exchange, RowsThatCannotBeTakenAreNamedAndNothingChanges) {
    const fs::path dir = Scratch("unplaced");
    const model::ProjectData designed = DesignedNetwork(12, 5);
    std::map<int, std::map<int, std::string>> noCoordinates;
    for (int i = 1; i <= designed.LineCount; ++i) noCoordinates[i] = {{18, "null"}, {19, "null"}, {20, "null"}, {21, "null"}};
    const std::string sheet = "rows 3 to 14 of sheet \"Lines\" give no coordinates (";
    const std::string nothing = ": nothing imported. The import joins its lines by their end points: ";
    const std::string fill = "give these rows their coordinates.";
    struct Case {
        const char* name;
        std::string book;   // the workbook, as JSON for workbooks.py
        ExchangeMode mode;
        std::vector<int> notTaken;
        int columnZero;     // a field whose column box reads "0", or -1
        std::string message;
    };
    const Case cases[] = {
        {"coordinates not taken", SheetWithCells(designed, {}), ExchangeMode::Import, {kX1, kY1, kX2, kY2}, -1,
         sheet + "X1, Y1, X2, Y2)" + nothing +
             "take X1, Y1, X2, Y2 from their columns (tick their boxes and give their column numbers)."},
        {"a column of 0", SheetWithCells(designed, {}), ExchangeMode::Import, {}, kX2,
         sheet + "X2)" + nothing + "take X2 from their columns (tick their boxes and give their column numbers)."},
        {"a workbook without coordinates", SheetWithCells(designed, noCoordinates, {5}), ExchangeMode::Import, {}, -1,
         "rows 3 to 7 and 9 to 15 of sheet \"Lines\" give no coordinates (X1, Y1, X2, Y2)" + nothing + fill},
        {"one row's blank coordinate", SheetWithCells(designed, {{5, {{21, "null"}}}}), ExchangeMode::Import, {}, -1,
         "row 7 of sheet \"Lines\" gives no coordinates (Y2)" + nothing + fill},
        {"rows lacking different coordinates",
         SheetWithCells(designed, {{2, {{18, "\"12,5\""}}}, {9, noCoordinates[9]}, {11, {{18, "\" \""}}}}),
         ExchangeMode::Import, {}, -1,
         "rows 4 and 13 of sheet \"Lines\" give no coordinates (X1); row 11 of sheet \"Lines\" gives no "
         "coordinates (X1, Y1, X2, Y2)" + nothing + fill},
        {"a length too large", SheetWithCells(designed, {{4, {{4, "\"-2E40 m\""}}}}), ExchangeMode::From, {}, -1,
         "row 6, column E (Length) of sheet \"Lines\" holds -2E+40, too large for its field: nothing synchronised"},
        // Refused in the synchronisation too: a row without coordinates
        // there only matches no line by them.
        {"a too large value and no coordinates", SheetWithCells(designed, {{4, {{18, "-1e300"}, {19, "null"}}}}),
         ExchangeMode::X1Y1, {}, -1,
         "row 6, column S (X1) of sheet \"Lines\" holds -1E+300, too large for its field: nothing synchronised"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path book = OpenpyxlBook(dir, "net", c.book);
        Bench b(designed);
        b.DrawLines();
        const model::ProjectData before = b.data;
        const std::string drawing = cad::WriteDxfText(b.doc->drawing());
        ExchangeRequest r = Request(book, c.mode);
        for (const int k : c.notTaken) r.columns.taken[static_cast<std::size_t>(k)] = false;
        if (c.columnZero >= 0) r.columns.columnText[static_cast<std::size_t>(c.columnZero)] = "0";
        ExcelContext ctx = b.Context();
        EXPECT_EQ(RunExchange(ctx, r).outcome, ExchangeOutcome::Refused);
        ASSERT_EQ(b.prompter.shown.size(), 1u) << b.reporter.log;
        EXPECT_EQ(b.prompter.shown[0].text, c.message);
        EXPECT_TRUE(b.Logged("Import Xls: " + c.message)) << b.reporter.log;
        EXPECT_EQ(b.data.LineCount, before.LineCount);
        EXPECT_EQ(b.data.SewerLines, before.SewerLines);
        EXPECT_EQ(b.data.LineLinks, before.LineLinks);
        EXPECT_EQ(b.data.LineResults, before.LineResults);
        EXPECT_EQ(b.data.LineEntities, before.LineEntities);
        EXPECT_EQ(b.data.Settings, before.Settings);
        EXPECT_EQ(b.data.SolveMode, before.SolveMode);
        EXPECT_EQ(cad::WriteDxfText(b.doc->drawing()), drawing);
        EXPECT_FALSE(b.Logged("Import & Syncronize..."));
    }

    // Whole rows import; so do values too large for fields that fill
    // nothing (Pop1).
    const fs::path whole = OpenpyxlBook(dir, "whole", SheetWithCells(designed, {{3, {{7, "1e39"}}}}));
    Bench b(designed);
    ExchangeRequest r = Request(whole, ExchangeMode::Import);
    ExcelContext ctx = b.Context();
    EXPECT_EQ(RunExchange(ctx, r).outcome, ExchangeOutcome::Completed) << b.reporter.log;
    EXPECT_EQ(b.data.LineCount, 12);
}

// A cell of a number column that holds no number gives no value. It is
// named by sheet, row, column and text; a synchronised line keeps its value
// and its earlier as-built value there, an imported one reads 0, a row
// whose coordinate is no number matches no line; a blank row is named and
// skipped, and every other line takes its row.
TEST(Exchange, CellsThatHoldNoNumberAreNamedAndNotTaken) {
    const fs::path dir = Scratch("no-number");
    const model::ProjectData designed = DesignedNetwork(12, 5);
    // Lines 1..5 in rows 3..7, a blank row 8, lines 6..12 in rows 9..15.
    const fs::path book = OpenpyxlBook(
        dir, "damaged",
        SheetWithCells(designed, {{3, {{10, "\"abc\""}}}, {7, {{4, "\"12,5\""}}}, {9, {{11, "\"1 2\""}}}}, {5}));
    const fs::path keyBook = OpenpyxlBook(dir, "key", SheetWithCells(designed, {{4, {{18, "\"12,5\""}}}}));
    const auto& line = designed.SewerLines;
    const auto single = [](float v) { return common::PlainForm(v, common::Precision::Single); };
    // The as-built data the lines carried before: other sizes, lengths and slopes.
    const auto earlierOf = [](model::SewerLine s) {
        s.Dia += 50;
        s.Len += 1;
        s.Slope *= 2;
        return s;
    };
    const std::string skipped = "Syncronize: 1 row of sheet \"Lines\" skipped:";
    struct Case {
        const char* name;
        ExchangeMode mode;
        const fs::path& book;
        std::int32_t matched;
        std::vector<std::string> log;   // in this order, other lines between
    };
    const Case cases[] = {
        {"synchronised", ExchangeMode::FromTo, book, 12,
         {skipped, "  row 8 is blank", "Syncronize: 12 of 12 lines found their row",
          "Syncronize: 3 cells of sheet \"Lines\" hold no number and were not taken:",
          "  row 5, column K (Dia): \"abc\" is no number; line " + Names(line[3]) + " keeps its Dia " +
              single(line[3].Dia) + "; its as-built data keeps " + single(earlierOf(line[3]).Dia),
          "  row 10, column E (Length): \"12,5\" is no number; line " + Names(line[7]) + " keeps its Length " +
              single(line[7].Len) + "; its as-built data keeps " + single(earlierOf(line[7]).Len),
          "  row 12, column L (Slope): \"1 2\" is no number; line " + Names(line[9]) + " keeps its Slope " +
              single(line[9].Slope) + "; its as-built data keeps " + single(earlierOf(line[9]).Slope)}},
        // A length the check cannot give the line itself leaves its row
        // out; a size or slope it gives reads 0.
        {"imported", ExchangeMode::Import, book, 0,
         {"Import Xls: 1 row of sheet \"Lines\" skipped:", "  row 8 is blank",
          "Import Xls: 1 row of sheet \"Lines\" left out; the import makes no line of it:",
          "  row 10 (" + Names(line[7]) + "): Length (column E) \"12,5\" is no number: write it with a decimal "
          "point, 12.5",
          "Import Xls: 2 cells of sheet \"Lines\" hold no number and were not taken:",
          "  row 5, column K (Dia): \"abc\" is no number; line " + Names(line[3]) + " takes Dia 0",
          "  row 12, column L (Slope): \"1 2\" is no number; line " + Names(line[9]) + " takes Slope 0",
          "Import Xls: 11 lines from sheet \"Lines\"; 1 row left out (named above)"}},
        {"a coordinate", ExchangeMode::X1Y1, keyBook, 11,
         {"Syncronize: 11 of 12 lines found their row; 1 row of 12 not taken", "No row for 1 line: " + Names(line[4]),
          "Syncronize: 1 cell of sheet \"Lines\" holds no number and was not taken:",
          "  row 6, column S (X1): \"12,5\" is no number; the row serves no line"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(designed);
        b.DrawLines();
        for (std::int32_t j = 1; j <= b.data.LineCount; ++j) b.Drawn(j).SetXData(AsBuiltXData(earlierOf(line[j])));
        ExchangeRequest r = Request(c.book, c.mode);
        ExcelContext ctx = b.Context();
        EXPECT_EQ(RunExchange(ctx, r).matched, c.matched);
        auto at = b.reporter.logLines.begin();
        for (const std::string& want : c.log) {
            at = std::find(at, b.reporter.logLines.end(), want);
            ASSERT_NE(at, b.reporter.logLines.end()) << want << "\n" << b.reporter.log;
        }
        if (c.mode == ExchangeMode::Import) {
            EXPECT_EQ(b.data.SewerLines[7].St1, line[8].St1);
            EXPECT_EQ(b.data.SewerLines[7].Len, line[8].Len);
            continue;
        }
        EXPECT_EQ(b.data.SewerLines[7].Len, line[7].Len);
        for (std::int32_t j = 1; j <= b.data.LineCount; ++j) {
            SCOPED_TRACE(j);
            const cad::XDataList asBuilt = b.Drawn(j).GetXData("asbilt");
            ASSERT_EQ(asBuilt.Size(), 21u);
            const auto item = [&](std::size_t k) { return static_cast<float>(asBuilt.values.at(k).AsReal()); };
            // The sheet's values everywhere but in the damaged cells (line 4
            // without a row gets its as-built data from its record).
            const bool damaged = c.mode == ExchangeMode::FromTo;
            const model::SewerLine earlier = earlierOf(line[j]);
            EXPECT_EQ(item(9), damaged && j == 3 ? earlier.Dia : line[j].Dia);
            EXPECT_EQ(item(7), damaged && j == 7 ? earlier.Len : line[j].Len);
            EXPECT_EQ(item(10), damaged && j == 9 ? earlier.Slope : line[j].Slope);
            EXPECT_EQ(item(11), line[j].GrUp);
        }
    }
}

// What a number field takes from a cell: a number, alone or with a unit;
// any other text, a truth value or an error holds none.
TEST(RowList, NumberCells) {
    struct Case {
        CellValue cell;
        std::optional<double> number;
    };
    const Case cases[] = {
        {{CellKind::Number, 350, {}}, 350},
        {{CellKind::Text, 0, "12.5"}, 12.5},
        {{CellKind::Text, 0, " 12.5 m "}, 12.5},
        {{CellKind::Text, 0, "1E3"}, 1000},
        {{CellKind::Empty, 0, {}}, 0},
        {{CellKind::Text, 0, " \t "}, 0},
        {{CellKind::Text, 0, "abc"}, std::nullopt},
        {{CellKind::Text, 0, "12,5"}, std::nullopt},
        {{CellKind::Text, 0, "1 2"}, std::nullopt},
        {{CellKind::Text, 0, "12.5m"}, std::nullopt},
        {{CellKind::Text, 0, "12 m m"}, std::nullopt},
        {{CellKind::Text, 0, "m"}, std::nullopt},
        {{CellKind::Boolean, 1, {}}, std::nullopt},
        {{CellKind::Error, 0, "#N/A"}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(CellNumber(c.cell), c.number) << '"' << c.cell.text << '"';
}

// An as-built size that the check pass does not keep is named with the
// reason; a line coded "E" keeps it; the as-built data holds it either way.
TEST(Synchronise, AsBuiltSizeTheCheckChangesIsNamed) {
    const fs::path dir = Scratch("asbuilt-size");
    const model::ProjectData designed = DesignedNetwork(12, 9);
    struct Case {
        const char* name;
        float dia;
        const char* code;
        bool kept;
        const char* why;
    };
    const Case cases[] = {
        {"not a table size", 901, "", false, "901 is not a size of the diameter table"},
        {"a table size larger than the flow needs", 2400, "", false, "the check chose the size for the line's flow"},
        {"coded existing", 901, "E", true, nullptr},
        {"the size the design chose", designed.SewerLines[4].Dia, "", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model::ProjectData sheet = designed;
        sheet.SewerLines[4].Dia = c.dia;
        const fs::path book = OpenpyxlBook(dir, "net", "{\"sheets\": [{\"name\": \"Lines\", \"rows\": " +
                                                            NetworkSheetRows(sheet) + "}]}");
        Bench b(designed);
        b.data.SewerLines[4].Status = c.code;
        b.DrawLines();
        ExchangeRequest r = Request(book, ExchangeMode::X1Y1);
        ExcelContext ctx = b.Context();
        RunExchange(ctx, r);
        EXPECT_EQ(b.Drawn(4).GetXData("ASBILT").values.at(9).AsReal(), static_cast<double>(c.dia));
        const std::string dia = common::PlainForm(c.dia, common::Precision::Single);
        const std::string head = "Size of line " + Names(designed.SewerLines[4]) + " (row 6) changed by the check from " + dia;
        const auto said = std::find_if(b.reporter.logLines.begin(), b.reporter.logLines.end(),
                                       [&](const std::string& l) { return l.rfind("Size of line", 0) == 0; });
        if (c.kept) {
            EXPECT_EQ(b.data.SewerLines[4].Dia, c.dia);
            EXPECT_EQ(said, b.reporter.logLines.end()) << *said;
            continue;
        }
        ASSERT_NE(said, b.reporter.logLines.end()) << b.reporter.log;
        EXPECT_NE(b.data.SewerLines[4].Dia, c.dia);
        EXPECT_EQ(*said, head + " to " + common::PlainForm(b.data.SewerLines[4].Dia, common::Precision::Single) + ": " +
                             c.why + "; its as-built data keeps " + dia + " (code the line \"E\" to keep its size)");
        EXPECT_EQ(std::count_if(b.reporter.logLines.begin(), b.reporter.logLines.end(),
                                [](const std::string& l) { return l.rfind("Size of line", 0) == 0; }),
                  1);
    }
}

// The table row of a line's size, none where the size is not in the table.
const model::DiaRow* SizeRow(const model::ProjectData& d, float dia) {
    for (std::size_t r = 1; r <= static_cast<std::size_t>(d.DiaCount); ++r)
        if (d.DiaTable[r].Dia == dia) return &d.DiaTable[r];
    return nullptr;
}

// A slope from the sheet that the check pass raises is named as a size is;
// the as-built data keeps the sheet's slope. Coded "D", a line whose size
// carries its flow at half its least slope keeps its size, and the check
// raises the slope to the least its size takes; coded "E", a line keeps
// size and slope, and the check names the slope below the least of its
// size instead.
TEST(Synchronise, AsBuiltSlopeTheCheckChangesIsNamed) {
    const model::ProjectData designed = DesignedNetwork(12, 9);
    std::int32_t roomy = 0;
    for (std::int32_t j = 1; j <= designed.LineCount && roomy == 0; ++j) {
        const model::SewerLine& l = designed.SewerLines[static_cast<std::size_t>(j)];
        const model::DiaRow* row = SizeRow(designed, l.Dia);
        const double full = row ? 1000 * std::sqrt(row->MinSlope / 2) * std::pow(l.Dia / 1000, 8.0 / 3) * 3.14159 /
                                      (row->N * std::pow(4.0, 5.0 / 3))
                                : 0;
        if (designed.LineResults[static_cast<std::size_t>(j)].Qd < full / 2) roomy = j;
    }
    ASSERT_GT(roomy, 0);
    for (const auto& [code, j] : {std::pair<const char*, std::int32_t>{"D", roomy}, {"E", 4}}) {
        SCOPED_TRACE(code);
        const bool existing = code[0] == 'E';
        const fs::path dir = Scratch(std::string("asbuilt-slope-") + code);
        model::ProjectData sheet = designed;
        model::SewerLine& s = sheet.SewerLines[static_cast<std::size_t>(j)];
        const model::DiaRow* row = SizeRow(designed, s.Dia);
        ASSERT_NE(row, nullptr);
        s.Slope = row->MinSlope / 2;
        const fs::path book =
            OpenpyxlBook(dir, "net", "{\"sheets\": [{\"name\": \"Lines\", \"rows\": " + NetworkSheetRows(sheet) + "}]}");
        Bench b(designed);
        b.data.SewerLines[static_cast<std::size_t>(j)].Status = code;
        b.DrawLines();
        ExchangeRequest r = Request(book, ExchangeMode::From);
        ExcelContext ctx = b.Context();
        RunExchange(ctx, r);
        const std::string given = common::PlainForm(s.Slope, common::Precision::Single);
        EXPECT_EQ(b.data.SewerLines[static_cast<std::size_t>(j)].Slope, existing ? s.Slope : row->MinSlope);
        EXPECT_EQ(b.Drawn(j).GetXData("ASBILT").values.at(10).AsReal(), static_cast<double>(s.Slope));
        EXPECT_EQ(std::count_if(b.reporter.logLines.begin(), b.reporter.logLines.end(),
                                [](const std::string& l) { return l.rfind("Slope of line", 0) == 0; }),
                  existing ? 0 : 1)
            << b.reporter.log;
        if (existing) {
            EXPECT_EQ(std::count_if(b.reporter.logLines.begin(), b.reporter.logLines.end(),
                                    [&](const std::string& l) {
                                        return l.rfind("Criteria: line " + std::to_string(j) + " (", 0) == 0 &&
                                               l.find("below the minimum") != std::string::npos &&
                                               l.find("(existing line, kept)") != std::string::npos;
                                    }),
                      1)
                << b.reporter.log;
            continue;
        }
        EXPECT_TRUE(b.Logged("Slope of line " + Names(designed.SewerLines[static_cast<std::size_t>(j)]) + " (row " +
                             std::to_string(j + 2) + ") changed by the check from " + given + " to " +
                             common::PlainForm(row->MinSlope, common::Precision::Single) +
                             ": below the minimum slope of size " + common::PlainForm(s.Dia, common::Precision::Single) +
                             " in the diameter table; its as-built data keeps " + given))
            << b.reporter.log;
    }
}

// A sheet's upstream invert is as-built data: the check pass places the
// line's levels again and names the change, unless the line is coded "E":
// it keeps the invert, and the check names the downstream invert the
// line's slope gives in place of the sheet's.
TEST(Synchronise, AsBuiltLevelTheCheckPlacesIsNamed) {
    const model::ProjectData designed = DesignedNetwork(12, 9);
    for (const char* code : {"", "E"}) {
        SCOPED_TRACE(code);
        const bool existing = code[0] == 'E';
        model::ProjectData sheet = designed;
        model::SewerLine& given = sheet.SewerLines[4];
        given.InvUp -= 0.3f;
        const fs::path book = OpenpyxlBook(Scratch(std::string("asbuilt-level-") + code), "net",
                                           "{\"sheets\": [{\"name\": \"Lines\", \"rows\": " + NetworkSheetRows(sheet) + "}]}");
        Bench b(designed);
        b.data.SewerLines[4].Status = code;
        b.DrawLines();
        ExchangeRequest r = Request(book, ExchangeMode::X1Y1);
        ExcelContext ctx = b.Context();
        RunExchange(ctx, r);
        const model::SewerLine& s = b.data.SewerLines[4];
        EXPECT_EQ(b.Drawn(4).GetXData("ASBILT").values.at(14).AsReal(), static_cast<double>(given.InvUp));
        auto level = [](float v) { return std::string(common::Trim(common::FormatNumber(v, 2))); };
        const std::string line = " invert of line " + Names(designed.SewerLines[4]) + " (row 6) changed by the check from ";
        if (existing) {
            EXPECT_EQ(s.InvUp, given.InvUp);
            EXPECT_FLOAT_EQ(s.InvDown, given.InvUp - s.Len * s.Slope);
            EXPECT_FALSE(b.LoggedPart("Upstream" + line)) << b.reporter.log;
            EXPECT_TRUE(b.Logged("Downstream" + line + level(given.InvDown) + " to " + level(s.InvDown) +
                                 ": the downstream invert of an existing line is its upstream invert less its length "
                                 "times its slope"))
                << b.reporter.log;
            continue;
        }
        EXPECT_NE(level(s.InvUp), level(given.InvUp));
        EXPECT_TRUE(b.Logged("Upstream" + line + level(given.InvUp) + " to " + level(s.InvUp) +
                             ": the check places the levels of every line not coded \"E\"; its as-built data keeps " +
                             level(given.InvUp) + " (code the line \"E\" to keep its upstream invert)"))
            << b.reporter.log;
    }
}

model::SewerLine At(const char* from, const char* to, float x1, float y1, float x2 = 0, float y2 = 0) {
    model::SewerLine s;
    s.St1 = from;
    s.St2 = to;
    s.X1 = x1, s.Y1 = y1, s.X2 = x2, s.Y2 = y2;
    return s;
}

ImportRow Row(const std::string& from, const std::string& to, double x1, double y1, double x2 = 0, double y2 = 0) {
    ImportRow r;
    r.from = from;
    r.to = to;
    r.value[kX1] = x1, r.value[kY1] = y1, r.value[kX2] = x2, r.value[kY2] = y2;
    return r;
}

TEST(RowMatch, KeysAndTheFirstRowWins) {
    const std::vector<ImportRow> rows = {Row("MH1", "MH2", 100.5, 50), Row("MH1", "MH3", 100, 50, 7, 7),
                                         Row("mh4", "MH5", 200, 49.01), Row("MH4", "MH5", 301, 10, 5, 5),
                                         Row("MH9", "MH5", 299.5, 10.2, 5.9, 4.1)};
    struct Case {
        MatchKey key;
        model::SewerLine line;
        std::vector<std::int64_t> rows;   // every matching row; the first is taken
    };
    const Case cases[] = {
        {MatchKey::From, At("MH1", "", 0, 0), {0, 1}},           // the upper row first
        {MatchKey::From, At(" MH4  ", "", 0, 0), {3}},           // trimmed; "mh4" is another name
        {MatchKey::From, At("MH7", "", 0, 0), {}},
        {MatchKey::FromTo, At("MH1", "MH3", 0, 0), {1}},
        {MatchKey::FromTo, At("MH1", "MH5", 0, 0), {}},
        {MatchKey::X1Y1, At("", "", 101, 50), {0}},              // 0.5 away matches
        {MatchKey::X1Y1, At("", "", 100.5, 50), {0, 1}},
        {MatchKey::X1Y1, At("", "", 101.5, 50), {}},             // exactly 1 does not
        {MatchKey::X1Y1, At("", "", 200, 50), {2}},              // 0.99 below
        {MatchKey::X1Y1, At("", "", 300, 10), {4}},              // 1 from row 3, 0.5 from row 4
        {MatchKey::X1Y1, At("", "", 300.4, 10), {3, 4}},         // neighbouring cells, in list order
        {MatchKey::X1Y1X2Y2, At("", "", 100, 50, 7, 7), {1}},
        {MatchKey::X1Y1X2Y2, At("", "", 300.2, 10, 5, 5), {3, 4}},
        {MatchKey::X1Y1X2Y2, At("", "", 300.2, 10, 5, 4), {4}},
    };
    for (const Case& c : cases) {
        const RowMatcher m(rows, c.key);
        EXPECT_EQ(m.FindAll(c.line), c.rows) << static_cast<int>(c.key) << " " << c.line.X1;
        EXPECT_EQ(m.Find(c.line), c.rows.empty() ? -1 : c.rows.front());
    }
}

// The grid gives exactly what trying every row in order gives.
TEST(RowMatch, GridAgreesWithTryingEveryRow) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> coord(-20, 20);
    std::vector<ImportRow> rows;
    for (int i = 0; i < 1500; ++i) rows.push_back(Row("", "", coord(rng), coord(rng), coord(rng), coord(rng)));
    for (MatchKey key : {MatchKey::X1Y1, MatchKey::X1Y1X2Y2}) {
        const RowMatcher m(rows, key);
        for (int k = 0; k < 1500; ++k) {
            const model::SewerLine s = At("", "", static_cast<float>(std::round(coord(rng))), static_cast<float>(std::round(coord(rng))),
                                          static_cast<float>(coord(rng)), static_cast<float>(coord(rng)));
            std::vector<std::int64_t> want;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const ImportRow& r = rows[i];
                bool ok = std::fabs(r.value[kX1] - s.X1) < 1 && std::fabs(r.value[kY1] - s.Y1) < 1;
                if (key == MatchKey::X1Y1X2Y2) ok = ok && std::fabs(r.value[kX2] - s.X2) < 1 && std::fabs(r.value[kY2] - s.Y2) < 1;
                if (ok) want.push_back(static_cast<std::int64_t>(i));
            }
            ASSERT_EQ(m.FindAll(s), want);
        }
    }
}

}  // namespace
}  // namespace talvo::excel

namespace talvo::excel {
namespace {

using namespace testing;

const fs::path kFixtures = fs::path(TALVO_SOURCE_DIR) / "excel/tests/fixtures";

// The spec of the fixture workbook; LibreOffice Calc saved the workbook
// that openpyxl wrote from it as network-libreoffice.xlsx.
TEST(Fixture, DISABLED_WriteNetworkSpec) {
    const model::ProjectData designed = DesignedNetwork(12, 7);
    WriteText(kFixtures / "network.json",
              "{\"sheets\": [{\"name\": \"Notes\", \"merge\": [\"A1:C1\"], \"rows\": [[\"Surveyed\"], "
              "[{\"date\": \"2024-05-02\"}, true, 3.25]]},\n{\"name\": \"Lines\", \"active\": true, \"rows\": " +
                  NetworkSheetRows(designed) + "}]}\n");
}

TEST(Import, LibreOfficeWorkbookGivesWhatOpenpyxlGives) {
    const fs::path dir = Scratch("libreoffice");
    const fs::path openpyxl = OpenpyxlBook(dir, "openpyxl", ReadText(kFixtures / "network.json"));
    model::ProjectData tables;
    engine::testing::GenerateTreeNetwork(tables, {5, 3, false});
    std::vector<model::SewerLine> lines[2];
    int k = 0;
    for (const fs::path& book : {openpyxl, kFixtures / "network-libreoffice.xlsx"}) {
        SCOPED_TRACE(book.string());
        Bench b(tables);
        ExchangeRequest r;
        r.workbook = book.string();   // the sheet saved in front: "Lines"
        ExcelContext ctx = b.Context();
        EXPECT_EQ(RunExchange(ctx, r).outcome, ExchangeOutcome::Completed) << b.reporter.log;
        EXPECT_EQ(b.data.LineCount, 12);
        lines[k++].assign(b.data.SewerLines.begin(), b.data.SewerLines.begin() + b.data.LineCount + 1);
    }
    EXPECT_EQ(lines[0], lines[1]);
}

}  // namespace
}  // namespace talvo::excel
