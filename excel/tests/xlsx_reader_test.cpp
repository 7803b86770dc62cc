// The workbook reader on workbooks that openpyxl and LibreOffice wrote, and
// on damaged and hostile ones.

#include <gtest/gtest.h>

#include "excel/tests/test_support.h"
#include "excel/xlsx_reader.h"

namespace talvo::excel {
namespace {

using namespace testing;

// Writes one row per kind of value through openpyxl and reads it back, so the row and column
// numbers checked below, which count from 1, must follow the JSON rows here: the list starting
// with "text" is row 2.
TEST(WorkbookReader, ReadsTheKindsOfCellsOpenpyxlWrites) {
    const fs::path dir = Scratch("kinds");
    const fs::path book = OpenpyxlBook(dir, "kinds", R"({"sheets": [
        {"name": "Notes", "rows": [["a note"]]},
        {"name": "Lines", "active": true, "merge": ["A1:C1"], "rows": [
            ["Merged title", null, null],
            ["text", 12.5, true, false, {"date": "2024-01-31"}, null, " padded "],
            [null, -3, "x", 1e20]
        ]}]})");
    const Workbook wb = Workbook::Open(book);
    ASSERT_EQ(wb.Sheets().size(), 2u);
    // "Lines" is the second sheet but carries the active flag, so a reader that simply reported
    // sheet 0 as the active one would fail here.
    EXPECT_EQ(wb.Sheets()[wb.ActiveSheet()].name, "Lines");
    const Worksheet ws = wb.ReadSheet("lines");   // names compare without case when no exact match
    EXPECT_EQ(ws.Name(), "Lines");
    EXPECT_EQ(ws.LastRow(), 3);

    EXPECT_EQ(ws.Cell(1, 1).text, "Merged title");
    EXPECT_EQ(ws.Cell(1, 2).kind, CellKind::Empty);   // merged cells hold nothing of their own
    EXPECT_EQ(ws.Cell(2, 1).text, "text");
    EXPECT_EQ(ws.Cell(2, 2).number, 12.5);
    EXPECT_EQ(ws.Cell(2, 3).kind, CellKind::Boolean);
    // A boolean keeps its value in the number field, 1 for true and 0 for false, and only its kind
    // tells it from a numeric cell.
    EXPECT_EQ(ws.Cell(2, 3).number, 1);
    EXPECT_EQ(ws.Cell(2, 4).number, 0);
    EXPECT_EQ(ws.Cell(2, 5).kind, CellKind::Number);   // a date is its serial day number
    // 2024-01-01 is day 45292 in the 1900 date system, and 30 days later gives 45322.
    EXPECT_EQ(ws.Cell(2, 5).number, 45322);
    EXPECT_TRUE(ws.Cell(2, 6).Blank());
    EXPECT_EQ(ws.Cell(2, 7).text, " padded ");
    EXPECT_TRUE(ws.Cell(3, 1).Blank());
    EXPECT_EQ(ws.Cell(3, 2).number, -3);
    EXPECT_EQ(ws.Cell(3, 4).number, 1e20);
    // Asking for a row past the last, for row 0 or for a column past the limit gives a blank cell
    // instead of throwing, so callers may probe outside the filled area.
    EXPECT_TRUE(ws.Cell(4, 1).Blank());
    EXPECT_TRUE(ws.Cell(0, 1).Blank());
    EXPECT_TRUE(ws.Cell(2, kMaxSheetColumn + 1).Blank());

    EXPECT_EQ(wb.ReadSheet("Notes").Cell(1, 1).text, "a note");
    // A sheet name that matches nothing is an error, unlike a cell that is not there.
    EXPECT_THROW(wb.ReadSheet("Missing"), WorkbookError);
}

