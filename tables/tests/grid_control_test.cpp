// The grid on the designed sample: the views, in-place editing and its
// keys, undo and the Edit menu, the column functions, the commit of the
// diameter table and the toolbar's search and summary.

#include "tables/grid_control.h"

#include <cmath>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "cad/entities/circle.h"
#include "cad/entities/line.h"
#include "cad/record_fields.h"
#include "common/format.h"
#include "common/print_form.h"
#include "common/text.h"
#include "model/dia_canal_tables.h"
#include "model/xdata_formats.h"
#include "tables/tests/designed_sample.h"

namespace talvo::tables {
namespace {

using testing::DesignedSample;
namespace fs = std::filesystem;

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(sample.Build(testing::ScratchDir("grid")));
        grid = std::make_unique<GridControl>(
            GridServices{sample.data(), sample.doc, sample.bench->reporter, sample.bench->prompter});
    }
    model::ProjectData& data() { return sample.data(); }
    cad::MemoryReporter& reporter() { return sample.bench->reporter; }
    cad::ScriptedPrompter& prompter() { return sample.bench->prompter; }
    cad::Line LineEntity(int i) {
        return cad::Line(sample.doc->HandleToObject(data().LineEntities[static_cast<std::size_t>(i)]));
    }
    // Types `text` into the box as a user would (the box then holds it).
    void Type(const std::string& text) { grid->SetBoxText(text, static_cast<int>(text.size())); }
    void OpenSewer() {
        grid->ShowSewerTable();
        grid->MakeUndoBuffer();
    }
    // Every entity's data as its text, exact (a number in its shortest exact
    // form). Without `tables`, the lines' own data only: a commit of the
    // diameter table draws its circles anew from the rows in memory.
    std::vector<std::string> DrawnData(bool tables = true) {
        std::vector<std::string> all;
        for (const cad::Record* r : sample.doc->SpaceEntities(false)) {
            const cad::Entity e = sample.doc->ObjectOf(r);
            if (!tables && e.Type() != "LINE") continue;
            std::string text(e.Type());
            for (const std::string_view app : {model::kLineApp, std::string_view("Diameter")}) {
                const cad::XDataList g = e.GetXData(app);
                for (std::size_t k = 0; k < g.Size(); ++k)
                    text += " " + std::to_string(g.codes[k]) + ":" + g.values[k].ToText();
            }
            if (e.Type() == "LINE") {
                const cad::Line line(e);
                for (const cad::Point3& p : {line.StartPoint(), line.EndPoint()})
                    text += " " + cad::FormatReal(p.x) + "," + cad::FormatReal(p.y) + "," + cad::FormatReal(p.z);
            }
            all.push_back(text);
        }
        std::sort(all.begin(), all.end());
        return all;
    }
    // Line i as the design leaves an existing line typed without levels:
    // its upstream invert placed, and marked so in its drawing data.
    void PlaceLevels(int i, float invUp) {
        model::SewerLine& s = data().SewerLines[static_cast<std::size_t>(i)];
        s.InvUp = invUp;
        s.LevelsPlaced = true;
        cad::Line line = LineEntity(i);
        cad::XDataList g = line.GetXData(model::kLineApp);
        ASSERT_GT(g.Size(), 16u);
        g.values[14] = static_cast<double>(invUp);
        model::WritePlacedLevel(g, s);
        line.SetXData(g);
    }

    DesignedSample sample;
    std::unique_ptr<GridControl> grid;
};

TEST_F(GridTest, LineTableShowsEveryLineWithItsFieldsAndProgress) {
    reporter().progressHistory.clear();
    grid->ShowSewerTable();
    const int n = data().LineCount;
    EXPECT_EQ(grid->Rows(), n + 2);
    EXPECT_EQ(grid->Cols(), 18);
    EXPECT_EQ(grid->Caption(), "SEWER");
    EXPECT_EQ(grid->Kind(), TableKind::Line);
    EXPECT_EQ(grid->Text(2, 0), "1");
    EXPECT_EQ(grid->Text(n + 1, 0), std::to_string(n));
    EXPECT_EQ(grid->Text(0, 1), "  St1    ");
    EXPECT_EQ(grid->Text(1, 1), "  From   ");
    EXPECT_EQ(grid->Text(2, 1), data().SewerLines[1].St1.Trimmed());
    EXPECT_EQ(grid->Text(n + 1, 2), data().SewerLines[static_cast<std::size_t>(n)].St2.Trimmed());
    const std::vector<int> expected = {6, 12, 18, 24, 29, 35, 41, 47, 53, 59, 65, 71, 76, 82, 88, 94, 100, 0};
    EXPECT_EQ(reporter().progressHistory, expected);
    EXPECT_FALSE(grid->ButtonVisible(GridButton::T2));
    EXPECT_TRUE(grid->ButtonVisible(GridButton::T1));
}

// A value beyond what its column prints is said in its cell; the table
// opens on every other value, and the records keep it.
TEST_F(GridTest, AValueTooLargeToPrintSaysSoInItsCell) {
    data().SewerLines[3].GrUp = 1e30f;
    grid->ShowSewerTable();
    EXPECT_EQ(common::Trim(grid->Text(0, 3)), "Gr.Elv.");
    EXPECT_EQ(grid->Text(4, 3), kTooLargeToShow);
    EXPECT_EQ(grid->Text(3, 3), common::Trim(common::FormatNumber(data().SewerLines[2].GrUp, 2)));
    EXPECT_EQ(data().SewerLines[3].GrUp, 1e30f);
    EXPECT_TRUE(prompter().shown.empty());
}

TEST_F(GridTest, OtherViewsTakeTheirTablesAndFields) {
    grid->ShowDiameterTable();
    EXPECT_EQ(grid->Rows(), data().DiaCount + 2);
    EXPECT_EQ(grid->Cols(), 9);
    EXPECT_EQ(grid->Caption(), "DIAMETER");
    EXPECT_EQ(grid->Row(), 0);
    EXPECT_FALSE(grid->Box().shown);

    grid->ShowOutputTable();
    EXPECT_EQ(grid->Cols(), 31);
    EXPECT_EQ(grid->FieldOf(15), 15);
    EXPECT_EQ(grid->FieldOf(16), 30);
    EXPECT_FALSE(grid->CopyCutEnabled());
    EXPECT_NE(std::find(reporter().logLines.begin(), reporter().logLines.end(), "Length of Canal in Depth :"),
              reporter().logLines.end());

    grid->ShowLateralTable();
    EXPECT_EQ(grid->Rows(), data().PathCount + 2);
    EXPECT_EQ(grid->Text(0, 0), " No.");
    EXPECT_EQ(grid->Text(0, 1), "Level");
    EXPECT_EQ(grid->Text(1, 1), "");
    EXPECT_EQ(grid->Caption(), "OUTPUT");   // kept from the view before
    // Copy and Cut stay disabled once the output table has been shown.
    grid->ShowSewerTable();
    EXPECT_FALSE(grid->CopyCutEnabled());
}

TEST_F(GridTest, ColumnSetsTakeTheAcceptedEntriesSlotBySlot) {
    model::OutputConfig& c = data().OutputConfig;
    for (int i = 1; i <= 20; ++i) c.At(3, i) = c.At(0, i) = 0;
    c.At(3, 1) = 1;
    c.At(3, 2) = 0;
    c.At(3, 3) = -37;
    c.At(3, 4) = 59;
    c.At(3, 5) = 106;
    grid->ShowColumnSet(4);
    ASSERT_EQ(grid->Cols(), 4);   // slots 1..3; 59 and 106 refused
    EXPECT_EQ(grid->FieldOf(1), 1);
    EXPECT_EQ(grid->FieldOf(2), 0);
    EXPECT_EQ(grid->Text(2, 2), "");      // the refused slot stays empty
    EXPECT_EQ(grid->Text(0, 3), grid->Columns()[37].Head1.Str());

    // A set without entries is the number column alone.
    grid->ShowColumnSet(1);
    EXPECT_EQ(grid->Cols(), 1);
    EXPECT_EQ(grid->Rows(), data().LineCount + 2);

    // Fields the catalogue gives no header show blank headers, not NULs.
    for (int i = 1; i <= 20; ++i) c.At(1, i) = 0;
    c.At(1, 1) = 26;
    c.At(1, 2) = 58;
    c.At(1, 3) = 110;
    grid->ShowColumnSet(2);
    ASSERT_EQ(grid->Cols(), 4);
    for (std::int32_t col = 1; col <= 3; ++col)
        for (std::int32_t row = 0; row <= 1; ++row) EXPECT_EQ(grid->Text(row, col), std::string(9, ' ')) << col;
}

TEST_F(GridTest, AnEditIsCommittedIntoRecordAndDrawingWhenTheCellIsLeft) {
    OpenSewer();
    grid->MoveTo(2, 3);   // line 1, ground level up
    ASSERT_TRUE(grid->Box().shown);
    EXPECT_EQ(grid->Box().text, grid->Text(2, 3));
    EXPECT_EQ(grid->Box().caret, static_cast<int>(grid->Box().text.size()));
    Type("123.45");
    grid->MoveTo(3, 3);
    EXPECT_EQ(grid->Text(2, 3), "123.45");
    EXPECT_FLOAT_EQ(data().SewerLines[1].GrUp, 123.45f);
    EXPECT_NEAR(LineEntity(1).StartPoint().z, 123.45, 1e-9);
    EXPECT_EQ(grid->EditRow(), 3);
    EXPECT_TRUE(prompter().MessageTexts().empty());

    // Esc brings back the text the box opened with; nothing is stored.
    const float before = data().SewerLines[2].GrUp;
    Type("99");
    grid->KeyPress(27);
    EXPECT_EQ(grid->Box().text, grid->Text(3, 3));
    EXPECT_EQ(data().SewerLines[2].GrUp, before);
}

