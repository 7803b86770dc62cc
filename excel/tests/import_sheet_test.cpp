// The import on workbooks as users and their scripts make them: formulas
// whose values were never computed, and manhole names longer than a record
// holds.

#include <gtest/gtest.h>

#include "excel/exchange.h"
#include "excel/import_sheet.h"
#include "excel/tests/test_support.h"

namespace talvo::excel {
namespace {

using namespace testing;

struct ImportRun {
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::NeverEsc esc;
    model::ProjectData data;
    ExcelContext Context() { return {data, nullptr, reporter, prompter, esc}; }
};

// openpyxl leaves a formula's cached value empty; every row still imports.
TEST(ImportFromScripts, FormulasWithoutCachedValuesImport) {
    const model::ProjectData designed = DesignedNetwork(12, 7);
    // Each line row gets its fall as a formula in the unused column F, and
    // a total row follows the END row.
    std::string rows = "[[\"Network\"], [\"From\", \"To\"]";
    for (std::int32_t i = 1; i <= designed.LineCount; ++i) {
        std::string row = LineRow(designed.SewerLines[static_cast<std::size_t>(i)]);
        const std::string r = std::to_string(i + 2);
        std::size_t at = 0;
        for (int comma = 0; comma < 5; ++comma) at = row.find(',', at) + 1;
        row.replace(at, 4, "\"=C" + r + "-D" + r + "\"");
        rows += "," + row;
    }
    rows += ", [\"END\"], [null, null, null, null, \"=SUM(E3:E14)\"]]";
    const fs::path dir = Scratch("formulas");
    const fs::path book = OpenpyxlBook(dir, "formulas", "{\"sheets\": [{\"name\": \"Lines\", \"rows\": " + rows + "}]}");
    ASSERT_NE(ReadText(book).size(), 0u);

    const Worksheet ws = Workbook::Open(book).ReadSheet("Lines");
    EXPECT_EQ(ws.Cell(3, 6).kind, CellKind::Empty);
    EXPECT_EQ(ws.Cell(16, 5).kind, CellKind::Empty);
    EXPECT_EQ(ws.LastRow(), 16);

    ImportRun run;
    engine::testing::GenerateTreeNetwork(run.data, {5, 3, false});
    ExchangeRequest request;
    request.mode = ExchangeMode::Import;
    request.workbook = book.string();
    request.sheet = "Lines";
    ExcelContext ctx = run.Context();
    const ExchangeResult result = RunExchange(ctx, request);
    ASSERT_EQ(result.outcome, ExchangeOutcome::Completed) << run.reporter.log;
    ASSERT_EQ(run.data.LineCount, designed.LineCount);
    for (std::int32_t j = 1; j <= designed.LineCount; ++j) {
        const model::SewerLine& got = run.data.SewerLines[static_cast<std::size_t>(j)];
        const model::SewerLine& want = designed.SewerLines[static_cast<std::size_t>(j)];
        EXPECT_EQ(got.St1, want.St1);
        EXPECT_EQ(got.Len, want.Len);
        EXPECT_EQ(got.GrDown, want.GrDown);
    }
}

// A record holds 8 bytes of a name: the cut keeps whole UTF-8 characters.
TEST(ImportFromScripts, NamesAreCutOnCharacterBoundaries) {
    struct Case {
        const char* name;
        const char* record;   // the 8 bytes the record keeps
    };
    const Case cases[] = {
        {"Ü€ 漢 😀", "Ü€ \x20\x20"},     // 9 bytes: 漢 would straddle the cut
        {"ABCDEFGHIJ", "ABCDEFGH"},
        {"MH-😀😀", "MH-😀 "},          // 3 + 4 fit, the second 😀 does not
        {"ÜÜÜÜ", "ÜÜÜÜ"},               // exactly 8 bytes
        {"ÜÜÜÜÜ", "ÜÜÜÜ"},
        {"1234567€", "1234567 "},        // € starts in the last byte
        {"漢字漢字", "漢字  "},
        {"😀😀😀", "😀😀"},
    };
    std::string rows = "[[\"Network\"], [\"From\", \"To\"]";
    for (const Case& c : cases) rows += std::string(", [") + JsonText(c.name) + ", " + JsonText(c.name) + "]";
    const fs::path dir = Scratch("names");
    const fs::path book = OpenpyxlBook(dir, "names", "{\"sheets\": [{\"name\": \"Lines\", \"rows\": " + rows + "]}]}");

    const std::vector<ImportRow> list = ReadRowList(Workbook::Open(book).ReadSheet("Lines"), 3, ColumnsOf(ColumnMap()));
    ASSERT_EQ(list.size(), std::size(cases));
    ImportRun run;
    ExcelContext ctx = run.Context();
    ASSERT_EQ(ImportLines(ctx, list, ColumnsOf(ColumnMap())), static_cast<std::int32_t>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const model::SewerLine& s = run.data.SewerLines[i + 1];
        EXPECT_EQ(list[i].from, cases[i].name);   // the list keeps the whole name
        EXPECT_EQ(s.St1.View(), cases[i].record);
        EXPECT_EQ(s.St2.View(), cases[i].record);
    }
}

}  // namespace
}  // namespace talvo::excel