// Cells and rows may leave out their "r" attribute, and the reader then has to count. The five
// cells of row 2 take columns 1 to 5 in order, and the row without a number becomes row 3, in
// agreement with its cell B3. The "x:" prefix on every element also shows that names are matched
// by namespace and not by their literal spelling.
TEST(WorkbookReader, InlineRichAndFormulaStringsAndCellsWithoutReferences) {
    const fs::path dir = Scratch("inline");
    const std::string sheet =
        R"(<?xml version="1.0"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)"
        R"(<x:row r="2"><x:c t="inlineStr"><x:is><x:t>MH1</x:t></x:is></x:c>)"
        R"(<x:c t="inlineStr"><x:is><x:r><x:t>M</x:t></x:r><x:r><x:t xml:space="preserve">H 2</x:t></x:r></x:is></x:c>)"
        R"(<x:c t="str"><x:f>A2</x:f><x:v>MH1</x:v></x:c><x:c t="e"><x:v>#DIV/0!</x:v></x:c><x:c s="3"/></x:row>)"
        R"(<x:row><x:c r="B3"><x:v>7</x:v></x:c></x:row></x:sheetData></x:worksheet>)";
    const fs::path book = RawBook(dir, "inline", "{\"xl/worksheets/sheet1.xml\": " + JsonText(sheet) + "}", true);
    const Worksheet ws = Workbook::Open(book).ReadSheet("Lines");
    EXPECT_EQ(ws.Cell(2, 1).text, "MH1");
    // A rich inline string is its runs joined, "M" and "H 2", with the space inside the second run
    // kept.
    EXPECT_EQ(ws.Cell(2, 2).text, "MH 2");
    // The text of a formula cell comes from its stored result in "v"; the formula itself, "A2", is
    // not what the reader returns.
    EXPECT_EQ(ws.Cell(2, 3).text, "MH1");
    EXPECT_EQ(ws.Cell(2, 4).kind, CellKind::Error);
    EXPECT_EQ(ws.Cell(2, 4).text, "#DIV/0!");
    // A cell that has only a style is Empty, though it still takes up a column when positions are
    // counted.
    EXPECT_EQ(ws.Cell(2, 5).kind, CellKind::Empty);
    EXPECT_EQ(ws.Cell(3, 2).number, 7);
    EXPECT_EQ(ws.LastRow(), 3);
}

TEST(WorkbookReader, SharedStringsWithRunsAndPhoneticText) {
    const fs::path dir = Scratch("sst");
    // These relationships stand in for those of the minimal package so that the shared strings
    // part is linked. One target is relative to the workbook's folder and the other starts at the
    // package root with "/", and both forms must resolve.
    const std::string rels =
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="/xl/sharedStrings.xml"/></Relationships>)";
    // Three items, indexed from 0: "a & b" with its entity decoded, an empty one that must still
    // take index 1, and two runs followed by a phonetic hint. Dropping the empty item would shift
    // "MH1" from index 2 to 1.
    const std::string sst =
        R"(<?xml version="1.0"?><x:sst xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:si><x:t>a &amp; b</x:t></x:si><x:si/>)"
        R"(<x:si><x:r><x:rPr><x:b/></x:rPr><x:t>M</x:t></x:r><x:r><x:t>H1</x:t></x:r><x:rPh sb="0" eb="1"><x:t>em</x:t></x:rPh></x:si></x:sst>)";
    // The elements after the cells are left unclosed on purpose: a reader that parsed on past
    // sheetData would report malformed XML. The index " 2 " has spaces around it, which must be
    // tolerated.
    const std::string sheet =
        R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v> 2 </v></c></row>)"
        R"(</sheetData><extLst><ext>)";   // what follows the cells is not read
    const fs::path book = RawBook(dir, "sst", "{\"xl/_rels/workbook.xml.rels\": " + JsonText(rels) + ", \"xl/sharedStrings.xml\": " +
                                                  JsonText(sst) + ", \"xl/worksheets/sheet1.xml\": " + JsonText(sheet) + "}", true);
    const Worksheet ws = Workbook::Open(book).ReadSheet("Lines");
    EXPECT_EQ(ws.Cell(1, 1).text, "a & b");
    // An empty shared string is Text with no characters, which is distinct from a cell of kind
    // Empty.
    EXPECT_EQ(ws.Cell(1, 2).kind, CellKind::Text);
    EXPECT_EQ(ws.Cell(1, 2).text, "");
    // The phonetic "em" must not be added to the text of the runs.
    EXPECT_EQ(ws.Cell(1, 3).text, "MH1");
}