TEST_F(GridTest, AValueLongerThanTheFieldIsRoundedNotCut) {
    OpenSewer();
    grid->MoveTo(2, 3);
    Type("  123.4567891");
    grid->MoveTo(2, 4);
    // Cut to nine characters it would read 123.4567 (or "  123.456");
    // rounded it keeps every digit it can.
    EXPECT_FLOAT_EQ(data().SewerLines[1].GrUp, 123.45679f);
    EXPECT_NE(std::find(reporter().logLines.begin(), reporter().logLines.end(),
                        "Value 123.4567891 rounded to 123.45679 to fit the field"),
              reporter().logLines.end());
    EXPECT_EQ(FitCellValue("1234567890", nullptr), "1.235e+09");
    EXPECT_EQ(FitCellValue(" 12 ", nullptr), "12");
}

TEST_F(GridTest, KeysMoveAsTheEditBoxRulesSay) {
    OpenSewer();
    const int last = grid->Rows() - 1;
    struct Case {
        int row, col;
        std::string text;
        int caret;
        GridKey key;
        bool ctrl;
        int toRow, toCol;
    };
    const Case cases[] = {
        {2, 3, "12.5", 2, GridKey::Left, false, 2, 3},   // caret inside: the box moves it
        {2, 3, "12.5", 0, GridKey::Left, false, 2, 2},
        {2, 3, "12.5", 2, GridKey::Left, true, 2, 2},
        {2, 1, "A", 0, GridKey::Left, false, 2, 1},       // column 1: nothing
        {2, 3, "12.5", 4, GridKey::Right, false, 2, 4},
        {2, 3, "12.5", 1, GridKey::Right, false, 2, 3},
        {2, 3, "12.5", 4, GridKey::Up, false, 2, 3},      // row 2: nothing
        {4, 3, "12.5", 4, GridKey::Up, false, 3, 3},
        {last, 3, "12.5", 4, GridKey::Down, false, last, 3},
        {4, 3, "12.5", 4, GridKey::Down, false, 5, 3},
    };
    for (const Case& c : cases) {
        grid->MoveTo(c.row, c.col);
        grid->SetBoxText(c.text, c.caret);
        grid->KeyDown(c.key, c.ctrl);
        EXPECT_EQ(grid->Row(), c.toRow) << c.row << "," << c.col << " key " << static_cast<int>(c.key);
        EXPECT_EQ(grid->Col(), c.toCol) << c.row << "," << c.col << " key " << static_cast<int>(c.key);
    }
    // A move commits what the box held into the cell it leaves.
    grid->MoveTo(4, 3);
    Type("77.7");
    grid->KeyDown(GridKey::Down, false);
    EXPECT_FLOAT_EQ(data().SewerLines[3].GrUp, 77.7f);
}

TEST_F(GridTest, ScrollingCommitsAndPlacesTheBoxByWhereTheViewMoved) {
    OpenSewer();
    int firstVisible = 2;
    grid->rowVisible = [&](std::int32_t r) { return r >= firstVisible && r < firstVisible + 10; };
    grid->MoveTo(5, 14);
    Type("3.5");
    // The current row leaves the view: committed, box hidden.
    firstVisible = 6;
    grid->Scrolled(6, 1);
    EXPECT_FALSE(grid->Box().shown);
    EXPECT_EQ(grid->Text(5, 14), "3.50");
    EXPECT_FLOAT_EQ(data().SewerLines[4].Mindep, 3.5f);
    // Any other scroll places the box again on the current cell.
    firstVisible = 3;
    grid->Scrolled(3, 1);
    EXPECT_TRUE(grid->Box().shown);
    EXPECT_EQ(grid->EditRow(), 5);
}

// A minus sign only begins a value, as typed over the whole text (Ctrl+A)
// too; the names take it anywhere. A refusal is said in the log.
TEST_F(GridTest, MinusBeginsAValueOrTypesOverTheWholeTextExceptInTheNames) {
    OpenSewer();
    constexpr int kFrom = 1, kSlope = 13;
    struct Case {
        int col;
        const char* text;
        int selected;
        bool taken;
    };
    const Case cases[] = {
        {kSlope, "", 0, true},          {kSlope, "0.0020", 6, true},  {kSlope, "5", 0, false},
        {kSlope, "0.0020", 2, false},  {kSlope, "0.0020", 5, false}, {kFrom, "MH", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.col) + " \"" + c.text + "\", " + std::to_string(c.selected) + " selected");
        grid->MoveTo(2, c.col);
        reporter().logLines.clear();
        grid->SetBoxText(c.text, 0, c.selected);
        EXPECT_EQ(grid->KeyPress('-'), c.taken);
        if (c.taken) {
            EXPECT_TRUE(reporter().logLines.empty()) << reporter().logLines.front();
        } else {
            EXPECT_EQ(reporter().logLines,
                      std::vector<std::string>{"The column \"Slope (m/m)\" of the SEWER table refuses \"-\" here: a "
                                               "minus sign only begins a value; select the whole text to type a "
                                               "negative value over it"});
        }
        Type(grid->Text(2, c.col));   // as it was: nothing stored
    }
    // Typed over the selected slope, the negative value is stored as typed.
    grid->MoveTo(3, kSlope);
    const std::string shown = grid->Box().text;
    grid->SetBoxText(shown, static_cast<int>(shown.size()), static_cast<int>(shown.size()));
    ASSERT_TRUE(grid->KeyPress('-'));
    Type("-0.002");
    grid->KeyPress(13);
    EXPECT_FLOAT_EQ(data().SewerLines[2].Slope, -0.002f);
    EXPECT_EQ(grid->Text(3, kSlope), "-0.0020");
    // A table without a caption is named plainly.
    grid->ShowCanalTable();
    grid->MoveTo(2, 2);
    reporter().logLines.clear();
    grid->SetBoxText("5", 0, 0);
    EXPECT_FALSE(grid->KeyPress('-'));
    ASSERT_EQ(reporter().logLines.size(), 1u);
    EXPECT_NE(reporter().logLines[0].find("\" of the table refuses \"-\" here"), std::string::npos)
        << reporter().logLines[0];
}

TEST_F(GridTest, EnterFillsTheSelectionAndStoresEveryCell) {
    OpenSewer();
    grid->MoveTo(2, 14);   // minimum depth
    grid->SelectTo(4, 15);  // 3 rows by 2 columns (min depth, drop)
    Type("0.5");
    grid->KeyPress(13);
    for (int r = 2; r <= 4; ++r) {
        EXPECT_EQ(grid->Text(r, 14), "0.50");
        EXPECT_EQ(grid->Text(r, 15), "0.50");
        EXPECT_FLOAT_EQ(data().SewerLines[static_cast<std::size_t>(r - 1)].Mindep, 0.5f);
        EXPECT_FLOAT_EQ(data().SewerLines[static_cast<std::size_t>(r - 1)].Drop, 0.5f);
    }
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Col(), 14);
    // One column wide: on to the next column, and from the last to the next row.
    grid->MoveTo(2, 17);
    Type("S");
    grid->KeyPress(13);
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->Col(), 1);
}

TEST_F(GridTest, F6CarriesUpstreamGroundLevelsDownWithinTheGrid) {
    OpenSewer();
    const int n = data().LineCount;
    grid->SetText(2, 1, "A");
    grid->SetText(2, 2, "B");
    grid->SetText(2, 3, "10.5");
    grid->SetText(n + 1, 1, "X");
    grid->SetText(n + 1, 2, "A");
    grid->MoveTo(3, 3);
    grid->KeyDown(GridKey::F6, false);
    EXPECT_EQ(grid->Text(n + 1, 4), "10.5");
    // The copied levels reach their records at once, as one step of the undo list.
    EXPECT_FLOAT_EQ(data().SewerLines[static_cast<std::size_t>(n)].GrDown, 10.5f);
    EXPECT_EQ(grid->UndoCaption(), "Undo: Ground Levels");
    // Elsewhere every line's downstream level is its downstream line's upstream level.
    for (int j = 3; j <= n; ++j)
        for (int i = 2; i <= n + 1; ++i)
            if (grid->Text(i, 1) == grid->Text(j, 2)) {
                EXPECT_EQ(grid->Text(j, 4), grid->Text(i, 3)) << j;
            }

    // A view with fewer columns than the line table is left alone.
    for (int i = 1; i <= 20; ++i) data().OutputConfig.At(3, i) = 0;
    data().OutputConfig.At(3, 1) = 1;
    grid->ShowColumnSet(4);
    grid->MoveTo(2, 1);
    grid->KeyDown(GridKey::F6, false);   // caption still "SEWER"; no cell beyond the grid
    EXPECT_EQ(grid->Cols(), 2);
}

