// "Set Sheet": the generated grid of sheets, their outlines and coordinate
// grids, the sheet names on the lines, and the runs it refuses.

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "cad/entities/polyline.h"
#include "plan/tools/sheet_grid.h"
#include "plan/tools/tests/tool_fixture.h"

namespace talvo::plan {
namespace {

using testing::AttributeOf;
using testing::ToolBench;

// Reads the marker's "Sheetindex" group from item 1 on, since item 0 is the application name. An
// item that is not a number comes out as -999, a value no expected list holds, so the comparison
// fails visibly instead of throwing.
std::vector<double> IndexOf(const cad::Entity& marker) {
    std::vector<double> out;
    const cad::XDataList g = marker.GetXData("Sheetindex");
    for (std::size_t k = 1; k < g.Size(); ++k) out.push_back(g.values[k].ToNumber().value_or(-999));
    return out;
}

TEST(SetSheet, AllZeroSettingsGiveOneSheetAtTheNetworksCorner) {
    ToolBench b;
    // The seven items are base x, base y, sheet length, sheet height, grid step, sheets per row
    // and number of rows.
    cad::Text marker = b.Marker({0, 0, 0, 0, 0, 0, 0});
    cad::Line l1 = b.Net({100, 200, 0}, {300, 250, 0}, 1);
    cad::Line l2 = b.Net({300, 250, 0}, {450, 500, 0}, 2);
    // The one sheet spans x 100 to 700 and y 200 to 600, so this line lies wholly beyond it and
    // must get no sheet name.
    cad::Line outside = b.Net({900, 900, 0}, {950, 950, 0}, 3);
    ToolBench::SetLinkText(l1, 8, "LAT1");
    ToolBench::SetLinkText(l1, 10, "12");
    ToolContext ctx = b.Ctx();
    ASSERT_EQ(SetSheet(ctx), CommandOutcome::Done) << b.reporter.log;

    const auto sheets = b.Inserts("sheetBlock");
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(AttributeOf(sheets[0], "Name"), "*A1");
    EXPECT_EQ(AttributeOf(sheets[0], "Length="), "600");
    EXPECT_EQ(AttributeOf(sheets[0], "Height="), "400");
    EXPECT_EQ(sheets[0].InsertionPoint().x, 100);
    EXPECT_EQ(sheets[0].InsertionPoint().y, 200);
    EXPECT_EQ(b.Count("POLYLINE", "sheet-index"), 1u);
    EXPECT_EQ(b.Count("LINE", "GRID"), 0u);
    // The values used in place of the zeros are written back to the marker. The grid step stays 0,
    // which is why no line is on the GRID layer.
    EXPECT_EQ(IndexOf(marker), (std::vector<double>{100, 200, 600, 400, 0, 1, 1}));

    // The sheet name goes after the link items; lateral name and zone stay.
    for (const cad::Line& l : {l1, l2}) EXPECT_EQ(capture::ItemString(l.GetXData("DOR"), kSheetNameItem), "*A1");
    EXPECT_EQ(capture::ItemString(l1.GetXData("DOR"), 8), "LAT1");
    EXPECT_EQ(capture::ItemString(l1.GetXData("DOR"), 10), "12");
    EXPECT_EQ(capture::ItemInt(l1.GetXData("DOR"), 1), 1);
    // Eleven values are the application name and link items 1 to 10, so at this size nothing has
    // been appended after them.
    EXPECT_LE(outside.GetXData("DOR").Size(), 11u);
    EXPECT_EQ(b.reporter.logLines.front(), "Setsheet");
    // The count is logged before the new sheet is drawn, hence 0 although the run ends with one.
    // The spelling is part of the text compared.
    EXPECT_EQ(b.reporter.logLines[1], "sheetlock count = 0");
    EXPECT_EQ(b.reporter.logLines.back(), "Setsheet...");
    EXPECT_EQ(b.reporter.status, "Set Sheet");
}

TEST(SetSheet, RowsOfSheetsWithGridAndLabelsAndASecondRunDrawsTheSame) {
    ToolBench b;
    cad::Text marker = b.Marker({1000, 2000, 100, 50, 25, 3, 2});
    // Sheet *B2 covers x 1100 to 1200 and y 1950 to 2000, and both ends of this line fall inside
    // it.
    cad::Line inB2 = b.Net({1110, 1960, 0}, {1190, 1990, 0}, 1);
    // Its end (1050, 1960) is inside *B1, but that alone earns no name: the size of 11 checked
    // below shows that nothing was appended.
    cad::Line crossing = b.Net({900, 1960, 0}, {1050, 1960, 0}, 2);   // starts left of every sheet
    ToolContext ctx = b.Ctx();
    ASSERT_EQ(SetSheet(ctx), CommandOutcome::Done) << b.reporter.log;

    std::map<std::string, std::pair<double, double>> at;
    for (const auto& s : b.Inserts("sheetBlock")) at[AttributeOf(s, "Name")] = {s.InsertionPoint().x, s.InsertionPoint().y};
    // Letters count the rows downwards, numbers the sheets from left to right: the second row's
    // base is 2000 - 50 = 1950.
    const std::map<std::string, std::pair<double, double>> expected{
        {"*A1", {1000, 2000}}, {"*A2", {1100, 2000}}, {"*A3", {1200, 2000}},
        {"*B1", {1000, 1950}}, {"*B2", {1100, 1950}}, {"*B3", {1200, 1950}}};
    EXPECT_EQ(at, expected);
    // 5 vertical and 3 horizontal lines per sheet, each with its label.
    EXPECT_EQ(b.Count("LINE", "GRID"), 48u);
    // A sheet has 100 / 25 + 1 = 5 vertical and 50 / 25 + 1 = 3 horizontal lines, so six sheets
    // give 6 * 8 = 48. An edge shared by two sheets is drawn and labelled by both.
    EXPECT_EQ(b.Count("TEXT", "GRID"), 48u);
    EXPECT_EQ(b.Count("POLYLINE", "sheet-index"), 6u);
    // A multiset, because the same label appears on several sheets and the counts matter.
    std::multiset<std::string> labels;
    for (const std::string& t : b.Texts("GRID")) labels.insert(t);
    for (const char* l : {"A", "B", "C", "D", "E", "I", "M"}) EXPECT_GE(labels.count(l), 1u) << l;
    EXPECT_EQ(labels.count("1"), 3u + 3u);    // row 1: below the top line, and the top of the lower row
    EXPECT_EQ(labels.count("-1"), 3u);        // above the top row
    EXPECT_EQ(capture::ItemString(inB2.GetXData("DOR"), kSheetNameItem), "*B2");
    EXPECT_EQ(crossing.GetXData("DOR").Size(), 11u);

    // Only the number of entries is compared with the second run's: old sheets and grid must be
    // replaced, not drawn over.
    const auto before = b.Signature().size();
    ToolContext again = b.Ctx();
    ASSERT_EQ(SetSheet(again), CommandOutcome::Done);
    EXPECT_EQ(b.Signature().size(), before);
    EXPECT_EQ(capture::ItemString(inB2.GetXData("DOR"), kSheetNameItem), "*B2");
    EXPECT_EQ(b.Count("LINE", "GRID"), 48u);
    EXPECT_EQ(IndexOf(marker), (std::vector<double>{1000, 2000, 100, 50, 25, 3, 2}));
}

// The marker written "brima" behind an engineer's note on its layer: the
// index is read from the marker and written back there; the note stays.
TEST(SetSheet, IndexOfALowerCaseMarkerBehindANote) {
    ToolBench b;
    // Created before the marker, so a search that took the first text on the layer would find the
    // note.
    cad::Text note = b.Text("Check levels at A12", {5, 5, 0}, "BRIMA");
    cad::Text marker = b.Marker({1000, 2000, 100, 50, 25, 3, 2}, "brima");
    b.Net({1110, 1960, 0}, {1190, 1990, 0}, 1);
    ToolContext ctx = b.Ctx();
    ASSERT_EQ(SetSheet(ctx), CommandOutcome::Done) << b.reporter.log;
    // Three sheets a row in two rows: six sheets show that the marker's own index was used.
    EXPECT_EQ(b.Inserts("sheetBlock").size(), 6u);
    EXPECT_EQ(IndexOf(marker), (std::vector<double>{1000, 2000, 100, 50, 25, 3, 2}));
    EXPECT_TRUE(note.GetXData("Sheetindex").Empty());
    EXPECT_EQ(b.reporter.log.find("no project marker"), std::string::npos) << b.reporter.log;
}

TEST(SetSheet, RefusesSettingsThatWouldFloodTheDrawing) {
    struct Case { std::vector<double> index; const char* what; };
    // A step of 0.001 on a side of 100 means 100000 steps each way, and 100 by 100 sheets make
    // 10000. With sides of 1e30 the line count exceeds what a 64-bit integer can hold.
    for (const Case& c : {Case{{0, 0, 100, 100, 0.001, 1, 1}, "grid lines"}, Case{{0, 0, 10, 10, 0, 100, 100}, "sheets"},
                          Case{{0, 0, 1e30, 1e30, 1, 1, 1}, "grid lines"}}) {
        ToolBench b;
        b.Marker(c.index);
        b.Net({10, 10, 0}, {20, 20, 0}, 1);
        const auto before = b.Signature();
        ToolContext ctx = b.Ctx();
        EXPECT_EQ(SetSheet(ctx), CommandOutcome::Stopped);
        EXPECT_EQ(b.Signature(), before) << c.what;
        // Must be an ASSERT, since the next line indexes the first message.
        ASSERT_EQ(b.prompter.MessageTexts().size(), 1u);
        EXPECT_NE(b.prompter.MessageTexts()[0].find(c.what), std::string::npos) << b.prompter.MessageTexts()[0];
    }
    // Sheets already in the drawing with a tiny grid: refused before the old grid goes.
    ToolBench b;
    // A step of 50 on a sheet of 100 by 100 gives 3 lines each way, the six still expected at the
    // end.
    cad::Text marker = b.Marker({0, 0, 100, 100, 50, 1, 1});
    ToolContext ctx = b.Ctx();
    ASSERT_EQ(SetSheet(ctx), CommandOutcome::Done);
    cad::XDataList g = marker.GetXData("Sheetindex");
    g.values[5] = cad::XValue(0.0001);
    cad::Entity(marker).SetXData(g);
    // Taken after the step is changed, so the comparison covers only what the refused run does.
    const auto withTinyGrid = b.Signature();
    ToolContext again = b.Ctx();
    EXPECT_EQ(SetSheet(again), CommandOutcome::Stopped);
    EXPECT_EQ(b.Signature(), withTinyGrid);
    EXPECT_EQ(b.Count("LINE", "GRID"), 6u);
}

TEST(SetSheet, LineWithoutLinkDataMovesToEditWithNothingInvented) {
    ToolBench b;
    b.Marker({0, 0, 100, 100, 0, 1, 1});
    ToolContext ctx0 = b.Ctx();
    b.Net({5, 5, 0}, {10, 10, 0}, 1);
    // Lies inside the sheet, so its missing link data is what sends it to EDIT, not its position.
    // The run still ends as Done.
    cad::Line bare = b.Line({20, 20, 0}, {30, 30, 0});
    ASSERT_EQ(SetSheet(ctx0), CommandOutcome::Done);
    EXPECT_EQ(bare.Layer(), "EDIT");
    EXPECT_TRUE(bare.GetXData("DOR").Empty());
}

TEST(SetSheet, MissingBlockIsDefinedAndTheNextRunLaysTheGridOut) {
    ToolBench b;
    b.doc->Blocks().Item("sheetBlock").Delete();
    b.Marker({0, 0, 100, 100, 0, 2, 1});
    b.Net({5, 5, 0}, {10, 10, 0}, 1);
    ToolContext ctx = b.Ctx();
    // The first run only defines the block, tells the user and stops before inserting a sheet. The
    // second finds the block and lays out 2 * 1 sheets.
    EXPECT_EQ(SetSheet(ctx), CommandOutcome::Stopped);
    EXPECT_EQ(b.prompter.MessageTexts().size(), 1u);
    EXPECT_TRUE(b.doc->Blocks().Find("sheetBlock").has_value());
    EXPECT_TRUE(b.Inserts("sheetBlock").empty());
    ToolContext again = b.Ctx();
    ASSERT_EQ(SetSheet(again), CommandOutcome::Done);
    EXPECT_EQ(b.Inserts("sheetBlock").size(), 2u);
}

}  // namespace
}  // namespace talvo::plan