TEST(WorkbookReader, LibreOfficeWorkbook) {
    const Workbook wb = Workbook::Open(fs::path(TALVO_SOURCE_DIR) / "excel/tests/fixtures/network-libreoffice.xlsx");
    std::vector<std::string> names;
    for (const SheetInfo& s : wb.Sheets()) names.push_back(s.name);
    // The order of the sheets is compared too, not only their names.
    EXPECT_EQ(names, (std::vector<std::string>{"Notes", "Lines"}));
    const Worksheet ws = wb.ReadSheet("Lines");
    EXPECT_EQ(ws.Cell(1, 1).text, "Network");
    EXPECT_EQ(ws.Cell(2, 1).text, "From");
}

// Each damaged or hostile workbook is refused with a message that says why.
TEST(WorkbookReader, RefusesDamagedAndHostileWorkbooks) {
    // All the files are built first and then opened from the table of cases below, so each file
    // name used here must match a row there.
    const fs::path dir = Scratch("hostile");
    const fs::path good = OpenpyxlBook(dir, "good", R"({"sheets": [{"name": "Lines", "rows": [["A"]]}]})");
    const std::string bytes = ReadText(good);

    WriteText(dir / "text.xlsx", "From;To\nMH1;MH2\n");
    // A zip keeps its directory of entries at the end, so cutting the file in half loses it while
    // the opening bytes still look like an archive.
    WriteText(dir / "truncated.xlsx", bytes.substr(0, bytes.size() / 2));
    WriteText(dir / "empty.xlsx", "");
    Workbooks("bomb 3000000 '" + (dir / "bomb.xlsx").string() + "'");

    // Here lol2 would expand to eight times "lol", only 24 characters, so the refusal has to come
    // from the declaration itself and not from a size limit. It sits in the shared strings, hence
    // the case expects the open to fail, while the external entity sits in the sheet and is met on
    // reading it.
    const std::string laughs =
        R"(<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">]>)"
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>&lol2;</t></si></sst>)";
    const std::string external =
        R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY xxe SYSTEM "file:///etc/passwd">]>)"
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&xxe;</t></is></c></row></sheetData></worksheet>)";
    // The result is already quoted as JSON, so it is pasted into the parts as it is; passing it
    // through JsonText again would quote it twice.
    const auto sheetWith = [](const std::string& cells) {
        return JsonText(R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
                        cells + "</sheetData></worksheet>");
    };
    const std::string sstRels =
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";
    // Three items against a limit of 2. The empty one has to count, or the file would pass.
    const std::string manyStrings =
        R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>a</t></si><si/><si><r><t>c</t></r></si></sst>)";
    RawBook(dir, "strings", "{\"xl/_rels/workbook.xml.rels\": " + JsonText(sstRels) + ", \"xl/sharedStrings.xml\": " +
                                JsonText(manyStrings) + ", \"xl/worksheets/sheet1.xml\": " + sheetWith("") + "}", true);
    std::string junk = R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>a</t></si>)";
    for (int i = 0; i < 200; ++i) junk += "<a/>";
    RawBook(dir, "junkstrings", "{\"xl/_rels/workbook.xml.rels\": " + JsonText(sstRels) + ", \"xl/sharedStrings.xml\": " +
                                    JsonText(junk + "</sst>") + ", \"xl/worksheets/sheet1.xml\": " + sheetWith("") + "}", true);
    RawBook(dir, "laughs", "{\"xl/_rels/workbook.xml.rels\": " + JsonText(sstRels) + ", \"xl/sharedStrings.xml\": " +
                               JsonText(laughs) + ", \"xl/worksheets/sheet1.xml\": " + sheetWith("") + "}", true);
    RawBook(dir, "external", "{\"xl/worksheets/sheet1.xml\": " + JsonText(external) + "}", true);
    // XFD is column 24*676 + 6*26 + 4 = 16384, the last one allowed, so XFE is the first beyond
    // it.
    RawBook(dir, "column", "{\"xl/worksheets/sheet1.xml\": " + sheetWith(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)") + "}", true);
    // The last row allowed is 1048576, and this is the one after it.
    RawBook(dir, "row", "{\"xl/worksheets/sheet1.xml\": " + sheetWith(R"(<row r="1048577"><c r="A1048577"><v>1</v></c></row>)") + "}", true);
    // 4294967296 is 2 to the power 32, which would wrap to 0 in a 32-bit index; the expected
    // message shows the number in full. The workbook has no shared strings, hence "of 0".
    RawBook(dir, "shared", "{\"xl/worksheets/sheet1.xml\": " + sheetWith(R"(<row r="1"><c r="A1" t="s"><v>4294967296</v></c></row>)") + "}", true);
    // The text begins with a valid number, so a conversion that stops at the first bad character
    // and keeps 12 would wrongly accept it.
    RawBook(dir, "number", "{\"xl/worksheets/sheet1.xml\": " + sheetWith(R"(<row r="1"><c r="A1"><v>12abc</v></c></row>)") + "}", true);
    RawBook(dir, "date", "{\"xl/worksheets/sheet1.xml\": " + sheetWith(R"(<row r="1"><c r="A1" t="d"><v>31/01/2024</v></c></row>)") + "}", true);
    std::string empties = "<row>";
    for (int i = 0; i < 1001; ++i) empties += "<c/>";
    std::string stray = "<row><c><v>1</v></c>";
    // 104 stray elements beside one real cell pass the limit of 100 set for this case, while the
    // cell count stays far below its own.
    for (int i = 0; i < 104; ++i) stray += "<a/>";
    RawBook(dir, "stray", "{\"xl/worksheets/sheet1.xml\": " + sheetWith(stray + "</row>") + "}", true);
    RawBook(dir, "empties", "{\"xl/worksheets/sheet1.xml\": " + sheetWith(empties + "</row>") + "}", true);
    RawBook(dir, "xml", "{\"xl/worksheets/sheet1.xml\": \"<worksheet><sheetData><row>\"}", true);
    RawBook(dir, "noworkbook", R"({"docProps/app.xml": "<Properties/>"})", false);
    // A null in the JSON leaves that part out of the minimal package.
    RawBook(dir, "norels", "{\"xl/_rels/workbook.xml.rels\": null, \"xl/worksheets/sheet1.xml\": " + sheetWith("") + "}", true);
    const std::string chartRels =
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet" Target="chartsheets/sheet1.xml"/></Relationships>)";
    RawBook(dir, "chart", "{\"xl/_rels/workbook.xml.rels\": " + JsonText(chartRels) + "}", true);
    // The relationship to the sheet remains while its part is gone, so opening succeeds and the
    // failure comes when the sheet is read.
    RawBook(dir, "partless", "{\"xl/worksheets/sheet1.xml\": null}", true);
    // A workbook saved with a password: a compound file whose directory
    // names an "EncryptedPackage" stream (in UTF-16); without it, a .xls.
    const std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    std::string entry;
    // A zero byte after each ASCII letter gives the name in little-endian UTF-16.
    for (const char c : std::string("EncryptedPackage")) entry += std::string{c, '\0'};
    // The name starts at byte 70008, after 8 bytes of signature and 70000 zeros, so looking only
    // at the beginning of the file would not find it.
    WriteText(dir / "password.xlsx", compound + std::string(70000, '\0') + entry + std::string(600, '\0'));
    WriteText(dir / "old.xlsx", compound + std::string(2000, '\0'));

    struct Case {
        const char* file;
        const char* sheet;        // read after opening; nullptr: the open refuses
        const char* message;      // part of the message
        WorkbookLimits limits;
    };
    // Lowered limits let small files overrun them, which keeps the test quick. A case with {} runs
    // with the default limits.
    WorkbookLimits small;
    // 1 << 20 is the 1048576 that the expected message quotes, so the two must change together.
    small.maxPartBytes = 1 << 20;
    WorkbookLimits fewCells;
    fewCells.maxCells = 1000;
    WorkbookLimits fewStray;
    // Used for two cases, since the same limit holds for stray elements in a sheet and in the
    // shared strings.
    fewStray.maxStrayElements = 100;
    WorkbookLimits fewStrings;
    fewStrings.maxSharedStrings = 2;
    const Case cases[] = {
        {"missing.xlsx", nullptr, "cannot be found", {}},
        {"text.xlsx", nullptr, "not a zip archive", {}},
        {"empty.xlsx", nullptr, "is empty", {}},
        {"truncated.xlsx", nullptr, "is damaged or truncated", {}},
        {"password.xlsx", nullptr, "is protected by a password", {}},
        {"old.xlsx", nullptr, "Excel 97-2003 workbook (.xls)", {}},
        {"norels.xlsx", nullptr, "is damaged: it has no xl/_rels/workbook.xml.rels", {}},
        {"chart.xlsx", "Lines", "The sheet \"Lines\" of the workbook", {}},
        {"partless.xlsx", "Lines", "the part xl/worksheets/sheet1.xml of sheet \"Lines\" is missing", {}},
        {"bomb.xlsx", "Lines", "more than the 1048576 allowed", small},
        {"laughs.xlsx", nullptr, "document type declaration", {}},
        {"strings.xlsx", nullptr, "holds more than 2 shared strings", fewStrings},
        {"junkstrings.xlsx", nullptr, "its shared strings hold more than 100 elements beyond their texts", fewStray},
        {"external.xlsx", "Lines", "document type declaration", {}},
        {"column.xlsx", "Lines", "\"XFE1\" beyond the sheet's limits", {}},
        {"row.xlsx", "Lines", "row numbered 1048577", {}},
        {"shared.xlsx", "Lines", "refers to shared string 4294967296 of 0", {}},
        {"number.xlsx", "Lines", "holds \"12abc\" as a number", {}},
        {"xml.xlsx", "Lines", "not well-formed XML", {}},
        {"empties.xlsx", "Lines", "holds more than 1000 cells", fewCells},   // cells without values count too
        {"stray.xlsx", "Lines", "holds more than 100 elements that are neither rows nor cells", fewStray},
        {"date.xlsx", "Lines", "holds \"31/01/2024\" as a date", {}},
        {"noworkbook.xlsx", nullptr, "has no xl/workbook.xml", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            const Workbook wb = Workbook::Open(dir / c.file, c.limits);
            // Reached only when the open succeeded, which is a failure for a case without a sheet.
            // The assertion leaves the whole test, so later cases do not run after it, and a null
            // name never reaches ReadSheet.
            ASSERT_NE(c.sheet, nullptr) << "opened";
            wb.ReadSheet(c.sheet);
            ADD_FAILURE() << "read";
        } catch (const WorkbookError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            // Every message must also name the file, so that a user can tell which workbook was
            // refused.
            EXPECT_NE(message.find(c.file), std::string::npos) << message;
        }
    }
}