TEST_F(GridTest, UndoTakesBackCutWithRecordsAndDrawing) {
    OpenSewer();
    EXPECT_EQ(grid->UndoCaption(), "Undo: Not possible");
    EXPECT_FALSE(grid->UndoEnabled());
    const std::string name = grid->Text(3, 1);
    const float ground = data().SewerLines[2].GrUp;
    const std::string expectedClip = grid->Text(2, 1) + "\t" + grid->Text(2, 2) + "\t" + grid->Text(2, 3) + "\r" +
                                     grid->Text(3, 1) + "\t" + grid->Text(3, 2) + "\t" + grid->Text(3, 3);
    grid->MoveTo(3, 3);
    grid->SelectTo(2, 1);   // from bottom right to top left
    EXPECT_EQ(grid->Cut(), expectedClip);
    EXPECT_EQ(grid->Text(3, 1), "");
    EXPECT_EQ(grid->Text(2, 3), "");
    EXPECT_EQ(grid->UndoCaption(), "Undo: Cut");
    EXPECT_FLOAT_EQ(data().SewerLines[2].GrUp, 0.0f);   // records follow the grid

    grid->UndoLastAction();
    EXPECT_EQ(grid->Text(3, 1), name);
    EXPECT_EQ(data().SewerLines[2].St1.Trimmed(), name);
    EXPECT_FLOAT_EQ(data().SewerLines[2].GrUp, ground);
    EXPECT_NEAR(LineEntity(2).StartPoint().z, ground, 1e-4);
    EXPECT_EQ(LineEntity(2).GetXData(model::kLineApp).values[1].ToText().substr(0, name.size()), name);
    EXPECT_EQ(grid->UndoCaption(), "Undo: Not possible");
}

TEST_F(GridTest, UndoOfAnActionKeepsCellsTypedBeforeIt) {
    OpenSewer();
    // A minimum depth typed into a cell, then another cell emptied with Delete.
    grid->MoveTo(2, 14);
    Type("1.75");
    grid->KeyPress(13);
    ASSERT_FLOAT_EQ(data().SewerLines[1].Mindep, 1.75f);
    const std::string name = grid->Text(3, 1);
    grid->MoveTo(3, 1);
    grid->Delete();
    EXPECT_EQ(grid->UndoCaption(), "Undo: Delete");

    // Undo takes back the deletion only: the typed value stays, in the grid
    // and in the records.
    grid->UndoLastAction();
    EXPECT_EQ(grid->Text(3, 1), name);
    EXPECT_EQ(grid->Text(2, 14), "1.75");
    EXPECT_FLOAT_EQ(data().SewerLines[1].Mindep, 1.75f);
    // The typing is a step of its own.
    EXPECT_EQ(grid->UndoCaption(), "Undo: Typing");
    grid->UndoLastAction();
    EXPECT_NE(grid->Text(2, 14), "1.75");
    EXPECT_EQ(grid->UndoCaption(), "Undo: Not possible");

    // Another table shown: the menu offers no step of the one before.
    grid->MoveTo(2, 14);
    Type("1.5");
    grid->KeyPress(13);
    ASSERT_EQ(grid->UndoCaption(), "Undo: Typing");
    grid->ShowDiameterTable();
    EXPECT_EQ(grid->UndoCaption(), "Undo: Not possible");
    EXPECT_FALSE(grid->UndoEnabled());
}

TEST_F(GridTest, TheFirstActionInATableOpenedWithoutSnapshotCanBeUndone) {
    grid->ShowDiameterTable();
    const std::string dia = grid->Text(2, 1);
    ASSERT_FALSE(dia.empty());
    grid->MoveTo(2, 1);
    grid->Delete();
    ASSERT_TRUE(grid->UndoEnabled());
    grid->UndoLastAction();
    EXPECT_EQ(grid->Text(2, 1), dia);
}

TEST_F(GridTest, TheUndoListKeepsTheLastTenStatesWithTheirNames) {
    OpenSewer();
    for (int k = 1; k <= 12; ++k) {
        grid->MoveTo(2, 14);
        grid->Paste(std::to_string(k));
    }
    ASSERT_EQ(grid->UndoList().size(), 10u);
    int undone = 0;
    while (grid->UndoEnabled() && undone < 20) {
        EXPECT_EQ(grid->UndoCaption(), "Undo: Paste");
        grid->UndoLastAction();
        ++undone;
    }
    EXPECT_EQ(undone, 8);
    EXPECT_EQ(grid->Text(2, 14), "4");
    EXPECT_FLOAT_EQ(data().SewerLines[1].Mindep, 4.0f);

    // The same deletion twice pushes one snapshot.
    grid->MoveTo(3, 14);
    grid->Delete();
    const std::size_t size = grid->UndoList().size();
    grid->Delete();
    EXPECT_EQ(grid->UndoList().size(), size);
}

TEST_F(GridTest, PasteWritesOnlyWhatTheSelectionHolds) {
    OpenSewer();
    const std::string right = grid->Text(2, 15), below = grid->Text(3, 14);
    grid->MoveTo(2, 14);
    grid->Paste("1.5\t2\r3\t4\r");
    EXPECT_EQ(grid->Text(2, 14), "1.5");
    EXPECT_EQ(grid->Text(2, 15), right);
    EXPECT_EQ(grid->Text(3, 14), below);
    EXPECT_FLOAT_EQ(data().SewerLines[1].Mindep, 1.5f);
    EXPECT_EQ(grid->Box().text, "1.5");
    // An empty clipboard changes nothing.
    const std::size_t size = grid->UndoList().size();
    grid->Paste("");
    EXPECT_EQ(grid->UndoList().size(), size);
}

TEST_F(GridTest, LineRowsCannotBeInsertedOrRemoved) {
    OpenSewer();
    const int rows = grid->Rows();
    const int count = data().LineCount;
    grid->MoveTo(3, 2);
    grid->InsertRow();
    grid->KeyDown(GridKey::Delete, true);
    EXPECT_EQ(grid->Rows(), rows);
    EXPECT_EQ(data().LineCount, count);
    EXPECT_EQ(prompter().MessageTexts().size(), 2u);
    // Every row still stores into the line it shows.
    grid->MoveTo(10, 14);
    Type("2.25");
    grid->MoveTo(11, 14);
    EXPECT_FLOAT_EQ(data().SewerLines[9].Mindep, 2.25f);
    // The output table refuses silently.
    grid->ShowOutputTable();
    grid->InsertRow();
    EXPECT_EQ(prompter().MessageTexts().size(), 2u);
}

TEST_F(GridTest, DiameterRowsStopAtTwentyAndTheDrawingFollowsTheTable) {
    grid->ShowDiameterTable();
    const int start = data().DiaCount;
    ASSERT_GT(start, 0);
    grid->MoveTo(2, 1);
    for (int k = start; k < 25; ++k) grid->InsertRow();
    EXPECT_EQ(grid->Rows(), 22);
    EXPECT_EQ(data().DiaCount, 20);
    ASSERT_FALSE(prompter().MessageTexts().empty());
    EXPECT_EQ(prompter().MessageTexts().back(), "The diameter table holds at most 20 rows");
    EXPECT_EQ(grid->Text(21, 0), "20");

    // Remove the empty rows again, give the first row 1000 mm and close.
    while (grid->Rows() - 2 > start) {
        grid->MoveTo(3, 1);
        grid->RemoveRow();
    }
    EXPECT_EQ(data().DiaCount, start);
    // The rows below a removed one move up and take its number.
    for (std::int32_t r = 2; r < grid->Rows(); ++r) EXPECT_EQ(grid->Text(r, 0), std::to_string(r - 1));
    grid->MoveTo(2, 1);
    Type("1000");
    EXPECT_TRUE(grid->CommitTable());
    EXPECT_FLOAT_EQ(data().DiaTable[1].Dia, 1000.0f);
    std::vector<double> radii;
    for (const cad::Record* r : sample.doc->SpaceEntities(false)) {
        cad::Entity e = sample.doc->ObjectOf(r);
        if (e.Type() == "CIRCLE" && common::SameName(e.Layer(), "BRIMA")) radii.push_back(cad::Circle(e).Radius());
    }
    EXPECT_EQ(static_cast<int>(radii.size()), start);
    EXPECT_NE(std::find(radii.begin(), radii.end(), 50.0), radii.end());

    // The drawing with the table written back and cells edited loads in
    // another reader with nothing for its audit to report.
    grid->ShowSewerTable();
    grid->MoveTo(2, 1);
    Type("MH-1");
    grid->MoveTo(2, 13);
    Type("0.0125");
    grid->MoveTo(2, 3);
    const fs::path saved = sample.doc->FullName().parent_path() / "edited.dxf";
    sample.doc->SaveAs(saved);
    const std::string check = std::string(TALVO_PYTHON) + " " + TALVO_SOURCE_DIR + "/scripts/check_dxf.py " +
                              saved.string() + " > " + saved.string() + ".log 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << "see " << saved.string() << ".log";
    grid->ShowDiameterTable();

    // Undo of the row change takes the count and the circles back with it.
    grid->MoveTo(2, 1);
    grid->InsertRow();
    EXPECT_EQ(data().DiaCount, start + 1);
    grid->MoveTo(2, 1);
    grid->InsertRow();
    grid->UndoLastAction();
    EXPECT_EQ(grid->Rows(), start + 3);
    EXPECT_EQ(data().DiaCount, start + 1);
}

// Rows of the diameter or canal table that the engineer left empty (Enter
// in the last cell of the last row appends one, InsertRow adds one where it
// stands) are not stored when the window closes, also once the table has
// followed the records and shows such a row as zeros: the count, the rows in
// memory and the drawing are those of the rows that were filled, exactly,
// and the log names the rows dropped.
TEST_F(GridTest, RowsLeftEmptyAreNotStoredWhenTheTableCloses) {
    struct Case {
        const char* table;
        std::function<void()> show;
        std::function<std::int32_t()> count;
        std::function<std::vector<std::string>(std::int32_t)> rows;   // records 1..n, exact
        const char* type;   // of the drawn rows, on "BRIMA"
    };
    auto exact = [](auto& table, std::int32_t n) {
        std::vector<std::string> out;
        for (std::int32_t k = 1; k <= n; ++k) {
            const auto& row = table[static_cast<std::size_t>(k)];
            std::string text;
            const auto* bytes = reinterpret_cast<const unsigned char*>(&row);
            for (std::size_t b = 0; b < sizeof row; ++b) text += std::to_string(bytes[b]) + ".";
            out.push_back(text);
        }
        return out;
    };
    const Case cases[] = {
        {"Diameter", [&] { grid->ShowDiameterTable(); }, [&] { return data().DiaCount; },
         [&](std::int32_t n) { return exact(data().DiaTable, n); }, "CIRCLE"},
        {"Canal", [&] { grid->ShowCanalTable(); }, [&] { return data().CanalCount; },
         [&](std::int32_t n) { return exact(data().CanalTable, n); }, "LWPOLYLINE"},
    };
    auto drawn = [&](const char* type) {
        int n = 0;
        for (const cad::Record* r : sample.doc->SpaceEntities(false)) {
            const cad::Entity e = sample.doc->ObjectOf(r);
            n += (e.Type() == type || (std::string_view(type) == "LWPOLYLINE" && e.Type() == "POLYLINE")) &&
                 common::SameName(e.Layer(), "BRIMA");
        }
        return n;
    };
    for (const Case& c : cases) {
        for (const bool followed : {false, true}) {
            SCOPED_TRACE(std::string(c.table) + (followed ? ", shown again from the records" : ""));
            c.show();
            const std::int32_t start = c.count();
            ASSERT_GE(start, 2);
            const std::vector<std::string> rows = c.rows(start);
            const int shapes = drawn(c.type);
            ASSERT_EQ(shapes, start);
            // Enter in the last cell of the last row, then InsertRow below the first.
            grid->MoveTo(start + 1, grid->Cols() - 1);
            grid->KeyPress(13);
            grid->MoveTo(2, 1);
            grid->InsertRow();
            ASSERT_EQ(grid->Rows(), start + 4);
            EXPECT_EQ(c.count(), start + 2) << "while the window is open the rows are the grid's";
            if (followed) {
                ASSERT_TRUE(grid->RefreshFromRecords());
                ASSERT_FALSE(grid->Text(3, 1).empty());
            }
            const std::vector<std::string> drawing = DrawnData();
            reporter().logLines.clear();

            EXPECT_TRUE(grid->CloseTable());
            EXPECT_EQ(c.count(), start);
            EXPECT_EQ(c.rows(start), rows);
            EXPECT_EQ(drawn(c.type), shapes);
            EXPECT_EQ(DrawnData(), drawing);
            EXPECT_EQ(grid->Rows(), start + 2);
            EXPECT_EQ(grid->Text(start + 1, 0), std::to_string(start));
            EXPECT_EQ(reporter().logLines,
                      std::vector<std::string>{std::string(c.table) + " table: rows 2 and " + std::to_string(start + 2) +
                                               " were left empty and are not stored"});
        }
    }
}

TEST_F(GridTest, ColumnFunctionsWorkRowByRowAndStoreEveryRow) {
    OpenSewer();
    const int n = data().LineCount;
    grid->MoveTo(2, 14);
    grid->OpenColumnFunction();
    EXPECT_FALSE(grid->Box().shown);
    EXPECT_EQ(grid->TargetChoices().size(), 17u);
    EXPECT_EQ(grid->OperandChoices().size(), 17u);
    EXPECT_EQ(grid->OperandChoices().front(), "");

    grid->ApplyColumnFunction(13, " *", 0, "2");   // minimum depth 1.2 doubled
    for (int i = 1; i <= n; ++i) EXPECT_FLOAT_EQ(data().SewerLines[static_cast<std::size_t>(i)].Mindep, 2.4f) << i;
    EXPECT_EQ(grid->Text(n + 1, 14), "2.40");   // in the column's form, as a typed cell

    grid->ApplyColumnFunction(13, " /", 0, "0");   // fails on every row: unchanged
    EXPECT_EQ(grid->Text(2, 14), "2.40");
    grid->ApplyColumnFunction(13, "-", 0, "0.4");
    EXPECT_EQ(grid->Text(2, 14), "2.00");
    grid->ApplyColumnFunction(13, " /", 0, "3");
    EXPECT_EQ(grid->Text(2, 14), "0.67");
    EXPECT_FLOAT_EQ(data().SewerLines[1].Mindep, 0.6666667f);
    grid->ApplyColumnFunction(13, " ^", 0, "0.5");
    grid->ApplyColumnFunction(14, " =", 13, "");  // drop := minimum depth
    EXPECT_EQ(grid->Text(5, 15), grid->Text(5, 14));
    grid->ApplyColumnFunction(14, " =", 0, "");   // empties the column: its records read 0
    EXPECT_EQ(grid->Text(5, 15), "0.00");
    EXPECT_FLOAT_EQ(data().SewerLines[4].Drop, 0.0f);
    // A text that reads as no number counts as 0.
    grid->ApplyColumnFunction(0, " *", 0, "2");
    // A target outside the field columns is never stored, and says so.
    grid->ApplyColumnFunction(-1, " =", 0, "9", "Mindepth ");
    EXPECT_EQ(grid->Text(2, 0), "1");
    ASSERT_FALSE(prompter().MessageTexts().empty());
    EXPECT_EQ(prompter().MessageTexts().back(),
              "Function: the column \"Mindepth\" is none of this table's columns, so nothing was changed: choose "
              "the column from the list");
    EXPECT_EQ(grid->UndoCaption(), "Undo: Function");
    EXPECT_TRUE(prompter().MessageTexts().size() <= 1u);
}

// Undo after a Function takes back that Function and nothing before it, in
// the grid, the records and the drawing; opening the frame pushes nothing.
TEST_F(GridTest, UndoAfterAFunctionTakesBackExactlyThatFunction) {
    OpenSewer();
    const int n = data().LineCount;
    auto cells = [&] {
        std::vector<std::string> all;
        for (int r = 1; r < grid->Rows(); ++r)
            for (int c = 1; c < grid->Cols(); ++c) all.push_back(grid->Text(r, c));
        return all;
    };
    auto dropItem = [&](int i) { return LineEntity(i).GetXData(model::kLineApp).values[6].ToText(); };

    // As the first action: Mindep = 1.75.
    const std::vector<std::string> loaded = cells();
    const std::vector<model::SewerLine> loadedLines = data().SewerLines;
    grid->MoveTo(2, 14);
    grid->OpenColumnFunction();
    EXPECT_EQ(grid->UndoCaption(), "Undo: Not possible");
    grid->ApplyColumnFunction(13, " =", 0, "1.75");
    EXPECT_FLOAT_EQ(data().SewerLines[static_cast<std::size_t>(n)].Mindep, 1.75f);
    EXPECT_EQ(grid->UndoCaption(), "Undo: Function");
    ASSERT_TRUE(grid->UndoEnabled());
    grid->UndoLastAction();
    EXPECT_EQ(cells(), loaded);
    EXPECT_EQ(data().SewerLines, loadedLines);
    EXPECT_EQ(grid->UndoCaption(), "Undo: Not possible");

    // After a typed cell: Undo keeps the cell, in the grid, the record and the drawing.
    grid->MoveTo(2, 3);
    Type("123.45");
    grid->MoveTo(3, 3);
    const std::vector<std::string> typed = cells();
    const std::vector<model::SewerLine> typedLines = data().SewerLines;
    const std::string drop2 = dropItem(2);
    grid->OpenColumnFunction();
    grid->ApplyColumnFunction(14, " +", 0, "0.25");   // Drop
    EXPECT_NE(dropItem(2), drop2);
    EXPECT_EQ(grid->UndoCaption(), "Undo: Function");
    grid->UndoLastAction();
    EXPECT_EQ(cells(), typed);
    EXPECT_EQ(data().SewerLines, typedLines);
    EXPECT_FLOAT_EQ(data().SewerLines[1].GrUp, 123.45f);
    EXPECT_NEAR(LineEntity(1).StartPoint().z, 123.45, 1e-9);
    EXPECT_EQ(dropItem(2), drop2);
    EXPECT_EQ(grid->UndoCaption(), "Undo: Typing");

    // A frame closed with Cancel leaves the list as it was.
    const std::size_t depth = grid->UndoList().size();
    grid->OpenColumnFunction();
    EXPECT_EQ(grid->UndoList().size(), depth);
}