// Letters count in base 26 without a zero, so AA is 26 + 1 = 27. The refused forms cover one past
// each limit, row 0, a missing or misplaced part, and a row number too large for 32 bits.
TEST(WorkbookReader, CellReferences) {
    struct Case {
        const char* ref;
        bool ok;
        std::int32_t row, column;
    };
    const Case cases[] = {{"A1", true, 1, 1},      {"Z9", true, 9, 26},          {"AA10", true, 10, 27},
                          {"XFD1048576", true, 1048576, 16384}, {"XFE1", false, 0, 0}, {"A0", false, 0, 0},
                          {"A1048577", false, 0, 0}, {"1A", false, 0, 0},         {"A", false, 0, 0},
                          {"AAAA1", false, 0, 0},  {"A1B", false, 0, 0},         {"A99999999999", false, 0, 0}};
    for (const Case& c : cases) {
        std::int32_t row = 0, column = 0;
        EXPECT_EQ(ParseCellReference(c.ref, row, column), c.ok) << c.ref;
        // After a refusal the values left in row and column are not checked, so callers should not
        // rely on them.
        if (c.ok) {
            EXPECT_EQ(row, c.row) << c.ref;
            EXPECT_EQ(column, c.column) << c.ref;
        }
    }
}

namespace {

const char* const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Wraps rows in a worksheet and returns it already quoted as JSON, ready to be a value in the
// parts given to RawBook.
std::string Sheet(const std::string& rows) {
    return JsonText(std::string(R"(<?xml version="1.0"?><worksheet xmlns=")") + kMain + R"("><sheetData>)" + rows +
                    "</sheetData></worksheet>");
}

}  // namespace

// Checks the conversion on its own first, then through whole workbooks in both date systems.
TEST(WorkbookReader, IsoDatesAreSerialNumbers) {
    struct Case {
        const char* iso;
        bool date1904;
        bool ok;
        double serial;
    };
    // The time of day is a fraction of 24 hours, so 06:00 adds 0.25, and a time without a date is
    // that fraction alone. Day 0 of the 1904 system is day 1462 of the 1900 one, which is why
    // 2024-01-31 becomes 45322 - 1462 = 43860 there.
    const Case cases[] = {
        {"2024-01-31", false, true, 45322},
        {"1900-01-01", false, true, 1},
        {"1900-02-28", false, true, 59},
        {"1900-02-29", false, true, 60},   // the day the 1900 system counts though it never was
        {"1900-03-01", false, true, 61},
        {"1899-12-31", false, true, 0},
        {"2024-01-31T06:00:00", false, true, 45322.25},
        {"2024-01-31T18:00:00.000Z", false, true, 45322.75},
        {"2024-01-31T12:00+02:00", false, true, 45322.5},   // wall time kept, as the programs do
        {"12:00:00", false, true, 0.5},
        {"06:00", false, true, 0.25},
        {"1904-01-01", true, true, 0},
        {"2024-01-31", true, true, 45322 - 1462},
        {"1904-01-02T12:00:00", true, true, 1.5},
        {"1900-02-29", true, false, 0},    // no such day outside the 1900 system
        {"2023-02-29", false, false, 0},
        {"2024-13-01", false, false, 0},
        {"2024-1-31", false, false, 0},
        {"2024-01-31T25:00", false, false, 0},
        {"2024-01-31 06:00", false, false, 0},
        {"-024-01-31", false, false, 0},
        {"2024", false, false, 0},
        {"", false, false, 0},
        {"yesterday", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iso);
        // No expected serial is negative, so a conversion that reports success without storing a
        // result is caught.
        double serial = -1;
        EXPECT_EQ(DateSerial(c.iso, c.date1904, serial), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(serial, c.serial);
        }
    }

    // In a sheet, in either date system; a date that is none refuses the
    // workbook as a number that is none does.
    const fs::path dir = Scratch("dates");
    const std::string cells = Sheet(R"(<row r="1"><c r="A1" t="d"><v>2024-01-31</v></c><c r="B1" t="d"><v>1900-02-29T12:00:00</v></c></row>)");
    // Replaces the minimal workbook part to set the date1904 flag. Its sheet still has to be
    // called "Lines" and use rId1, which the relationships of the minimal package refer to.
    const std::string book1904 =
        std::string(R"(<?xml version="1.0"?><workbook xmlns=")") + kMain +
        R"(" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><workbookPr date1904="1"/>)"
        R"(<sheets><sheet name="Lines" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    const Worksheet ws = Workbook::Open(RawBook(dir, "d1900", "{\"xl/worksheets/sheet1.xml\": " + cells + "}", true)).ReadSheet("Lines");
    EXPECT_EQ(ws.Cell(1, 1).kind, CellKind::Number);
    EXPECT_EQ(ws.Cell(1, 1).number, 45322);
    // Day 60 plus half a day for 12:00.
    EXPECT_EQ(ws.Cell(1, 2).number, 60.5);
    const std::string cells1904 = Sheet(R"(<row r="1"><c r="A1" t="d"><v>2024-01-31</v></c></row>)");
    const fs::path b1904 = RawBook(dir, "d1904", "{\"xl/workbook.xml\": " + JsonText(book1904) + ", \"xl/worksheets/sheet1.xml\": " + cells1904 + "}", true);
    // The flag is in the workbook part and the date in the sheet part, so this shows that the
    // setting reaches the cells.
    EXPECT_EQ(Workbook::Open(b1904).ReadSheet("Lines").Cell(1, 1).number, 45322 - 1462);
    const fs::path bad = RawBook(dir, "baddate", "{\"xl/worksheets/sheet1.xml\": " + Sheet(R"(<row r="2"><c r="C2" t="d"><v>2023-02-29</v></c></row>)") + "}", true);
    try {
        Workbook::Open(bad).ReadSheet("Lines");
        ADD_FAILURE() << "read";
    } catch (const WorkbookError& e) {
        // The message has to give the cell, the sheet and the offending text, which lets a user
        // find the date in the workbook.
        EXPECT_NE(std::string(e.what()).find("cell C2 of sheet \"Lines\" holds \"2023-02-29\" as a date"), std::string::npos) << e.what();
    }
}
}  // namespace
}  // namespace talvo::excel