// One Undo takes back one Function whatever the form of its result, in the
// grid, the records and the drawing, and leaves the step before it: on
// depths that "= 1.2" leaves showing as they were, on slopes shown rounded
// to four decimals that the drawing holds too, and on a diameter table that
// is committed whole and drawn again. The program's look at the records
// after each edit, as when it waits for the next key, takes nothing away.
TEST_F(GridTest, OneUndoTakesBackOneFunctionWhateverTheFormOfItsResult) {
    constexpr int kDia = 12, kSlope = 13, kMindep = 14;
    model::RecordsWatch watch(data(), [&] { return std::vector<model::RecordsView*>{grid.get()}; });
    auto cells = [&] {
        std::vector<std::string> all;
        for (int r = 1; r < grid->Rows(); ++r)
            for (int c = 1; c < grid->Cols(); ++c) all.push_back(grid->Text(r, c));
        return all;
    };
    auto drawing = [&] { return DrawnData(); };
    struct Case {
        const char* what;
        int column;
        const char* op;
        const char* operand;
    };
    const Case cases[] = {
        {"Mindep = 1.2", kMindep, " =", "1.2"},    {"Mindep + 0.1", kMindep, " +", "0.1"},
        {"Mindep * 1.5", kMindep, " *", "1.5"},    {"Slope = 0.012", kSlope, " =", "0.012"},
        {"Slope + 0.001", kSlope, " +", "0.001"}, {"Slope * 1.5", kSlope, " *", "1.5"},
    };
    auto undoEach = [&](const Case& c, const std::string& stepBefore) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> shown = cells(), drawn = drawing();
        const std::vector<model::SewerLine> lines = data().SewerLines;
        const model::DiaTable dia = data().DiaTable;
        grid->OpenColumnFunction();
        grid->ApplyColumnFunction(c.column - 1, c.op, 0, c.operand);
        watch.Look();
        EXPECT_EQ(grid->UndoCaption(), "Undo: Function");
        EXPECT_TRUE(grid->UndoEnabled());
        grid->UndoLastAction();
        watch.Look();
        EXPECT_EQ(cells(), shown);
        EXPECT_EQ(data().SewerLines, lines);
        EXPECT_EQ(data().DiaTable, dia);
        EXPECT_EQ(drawing(), drawn);
        EXPECT_EQ(grid->UndoCaption(), stepBefore);
    };

    ASSERT_EQ(data().SewerLines[1].Mindep, 1.2f);
    ASSERT_EQ(data().SewerLines[2].Mindep, 1.2f);
    OpenSewer();
    ASSERT_NE(std::stof(grid->Text(2, kSlope)), data().SewerLines[1].Slope) << "a slope shown rounded";
    grid->MoveTo(2, kDia);
    Type("450");
    grid->MoveTo(3, kDia);
    for (const Case& c : cases) undoEach(c, "Undo: Typing");

    // A maximum depth ratio of 0.675 shown as 0.68, written into the drawing.
    data().DiaTable[1].MaxHD = 0.675f;
    model::WriteDiaTableToDrawing(data(), *sample.doc);
    grid->ShowDiameterTable();
    grid->MakeUndoBuffer();
    ASSERT_EQ(grid->Text(2, 4), "0.68");
    undoEach({"MaxHD * 1.5", 4, " *", "1.5"}, "Undo: Not possible");
}

// A number column takes an empty text or one number; anything else is
// refused with a message naming the column and the text, and the cell and
// its record keep what they held. The move that committed it goes on.
TEST_F(GridTest, ANumberColumnRefusesATypedTextThatIsNoNumber) {
    OpenSewer();
    struct Case {
        const char* text;
        bool taken;
        float stored;
        int col = 14;   // Mindep
        const char* column = "Mindep (m)";
        const char* refusal = "takes numbers only: \"%\" is no number";
    };
    const char* tooLarge = "holds numbers up to 3.4E+38: \"%\" is too large";
    const Case cases[] = {
        {"1.5", true, 1.5f},   {" 2.5 ", true, 2.5f},  {"1E1", true, 10.0f},    {"-0.5", true, -0.5f},
        {"", true, 0.0f},      {"xyz", false, 0},      {"1.2abc", false, 0},    {"1,5", false, 0},
        {"1 2", false, 0},     {"1200\t0.0010", false, 0},
        // Beyond what a single-precision record holds: said with the column
        // and the value, in the box and in the log.
        {"1E308", false, 0, 14, "Mindep (m)", tooLarge},
        {"-4E38", false, 0, 14, "Mindep (m)", tooLarge},
        {"1E308", false, 0, 8, "C Value", tooLarge},
        {"3E38", true, 3e38f, 8, "C Value"},
    };
    for (const Case& c : cases) {
        grid->MoveTo(3, c.col);   // line 2
        const std::string before = grid->Text(3, c.col);
        const std::vector<model::SewerLine> lines = data().SewerLines;
        const std::vector<std::string> drawing = DrawnData();
        const std::size_t shown = prompter().MessageTexts().size();
        reporter().logLines.clear();
        Type(c.text);
        grid->MoveTo(4, c.col);
        EXPECT_EQ(grid->Row(), 4) << c.text;
        if (c.taken) {
            EXPECT_FLOAT_EQ(c.col == 14 ? data().SewerLines[2].Mindep : data().SewerLines[2].C, c.stored) << c.text;
            EXPECT_EQ(prompter().MessageTexts().size(), shown) << c.text;
            continue;
        }
        EXPECT_EQ(grid->Text(3, c.col), before) << c.text;
        EXPECT_TRUE(data().SewerLines == lines) << c.text;
        EXPECT_EQ(DrawnData(), drawing) << c.text;
        ASSERT_EQ(prompter().MessageTexts().size(), shown + 1) << c.text;
        std::string refusal(c.refusal);
        refusal.replace(refusal.find('%'), 1, common::Trim(c.text));
        const std::string message =
            "The column \"" + std::string(c.column) + "\" " + refusal + ", so nothing was changed";
        EXPECT_EQ(prompter().MessageTexts().back(), message);
        if (std::string_view(c.refusal) == tooLarge) {
            EXPECT_EQ(reporter().logLines, std::vector<std::string>{message});
        }
    }

    // A Function whose results a record cannot hold keeps every record and
    // names the field, the line and the value.
    {
        const std::vector<model::SewerLine> lines = data().SewerLines;
        grid->ApplyColumnFunction(13, " ^", 0, "500");
        EXPECT_TRUE(data().SewerLines == lines);
        ASSERT_FALSE(prompter().MessageTexts().empty());
        const std::string said = prompter().MessageTexts().back();
        EXPECT_EQ(said.rfind("\"Mindep (m)\" of line 1: \"", 0), 0u) << said;
        EXPECT_NE(said.find("e+39\" is too large a number for it, so nothing was changed"), std::string::npos) << said;
        grid->UndoLastAction();
        EXPECT_TRUE(data().SewerLines == lines);
    }

    // Name and code columns take any text.
    const std::size_t shown = prompter().MessageTexts().size();
    grid->MoveTo(3, 1);
    Type("MH 7a");
    grid->MoveTo(3, 17);
    Type("xyz");
    grid->MoveTo(4, 17);
    EXPECT_EQ(data().SewerLines[2].St1.Trimmed(), "MH 7a");
    EXPECT_EQ(data().SewerLines[2].Status.Trimmed(), "xyz");
    EXPECT_EQ(prompter().MessageTexts().size(), shown);

    // The rule follows the field, in every table: the diameter column too.
    grid->ShowDiameterTable();
    const float dia = data().DiaTable[1].Dia;
    grid->MoveTo(2, 1);
    Type("abc");
    grid->MoveTo(2, 2);
    EXPECT_FLOAT_EQ(data().DiaTable[1].Dia, dia);
    EXPECT_EQ(prompter().MessageTexts().back(),
              "The column \"Dia (mm)\" takes numbers only: \"abc\" is no number, so nothing was changed");
}

// The Enter fill, Paste and the column Function check every value bound
// for a number column before they change anything.
TEST_F(GridTest, FillPasteAndFunctionRefuseNoNumberAndChangeNothing) {
    OpenSewer();
    grid->SetText(4, 17, "N0.013");   // a code among empty ones in the Status column
    auto cells = [&] {
        std::vector<std::string> all;
        for (int r = 1; r < grid->Rows(); ++r)
            for (int c = 1; c < grid->Cols(); ++c) all.push_back(grid->Text(r, c));
        return all;
    };
    const std::vector<std::string> loaded = cells();
    const std::vector<model::SewerLine> lines = data().SewerLines;
    const std::size_t depth = grid->UndoList().size();
    const std::string mindep = "the column \"Mindep (m)\" takes numbers only: ";
    struct Case {
        const char* what;
        std::function<void()> act;
        std::string message;
    };
    const Case cases[] = {
        {"Enter over Mindep to Status",
         [&] {
             grid->MoveTo(2, 14);
             grid->SelectTo(3, 17);
             Type("abc");
             grid->KeyPress(13);
         },
         "The column \"Mindep (m)\" takes numbers only: \"abc\" is no number, so nothing was changed"},
        {"Paste of a block",
         [&] {
             grid->MoveTo(2, 13);
             grid->SelectTo(3, 14);
             grid->Paste("0.002\t1.5\r0.003\t1.5m\r");
         },
         "Paste: " + mindep + "\"1.5m\" is no number, so nothing was changed"},
        {"Function Mindep = xyz", [&] { grid->ApplyColumnFunction(13, " =", 0, "xyz"); },
         "Function: " + mindep + "\"xyz\" is no number, so nothing was changed"},
        {"Function Mindep = the Status column", [&] { grid->ApplyColumnFunction(13, " =", 16, ""); },
         "Function: " + mindep + "\"N0.013\" is no number, so nothing was changed"},
        {"Function Mindep + 1.2abc", [&] { grid->ApplyColumnFunction(13, " +", 0, "1.2abc"); },
         "Function: " + mindep + "\"1.2abc\" is no number, so nothing was changed"},
        {"Function Mindep * nothing", [&] { grid->ApplyColumnFunction(13, " *", 0, " "); },
         "Function: the operator \"*\" needs a number as operand and the operand is empty, so nothing was changed"},
    };
    for (const Case& c : cases) {
        c.act();
        ASSERT_FALSE(prompter().MessageTexts().empty()) << c.what;
        EXPECT_EQ(prompter().MessageTexts().back(), c.message) << c.what;
        EXPECT_EQ(cells(), loaded) << c.what;
        EXPECT_EQ(data().SewerLines, lines) << c.what;
        EXPECT_EQ(grid->UndoList().size(), depth) << c.what;
    }

    // A code column takes the text; a number, or an empty "=", goes into a number column.
    const std::size_t shown = prompter().MessageTexts().size();
    grid->ApplyColumnFunction(16, " =", 0, "xyz");
    EXPECT_EQ(data().SewerLines[3].Status.Trimmed(), "xyz");
    grid->MoveTo(2, 14);
    grid->Paste(" 1E-1 ");
    EXPECT_FLOAT_EQ(data().SewerLines[1].Mindep, 0.1f);
    grid->ApplyColumnFunction(13, " =", 0, "");
    EXPECT_FLOAT_EQ(data().SewerLines[1].Mindep, 0.0f);
    EXPECT_EQ(prompter().MessageTexts().size(), shown);
}

// Tab and Shift+Tab commit the cell and move to the next or the previous
// cell, row by row; at either end of the table the cell is committed and
// keeps the box.
TEST_F(GridTest, TabAndShiftTabCommitAndMoveCellByCell) {
    grid->ShowDiameterTable();
    const int last = grid->Rows() - 1, lastCol = grid->Cols() - 1;
    // Each cell shows its value in the column's form: the maximum velocity
    // (column 3) with one decimal.
    struct Case {
        int row, col;
        GridKey key;
        int toRow, toCol;
        const char* shown;
    };
    const Case cases[] = {
        {2, 1, GridKey::Tab, 2, 2, "11"},          {2, lastCol, GridKey::Tab, 3, 1, "12"},
        {last, lastCol, GridKey::Tab, last, lastCol, "13"}, {3, 1, GridKey::BackTab, 2, lastCol, "14"},
        {2, 3, GridKey::BackTab, 2, 2, "15.0"},    {2, 1, GridKey::BackTab, 2, 1, "16"},
    };
    int value = 10;
    for (const Case& c : cases) {
        grid->MoveTo(c.row, c.col);
        const std::string text = std::to_string(++value);
        Type(text);
        EXPECT_TRUE(grid->KeyDown(c.key, false));
        EXPECT_EQ(grid->Row(), c.toRow) << c.row << "," << c.col;
        EXPECT_EQ(grid->Col(), c.toCol) << c.row << "," << c.col;
        EXPECT_EQ(grid->Text(c.row, c.col), c.shown);
        EXPECT_TRUE(grid->Box().shown);
        EXPECT_EQ(grid->EditRow(), c.toRow);
    }
    EXPECT_FLOAT_EQ(data().DiaTable[1].Dia, 16.0f);                                      // the last case
    EXPECT_FLOAT_EQ(data().DiaTable[static_cast<std::size_t>(last - 1)].MhCons, 13.0f);  // the last cell

    // A refused text leaves the cell; the Tab still moves on.
    grid->MoveTo(2, 2);
    const std::string slope = grid->Text(2, 2);
    Type("abc");
    grid->KeyDown(GridKey::Tab, false);
    EXPECT_EQ(grid->Text(2, 2), slope);
    EXPECT_EQ(grid->Col(), 3);
}

// A Function that matches no column or no operator changes no cell and
// no record, and says what to choose instead.
TEST_F(GridTest, AFunctionThatMatchesNothingChangesNothingAndSaysSo) {
    OpenSewer();
    struct Case {
        int target;
        const char* op;
        const char* typedTarget;
        const char* message;
    };
    const Case cases[] = {
        {-1, " *", "Depth", "Function: the column \"Depth\" is none of this table's columns, so nothing was "
                            "changed: choose the column from the list"},
        {99, " *", "", "Function: the column \"\" is none of this table's columns, so nothing was changed: "
                       "choose the column from the list"},
        {13, " %", "Mindep", "Function: \"%\" is none of the operators = + -- * / ^, so nothing was changed: "
                             "choose the operator from the list"},
        {13, "", "Mindep", "Function: \"\" is none of the operators = + -- * / ^, so nothing was changed: choose "
                           "the operator from the list"},
    };
    const std::string cell = grid->Text(3, 14);
    const float mindep = data().SewerLines[2].Mindep;
    for (const Case& c : cases) {
        grid->ApplyColumnFunction(c.target, c.op, 0, "2", c.typedTarget);
        ASSERT_FALSE(prompter().MessageTexts().empty()) << c.typedTarget << c.op;
        EXPECT_EQ(prompter().MessageTexts().back(), c.message);
        EXPECT_EQ(grid->Text(3, 14), cell);
        EXPECT_FLOAT_EQ(data().SewerLines[2].Mindep, mindep);
    }
}

// Enter in the last cell of a table that takes rows adds one and puts the
// box on its first cell: the next value goes there, not onto the old cell.
TEST_F(GridTest, EnterInTheLastCellMovesToTheNewRow) {
    grid->ShowDiameterTable();
    const int rows = grid->Rows(), last = rows - 1, lastCol = grid->Cols() - 1;
    grid->MoveTo(last, lastCol);
    Type("7");
    grid->KeyPress(13);
    ASSERT_EQ(grid->Rows(), rows + 1);
    EXPECT_EQ(grid->Row(), last + 1);
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->EditRow(), last + 1);
    EXPECT_EQ(grid->Box().text, "");
    EXPECT_EQ(grid->Text(last, lastCol), "7");
    Type("450");
    grid->KeyPress(13);
    EXPECT_EQ(grid->Text(last + 1, 1), "450");
    EXPECT_EQ(grid->Text(last, lastCol), "7");

    // The line table takes no rows: Enter there stays on the last cell and
    // the refusal is said.
    OpenSewer();
    const int lineRows = grid->Rows();
    grid->MoveTo(lineRows - 1, grid->Cols() - 1);
    grid->KeyPress(13);
    EXPECT_EQ(grid->Rows(), lineRows);
    EXPECT_EQ(grid->Row(), lineRows - 1);
    EXPECT_EQ(prompter().MessageTexts().back(),
              "Rows of this table are the lines of the drawing: a row cannot be inserted here");
}

TEST_F(GridTest, FindAndNextSearchTheCurrentColumnAsTextThenAsNumber) {
    OpenSewer();
    const std::string name = grid->Text(7, 1);
    grid->MoveTo(2, 1);
    ASSERT_TRUE(grid->Find(" " + common::ToLower(name) + " ", false));
    EXPECT_EQ(grid->Row(), 7);
    EXPECT_TRUE(grid->Box().shown);
    // A key matching the first header line finds row 0, with no box.
    ASSERT_TRUE(grid->Find("St1", false));
    EXPECT_EQ(grid->Row(), 0);

    grid->MoveTo(2, 14);
    grid->MoveTo(5, 14);
    grid->Paste("1.50");
    grid->MoveTo(2, 14);
    // Every minimum depth is 1.2: "1.5" finds no text, then the number within 0.1.
    ASSERT_TRUE(grid->Find("1.5", false));
    EXPECT_EQ(grid->Row(), 5);
    EXPECT_FALSE(grid->Find("1.5", true));
    EXPECT_EQ(prompter().MessageTexts().back(), "Not Found");
    EXPECT_FALSE(grid->Find("77", false));
    EXPECT_EQ(prompter().MessageTexts().back(),
              "77  in Col=" + std::string(common::TrimRight(grid->Text(0, 14))) + " Not Found");
}

TEST_F(GridTest, InfoSumsTheCurrentColumn) {
    OpenSewer();
    grid->MoveTo(2, 14);
    const int n = data().LineCount;
    grid->MoveTo(3, 14);
    grid->Paste("-3");
    double sum = 0;
    for (int r = 2; r <= n + 1; ++r) sum += r == 3 ? -3 : 1.2;
    EXPECT_EQ(grid->InfoText(), "Rows=" + std::to_string(n) + "\nSum=" +
                                    common::PlainForm(sum, common::Precision::Double) + "\nMax=1.2\nMin=-3");
}

// Records changed under the open table are shown where the table stands,
// and take its undo steps with them; a run that changed nothing shown
// leaves the table and its steps alone.
TEST_F(GridTest, ATableFilledAgainFromChangedRecordsKeepsItsPlaceAndClearsItsUndo) {
    constexpr int kDia = 12, kMindep = 14;
    OpenSewer();
    grid->MoveTo(3, kMindep);
    Type("2.5");
    grid->MoveTo(5, kDia);   // line 4
    grid->topRow = 4;
    ASSERT_TRUE(grid->UndoEnabled());
    const std::size_t steps = grid->UndoList().size();

    { const model::RecordsChange change(data()); }
    EXPECT_FALSE(grid->RefreshFromRecords());
    EXPECT_EQ(grid->UndoList().size(), steps);

    {
        const model::RecordsChange change(data());
        data().SewerLines[4].Dia = 1234;
        data().SewerLines[6].Dia = 1555;
    }
    EXPECT_TRUE(grid->RefreshFromRecords());
    EXPECT_EQ(grid->Text(5, kDia), "1234.00");
    EXPECT_EQ(grid->Text(7, kDia), "1555.00");
    EXPECT_EQ(grid->Text(3, kMindep), "2.50");
    EXPECT_EQ(grid->Row(), 5);
    EXPECT_EQ(grid->Col(), kDia);
    EXPECT_EQ(grid->topRow, 4);
    EXPECT_EQ(grid->Box().text, "1234.00");
    EXPECT_FALSE(grid->UndoEnabled());
    EXPECT_EQ(grid->UndoCaption(), "Undo: Not possible");

    // A text typed into the box and not yet left stays there, and is stored
    // when the cell is left.
    grid->MoveTo(7, kDia);
    Type("450");
    {
        const model::RecordsChange change(data());
        data().SewerLines[6].Dia = 600;
    }
    EXPECT_TRUE(grid->RefreshFromRecords());
    EXPECT_EQ(grid->Text(7, kDia), "600.00");
    EXPECT_EQ(grid->Box().text, "450");
    grid->MoveTo(8, kDia);
    EXPECT_FLOAT_EQ(data().SewerLines[6].Dia, 450.0f);
    EXPECT_EQ(grid->Text(7, kDia), "450.00");

    // Fewer records: the current row is the last one left, and a box on a
    // row that is gone closes.
    grid->ShowDiameterTable();
    const int start = data().DiaCount;
    ASSERT_GT(start, 2);
    grid->MoveTo(start + 1, 2);
    {
        const model::RecordsChange change(data());
        data().DiaCount = start - 2;
    }
    EXPECT_TRUE(grid->RefreshFromRecords());
    EXPECT_EQ(grid->Rows(), start);
    EXPECT_EQ(grid->Row(), start - 1);
    EXPECT_FALSE(grid->Box().shown);
}

// The lateral table over records a command changed under it: the naming
// command's own path table left over the lines of one package, a path count
// beyond the table (the package scan after a load), a spare row. It shows
// the paths the table holds, each value from a loaded line only, and
// neither fails nor says anything.
TEST_F(GridTest, TheLateralTableShowsThePathsThereAreWhenTheLinesShrink) {
    grid->ShowLateralTable();
    ASSERT_GE(data().LineCount, 40);
    const model::ProjectData designed = data();
    constexpr int kDia = 1, kName = 3, kUp = 4, kDown = 5, kLength = 6;
    struct Case {
        const char* what;
        std::int32_t lines, count;
        model::PathTable paths;
        std::int32_t rows;
    };
    const Case cases[] = {
        {"the naming's table over 20 loaded lines", 20, 3, {{}, {1, 3}, {35, 40}, {5, 35}, {}}, 3},
        {"a count beyond the table", 20, 1, {{}}, 0},
        {"a spare row", designed.LineCount, 2, {{}, {1, 3}, {}, {}}, 2},
    };
    for (const Case& c : cases) {
        {
            // A load of the first lines alone, then what the command left.
            const model::RecordsChange change(data());
            model::ProjectData& d = data();
            d.AllocateLines(c.lines, designed.LineCount);
            for (std::size_t i = 0; i <= static_cast<std::size_t>(c.lines); ++i) {
                d.SewerLines[i] = designed.SewerLines[i];
                d.LineResults[i] = designed.LineResults[i];
                d.LineLinks[i] = designed.LineLinks[i];
            }
            d.LineCount = c.lines;
            d.PathCount = c.count;
            d.PathTable = c.paths;
        }
        EXPECT_NO_THROW(grid->RefreshFromRecords()) << c.what;
        for (int pass = 0; pass < 2; ++pass) {   // followed, then opened anew
            ASSERT_EQ(grid->Rows(), c.rows + 2) << c.what;
            for (std::int32_t k = 1; k <= c.rows; ++k) {
                const model::PathRow& p = c.paths[static_cast<std::size_t>(k)];
                const int r = k + 1;
                EXPECT_EQ(grid->Text(r, kName), "L" + std::to_string(k)) << c.what;
                EXPECT_EQ(grid->Text(r, kUp), data().IsLine(p.Head) ? data().SewerLines[p.Head].St1.Trimmed() : "")
                    << c.what << ", path " << k;
                EXPECT_EQ(grid->Text(r, kDown), data().IsLine(p.End) ? data().SewerLines[p.End].St2.Trimmed() : "")
                    << c.what << ", path " << k;
                EXPECT_EQ(grid->Text(r, kDia).empty(), !data().IsLine(p.End)) << c.what << ", path " << k;
                EXPECT_EQ(grid->Text(r, kLength).empty(), !data().IsLine(p.Head)) << c.what << ", path " << k;
            }
            grid->ShowLateralTable();
        }
        EXPECT_TRUE(prompter().MessageTexts().empty()) << c.what;
        data() = designed;
    }
}

// An open view of the records as the program's watch tells it: `shown`
// (when given) shows them, under the writer's name.
struct CountedView : model::RecordsView {
    explicit CountedView(model::RecordsView* shown = nullptr) : shown(shown) {}
    void ShowRecordsAsTheyAre() override {
        ++told;
        if (shown) shown->ShowRecordsAsTheyAre();
    }
    const model::RecordsWriter* Writer() const override { return shown ? shown->Writer() : nullptr; }
    model::RecordsView* shown;
    int told = 0;
};

// Every edit that writes into the records moves their revision on as the
// grid's own change: the other views are told, the grid is not, so it
// neither fills again nor loses its undo steps.
TEST_F(GridTest, EditsMoveTheRecordsOnAsTheGridsOwn) {
    constexpr int kDia = 12, kMindep = 14;
    CountedView table(grid.get()), asBuilt;
    model::RecordsWatch watch(data(), [&] { return std::vector<model::RecordsView*>{&table, &asBuilt}; });
    struct Case {
        const char* edit;
        std::function<void()> run;
        std::function<bool()> stored;
    };
    const Case cases[] = {
        {"a typed cell left",
         [&] {
             grid->MoveTo(3, kDia);
             Type("500");
             grid->MoveTo(4, kDia);
         },
         [&] { return data().SewerLines[2].Dia == 500; }},
        {"a typed cell entered",
         [&] {
             grid->MoveTo(3, kMindep);
             Type("1.75");
             grid->KeyPress(13);
         },
         [&] { return data().SewerLines[2].Mindep == 1.75f; }},
        {"a paste",
         [&] {
             grid->MoveTo(5, kMindep);
             grid->Paste("2.25");
         },
         [&] { return data().SewerLines[4].Mindep == 2.25f; }},
        {"a cut", [&] { grid->MoveTo(6, kMindep); grid->Cut(); },
         [&] { return data().SewerLines[5].Mindep == 0; }},
        {"a column function", [&] { grid->ApplyColumnFunction(kMindep - 1, " =", 0, "1.5"); },
         [&] { return data().SewerLines[7].Mindep == 1.5f; }},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        OpenSewer();
        // A step to keep: the grid's own edit must not take it away.
        grid->MoveTo(2, kMindep);
        Type("1.1" + std::to_string(++k));
        grid->MoveTo(2, kDia);
        watch.Look();
        table.told = asBuilt.told = 0;
        const std::uint64_t before = data().RecordsRevision.Value();
        const std::size_t steps = grid->UndoList().size();
        c.run();
        EXPECT_TRUE(c.stored());
        EXPECT_TRUE(data().RecordsRevision.AllChangesBy(grid.get(), before));
        watch.Look();
        EXPECT_EQ(asBuilt.told, 1);
        EXPECT_EQ(table.told, 0);
        EXPECT_GT(grid->UndoList().size(), steps);
        grid->UndoLastAction();
        EXPECT_TRUE(grid->UndoEnabled()) << "the step before the edit is still there";
    }
}

// A command changes the records while the table is open and the program
// has not looked yet (keys typed during the command wait in the queue):
// the next edit starts from the records as they are, and has nothing older
// to undo.
TEST_F(GridTest, AnEditStartsFromTheRecordsAsTheyAre) {
    constexpr int kDia = 12, kMindep = 14;
    model::RecordsWatch watch(data(), [&] { return std::vector<model::RecordsView*>{grid.get()}; });
    OpenSewer();
    grid->MoveTo(3, kMindep);
    Type("2.5");
    grid->MoveTo(4, kDia);
    ASSERT_TRUE(grid->UndoEnabled());
    {
        const model::RecordsChange solve(data());
        data().SewerLines[3].Dia = 1234;
        data().SewerLines[5].Mindep = 3;
    }
    grid->MoveTo(5, kDia);
    EXPECT_EQ(grid->Text(4, kDia), "1234.00");
    EXPECT_EQ(grid->Box().text, grid->Text(5, kDia));
    EXPECT_FALSE(grid->UndoEnabled());
    // A column function reads the operand column as the records hold it.
    grid->ApplyColumnFunction(kDia - 1, " =", kMindep - 1, "");
    EXPECT_FLOAT_EQ(data().SewerLines[5].Dia, 3.0f);
    EXPECT_FLOAT_EQ(data().SewerLines[2].Dia, 2.5f);
}

// A cell whose text shows its record rounded (a depth of 1.234 m as 1.23)
// is left as the record holds it however the engineer passes through it.
TEST_F(GridTest, PassingThroughACellStoresNothing) {
    constexpr int kMindep = 14;
    data().SewerLines[2].Mindep = 1.234f;
    OpenSewer();
    ASSERT_EQ(grid->Text(3, kMindep), "1.23");
    const std::vector<model::SewerLine> lines = data().SewerLines;
    struct Pass {
        const char* how;
        std::function<void()> go;
    };
    const Pass passes[] = {
        {"a click elsewhere", [&] { grid->MoveTo(4, kMindep); }},
        {"Down", [&] { grid->KeyDown(GridKey::Down, false); }},
        {"Tab", [&] { grid->KeyDown(GridKey::Tab, false); }},
        {"Enter", [&] { grid->KeyPress(13); }},
        {"a scroll", [&] { grid->Scrolled(5, 1); }},
        {"a text typed and typed back",
         [&] {
             Type("9");
             Type("1.23 ");
             grid->MoveTo(4, kMindep);
         }},
    };
    for (const Pass& p : passes) {
        grid->MoveTo(3, kMindep);
        const std::uint64_t revision = data().RecordsRevision.Value();
        p.go();
        EXPECT_EQ(data().RecordsRevision.Value(), revision) << p.how << ": nothing for the other views";
        EXPECT_EQ(data().SewerLines, lines) << p.how;
        EXPECT_EQ(grid->Text(3, kMindep), "1.23") << p.how;
        EXPECT_FALSE(grid->UndoEnabled()) << p.how;
    }
}

// Every record a table could show, as one value to compare.
struct ShownRecords {
    explicit ShownRecords(const model::ProjectData& d)
        : lines(d.SewerLines), results(d.LineResults), links(d.LineLinks), paths(d.PathTable), sheets(d.SheetList),
          dia(d.DiaTable), canal(d.CanalTable), diaCount(d.DiaCount), canalCount(d.CanalCount), settings(d.Settings),
          currentN(d.CurrentN), stop(d.StopFlag + "|" + d.StopCause + "|" + std::to_string(d.StopLine)),
          solveState(d.SolveState) {}
    bool operator==(const ShownRecords&) const = default;

    std::vector<model::SewerLine> lines;
    std::vector<model::LineResult> results;
    std::vector<model::LineLink> links;
    model::PathTable paths;
    model::SheetList sheets;
    model::DiaTable dia;
    model::CanalTable canal;
    std::int32_t diaCount, canalCount;
    model::ProjectSettings settings;
    double currentN;
    std::string stop;
    std::int16_t solveState;
};

// Showing records never changes them: each kind of table opened over the
// designed network, filled again as an open table is after a command, and
// the diameter and canal tables closed (a close stores their rows), leaves
// every record as it was, also the values the table shows rounded.
TEST_F(GridTest, ShowingATableLeavesTheRecordsAsTheyWere) {
    // Values with more decimals than their columns show.
    ASSERT_GT(data().DiaCount, 0);
    ASSERT_GT(data().CanalCount, 0);
    data().DiaTable[1].MaxVel = 2.75f;
    data().CanalTable[1].N = 0.01425f;
    bool slopeBeyondItsText = false;
    for (std::int32_t i = 1; i <= data().LineCount; ++i) {
        const float slope = data().SewerLines[static_cast<std::size_t>(i)].Slope;
        slopeBeyondItsText = slopeBeyondItsText || std::round(slope * 1e4f) / 1e4f != slope;
    }
    ASSERT_TRUE(slopeBeyondItsText);
    // The custom column set shows every computed field.
    model::OutputConfig& config = data().OutputConfig;
    const int computed[] = {1, 8, 19, 29, 32, 33, 34, 35, 36, 46, 50, 51, 45};
    for (int i = 1; i <= 20; ++i) config.At(5, i) = 0;
    for (int i = 0; i < static_cast<int>(std::size(computed)); ++i) config.At(5, i + 1) = static_cast<std::int16_t>(computed[i]);

    struct View {
        const char* name;
        std::function<void()> show;
    };
    const View views[] = {
        {"SEWER", [&] { grid->ShowSewerTable(); }},
        {"OUTPUT", [&] { grid->ShowOutputTable(); }},
        {"column sets T1 to T5 and Custom",
         [&] {
             for (int t = 1; t <= 6; ++t) grid->ShowColumnSet(t);
         }},
        {"laterals", [&] { grid->ShowLateralTable(); }},
        {"DIAMETER, closed",
         [&] {
             grid->ShowDiameterTable();
             grid->CommitTable();
         }},
        {"canal, closed",
         [&] {
             grid->ShowCanalTable();
             grid->CommitTable();
         }},
    };
    for (const View& v : views) {
        const ShownRecords before(data());
        v.show();
        grid->ShowRecordsAsTheyAre();
        EXPECT_TRUE(ShownRecords(data()) == before) << v.name;
    }
    EXPECT_EQ(data().DiaTable[1].MaxVel, 2.75f);
    EXPECT_EQ(data().CanalTable[1].N, 0.01425f);
}

// A typed cell shows, once left, what its record holds in the column's form
// (a field the records do not take keeps the typed number in the form of
// the column), and is a step of its own for Undo: in every table. Undo puts
// back the records and the drawing exactly as they were, also an upstream
// invert shown rounded whose level the design placed (with its mark).
TEST_F(GridTest, TypedCellsAreFormattedWhenLeftAndUndoneOneByOne) {
    using Record = std::function<float()>;
    struct Case {
        const char* cell;
        std::function<void()> show;
        int row, col;
        const char* typed;
        const char* shown;
        Record record;   // empty where the records do not take the field
    };
    constexpr int kInvUp = 16;
    const Case cases[] = {
        {"SEWER Mindep", [&] { OpenSewer(); }, 3, 14, "2.5", "2.50", [&] { return data().SewerLines[2].Mindep; }},
        {"SEWER upstream invert placed by the design",
         [&] {
             PlaceLevels(2, 105.383995f);
             OpenSewer();
         },
         3, kInvUp, "105.08", "105.08", [&] { return data().SewerLines[2].InvUp; }},
        {"SEWER upstream invert typed", [&] { OpenSewer(); }, 4, kInvUp, "99.5", "99.50",
         [&] { return data().SewerLines[3].InvUp; }},
        {"SEWER From", [&] { OpenSewer(); }, 3, 1, " MH 7a", "MH 7a", {}},
        {"Canal bed width", [&] { grid->ShowCanalTable(); }, 2, 1, "2.5", "2.50",
         [&] { return data().CanalTable[1].BedWidth; }},
        {"Canal n", [&] { grid->ShowCanalTable(); }, 3, 5, "0.02", "0.0200", [&] { return data().CanalTable[2].N; }},
        {"Diameter max. velocity", [&] { grid->ShowDiameterTable(); }, 2, 3, "2", "2.0",
         [&] { return data().DiaTable[1].MaxVel; }},
        {"Latral level", [&] { grid->ShowLateralTable(); }, 2, 1, "950", "950.00", {}},
        {"Latral head manhole", [&] { grid->ShowLateralTable(); }, 2, 4, "MH-9", "MH-9", {}},
    };
    ASSERT_GE(data().CanalCount, 3);
    ASSERT_GE(data().PathCount, 2);
    for (const Case& c : cases) {
        c.show();
        const std::string before = grid->Text(c.row, c.col);
        const float held = c.record ? c.record() : 0;
        const std::vector<model::SewerLine> lines = data().SewerLines;
        const model::DiaTable dia = data().DiaTable;
        const model::CanalTable canal = data().CanalTable;
        const std::vector<std::string> drawn = DrawnData(false);
        grid->MoveTo(c.row, c.col);
        Type(c.typed);
        grid->MoveTo(c.row + 1, c.col);
        EXPECT_EQ(grid->Text(c.row, c.col), c.shown) << c.cell;
        if (c.record) {
            EXPECT_FLOAT_EQ(c.record(), std::stof(c.typed)) << c.cell;
        }
        const auto record = static_cast<std::size_t>(c.row - 1);
        if (c.col == kInvUp && lines[record].LevelsPlaced) {
            // The typed level is no longer the one the design placed: the mark goes.
            EXPECT_FALSE(data().SewerLines[record].LevelsPlaced) << c.cell;
            EXPECT_EQ(LineEntity(c.row - 1).GetXData(model::kLineApp).Size(), 17u) << c.cell;
        }
        EXPECT_EQ(grid->UndoCaption(), "Undo: Typing") << c.cell;
        ASSERT_TRUE(grid->UndoEnabled()) << c.cell;
        grid->UndoLastAction();
        EXPECT_EQ(grid->Text(c.row, c.col), before) << c.cell;
        if (c.record) {
            EXPECT_EQ(c.record(), held) << c.cell;
        }
        EXPECT_TRUE(data().SewerLines == lines) << c.cell;
        EXPECT_TRUE(data().DiaTable == dia) << c.cell;
        EXPECT_TRUE(data().CanalTable == canal) << c.cell;
        EXPECT_EQ(DrawnData(false), drawn) << c.cell;
        EXPECT_FALSE(grid->UndoEnabled()) << c.cell;
    }
}

}  // namespace
}  // namespace talvo::tables
