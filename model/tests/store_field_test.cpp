// StoreField: edited cell text into the record and the line's drawing
// data, and back through a saved drawing and the loader.
#include "model/store_field.h"

#include <gtest/gtest.h>

#include "cad/cad.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/connect_cad.h"
#include "model/field_catalogue.h"
#include "model/get_data_loader.h"
#include "test_support.h"

using namespace talvo;
using namespace talvo::model;
using namespace talvo::model::testing;

namespace {

class StoreFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        cad::MemoryReporter rep;
        ConnectCad(data, app, rep, prompter);
        doc = &app.ActiveDocument();
        for (int i = 1; i <= 2; ++i) {
            SewerLine s;
            s.St1 = "A" + std::to_string(i);
            s.Dia = 200;
            lines.push_back(AddNetworkLine(*doc, {10.0 * i, 0, 100}, {10.0 * i + 10, 0, 99}, s,
                                           {double(i), double(i == 1 ? 2 : 0), double(i == 1 ? 0 : 1), 0, 0, 0, 1}));
        }
        Reload();
    }

    void Reload() {
        cad::MemoryReporter rep;
        cad::NeverEsc never;
        ASSERT_EQ(LoadProjectData(data, app, app.ActiveDocument(), {"sewer", "All"}, rep, never, prompter).outcome,
                  LoadOutcome::Completed);
    }

    bool Store(int code, int index, std::string_view text) {
        cells[static_cast<std::size_t>(code)].Value = text;
        return StoreField(data, doc, code, index, cells, prompter);
    }

    cad::XValue ItemOf(int line, int item) {
        return lines[static_cast<std::size_t>(line - 1)].GetXData("talvo").values[static_cast<std::size_t>(item)];
    }

    ProjectData data;
    cad::CadApp app;
    cad::CadDoc* doc = nullptr;
    std::vector<cad::Line> lines;
    cad::ScriptedPrompter prompter;
    ColumnCells cells = MakeFieldCells();
};

}  // namespace

TEST_F(StoreFieldTest, NumbersByTheLeadingNumberRuleReachRecordAndDrawing) {
    struct Case { const char* text; float value; };
    const Case cases[] = {{"1,5", 1.0f}, {"abc", 0.0f}, {"2 5", 25.0f}, {"2.5ha", 2.5f}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Store(3, 1, c.text)) << c.text;
        EXPECT_EQ(data.SewerLines[1].AreaSub, c.value) << c.text;
        EXPECT_EQ(ItemOf(1, 4).AsReal(), c.value) << c.text;
    }
    EXPECT_TRUE(prompter.MessageTexts().empty());
}

TEST_F(StoreFieldTest, TextsKeepTheirNineCharactersInTheDrawing) {
    ASSERT_TRUE(Store(1, 1, "ABCDEFGHI"));
    EXPECT_EQ(data.SewerLines[1].St1.View(), "ABCDEFGH");
    EXPECT_EQ(ItemOf(1, 1).ToText(), "ABCDEFGHI");
    ASSERT_TRUE(Store(1, 1, "MH7"));
    EXPECT_EQ(ItemOf(1, 1).ToText(), "MH7      ");
    ASSERT_TRUE(Store(54, 1, "sd"));
    EXPECT_EQ(data.SewerLines[1].Status.View(), "sd     ");
    EXPECT_EQ(ItemOf(1, 15).ToText(), "sd       ");
    ASSERT_TRUE(Store(9, 1, "r1.5"));
    EXPECT_EQ(ItemOf(1, 16).ToText(), "r1.5     ");
    // The diameter's text goes to a real item: the drawing holds the number.
    ASSERT_TRUE(Store(31, 1, "300"));
    EXPECT_EQ(data.SewerLines[1].Dia, 300.0f);
    EXPECT_EQ(*ItemOf(1, 9).ToNumber(), 300.0);
}

TEST_F(StoreFieldTest, GroundLevelsMoveOnlyTheZOfTheirEnd) {
    ASSERT_TRUE(Store(37, 2, "101.25"));
    EXPECT_EQ(data.SewerLines[2].GrUp, 101.25f);
    EXPECT_EQ(lines[1].StartPoint(), (cad::Point3{20, 0, 101.25}));
    EXPECT_EQ(lines[1].EndPoint(), (cad::Point3{30, 0, 99}));
}

TEST_F(StoreFieldTest, RecordOnlyAndTableFields) {
    const cad::XDataList before = lines[0].GetXData("talvo");
    ASSERT_TRUE(Store(40, 1, "77"));
    ASSERT_TRUE(Store(52, 1, "NEW LATERAL NAME"));
    ASSERT_TRUE(Store(57, 1, "1.75"));
    EXPECT_EQ(data.SewerLines[1].Len, 77.0f);
    EXPECT_EQ(data.SewerLines[1].LatName.Trimmed(), "NEW LATER");   // the cell holds nine characters
    EXPECT_EQ(data.SewerLines[1].Mindep, 1.75f);
    EXPECT_EQ(lines[0].GetXData("talvo").values, before.values);

    ASSERT_TRUE(Store(60, 0, "999"));                 // row 0, the exchange slot
    EXPECT_EQ(data.DiaTable[0].Dia, 999.0f);
    ASSERT_TRUE(Store(73, 2, "1.5"));
    EXPECT_EQ(data.CanalTable[2].MinDepth, 1.5f);
    EXPECT_NE(data.CanalTable[2].BaseDepth, 1.5f);
    EXPECT_FALSE(Store(60, 21, "300"));
    EXPECT_EQ(prompter.MessageTexts().size(), 1u);

    // Computed, lateral and unknown fields change nothing and say nothing.
    const ProjectData held = data;
    for (int code : {4, 11, 53, 90, 0}) EXPECT_TRUE(Store(code, 1, "5")) << code;
    EXPECT_EQ(data.SewerLines[1], held.SewerLines[1]);
    EXPECT_EQ(prompter.MessageTexts().size(), 1u);
}

TEST_F(StoreFieldTest, ADrawingWriteThatCannotBeDoneIsReportedAndKeepsTheDrawing) {
    // No "talvo" data: the record takes the value, the drawing stays.
    cad::Entity(lines[0]).RemoveXData("talvo");
    EXPECT_FALSE(Store(5, 1, "0.7"));
    EXPECT_EQ(data.SewerLines[1].C, 0.7f);
    EXPECT_TRUE(lines[0].GetXData("talvo").Empty());

    // A spare row has no line of its own; a ground level then changes nothing.
    EXPECT_FALSE(Store(5, 3, "0.4"));
    EXPECT_EQ(data.SewerLines[3].C, 0.4f);
    EXPECT_FALSE(Store(37, 3, "50"));
    EXPECT_EQ(data.SewerLines[3].GrUp, 0.0f);

    // A line moved since loading (the capture commands renumber lines): refused.
    lines[1].SetStartPoint({500, 500, 100});
    EXPECT_FALSE(Store(55, 2, "3"));
    EXPECT_EQ(*ItemOf(2, 3).ToNumber(), 0.0);
    // A text that is no number cannot go into a real item.
    lines[1].SetStartPoint({20, 0, 100});
    EXPECT_FALSE(Store(32, 2, "steep"));
    EXPECT_EQ(data.SewerLines[2].Slope, 0.0f);
    EXPECT_EQ(prompter.MessageTexts().size(), 5u);
}

TEST_F(StoreFieldTest, ALineBeyondSinglePrecisionWholeNumbersIsStillItsOwnLine) {
    // 2^24 + 1 has no single-precision twin: the record holds its neighbour.
    const double x = 16777217.0;
    SewerLine s;
    s.St1 = "F1";
    lines.push_back(AddNetworkLine(*doc, {x, 1, 100}, {x + 11, 1, 99}, s, {3, 0, 0, 0, 0, 0, 2}));
    Reload();
    ASSERT_EQ(data.LineCount, 3);
    EXPECT_TRUE(Store(55, 3, "4"));
    EXPECT_EQ(*ItemOf(3, 3).ToNumber(), 4.0);
    EXPECT_TRUE(prompter.MessageTexts().empty());
}

TEST_F(StoreFieldTest, StoredValuesComeBackThroughASavedDrawing) {
    ASSERT_TRUE(Store(2, 2, "OUTLET"));
    ASSERT_TRUE(Store(7, 2, "12.5"));
    ASSERT_TRUE(Store(32, 2, "0.0045"));
    ASSERT_TRUE(Store(41, 2, "95.5"));
    ASSERT_TRUE(Store(38, 2, "98.75"));
    const auto dir = TempDir("store-field");
    doc->SaveAs(dir / "edited.dxf");
    app.Close(*doc);
    app.Open(dir / "edited.dxf");

    ProjectData reloaded;
    cad::MemoryReporter rep;
    cad::NeverEsc never;
    ASSERT_EQ(LoadProjectData(reloaded, app, app.ActiveDocument(), {"sewer", "All"}, rep, never, prompter).outcome,
              LoadOutcome::Completed);
    const SewerLine& s = reloaded.SewerLines[2];
    EXPECT_EQ(s.St2.View(), "OUTLET  ");
    EXPECT_EQ(s.InletTime, 12.5f);
    EXPECT_EQ(s.Slope, 0.0045f);
    EXPECT_EQ(s.InvUp, 95.5f);
    EXPECT_EQ(s.GrDown, 98.75f);
    // The drawing keeps no downstream invert: the record took the one the
    // load gives.
    EXPECT_EQ(data.SewerLines[2].InvDown, s.InvDown);
    EXPECT_FLOAT_EQ(s.InvDown, 95.5f - 10 * 0.0045f);
}

// Item 18 holds the time a design gave the line, which a load takes back,
// and item 19 the print of the network above the line that it was worked
// out for; item 17 stands blank before them where no levels were placed. A
// drawing without the items, or with no time in them, loads no time (a
// check works it out); one with a time and no print (written before the
// print was kept) loads the time without it, and a typed level leaves the
// time as it was.
TEST_F(StoreFieldTest, TheDesignTimeReadsBack) {
    SewerLine line = data.SewerLines[2];
    auto timed = [&](float time, bool placed, std::uint32_t network = 77) {
        line.LevelsPlaced = placed;
        line.InvUp = placed ? -1.25f : 95.5f;
        cad::XDataList g = LineXDataFromRecord(line);
        WritePlacedLevel(g, line);
        WriteDesignTime(g, time, network);
        return g;
    };
    cad::XDataList text = timed(13.5f, false);
    text.codes[kDesignTimeItem] = kTextCode;
    text.values[kDesignTimeItem] = "abc";
    auto withNetwork = [&](cad::XValue network) {
        cad::XDataList g = timed(13.5f, false);
        g.values[kDesignNetworkItem] = std::move(network);
        return g;
    };
    cad::XDataList older = timed(13.5f, false);
    older.codes.resize(kDesignNetworkItem);
    older.values.resize(kDesignNetworkItem);
    struct Case {
        const char* name;
        cad::XDataList group;
        float time;
        bool placed;
        std::uint32_t network;
    };
    const Case cases[] = {{"a time", timed(13.4951f, false, 4294967295u), 13.4951f, false, 4294967295u},
                          {"a time after placed levels", timed(21.25f, true), 21.25f, true, 77},
                          {"no time", timed(0, false), 0, false, 0},
                          {"a negative time", timed(-3, false), 0, false, 0},
                          {"another program's text", text, 0, false, 0},
                          {"a drawing without the items", LineXDataFromRecord(line), 0, false, 0},
                          {"a time without a print", older, 13.5f, false, 0},
                          {"a print with a fraction", withNetwork(77.5), 13.5f, false, 0},
                          {"a print beyond 32 bits", withNetwork(4294967296.0), 13.5f, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.group.Size() > kDesignTimeItem) {
            EXPECT_EQ(c.group.codes[kPlacedLevelItem], c.placed ? kRealCode : kTextCode);
        }
        lines[1].SetXData(c.group);
        ASSERT_NO_FATAL_FAILURE(Reload());
        EXPECT_EQ(data.SewerLines[2].CT, c.time);
        EXPECT_EQ(data.SewerLines[2].TimeNetwork, c.network);
        EXPECT_EQ(data.SewerLines[2].LevelsPlaced, c.placed);
    }
    // No time, no print: a print stands only beside its time.
    EXPECT_EQ(timed(0, false).values[kDesignNetworkItem].ToNumber(), 0.0);

    lines[1].SetXData(timed(13.5f, true));
    ASSERT_NO_FATAL_FAILURE(Reload());
    ASSERT_TRUE(Store(41, 2, "-1.5"));
    ASSERT_NO_FATAL_FAILURE(Reload());
    EXPECT_FALSE(data.SewerLines[2].LevelsPlaced);
    EXPECT_EQ(data.SewerLines[2].CT, 13.5f);
}

// Item 17 marks levels the design placed while item 14 still holds the
// level it placed; a drawing without it, or whose item 14 was written
// since, reads them as typed, as before, and a line without a level has
// none placed. A typed level removes the mark.
TEST_F(StoreFieldTest, PlacedLevelsReadBackUntilALevelIsTyped) {
    SewerLine placed = data.SewerLines[2];
    placed.InvUp = -1.25f;   // a coast below the datum
    placed.LevelsPlaced = true;
    auto marked = [&] {
        cad::XDataList g = LineXDataFromRecord(placed);
        WritePlacedLevel(g, placed);
        return g;
    };
    struct Case {
        const char* name;
        cad::XDataList group;
        bool placed;
    };
    const cad::XDataList mark = marked();
    cad::XDataList written = mark, foreign = mark, blanked = mark, zeroText = mark, zeroReal = mark;
    written.values[14] = -1.5;
    // Both levels 0, as a reset of the line data leaves them: no level at all.
    for (cad::XDataList* zero : {&zeroText, &zeroReal}) zero->values[14] = 0.0;
    zeroText.codes[17] = kTextCode;
    zeroText.values[17] = "0";
    zeroReal.values[17] = 0.0;
    foreign.codes[17] = kTextCode;
    foreign.values[17] = "abc";
    AddItem(blanked, kTextCode, "later");
    placed.LevelsPlaced = false;
    WritePlacedLevel(blanked, placed);
    const Case cases[] = {{"marked", mark, true},
                          {"no mark", LineXDataFromRecord(placed), false},
                          {"item 14 written since", written, false},
                          {"another program's text", foreign, false},
                          {"mark blanked before a later item", blanked, false},
                          {"no level, a text zero", zeroText, false},
                          {"no level, a zero", zeroReal, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines[1].SetXData(c.group);
        ASSERT_NO_FATAL_FAILURE(Reload());
        EXPECT_EQ(data.SewerLines[2].LevelsPlaced, c.placed);
    }

    lines[1].SetXData(mark);
    ASSERT_NO_FATAL_FAILURE(Reload());
    ASSERT_TRUE(data.SewerLines[2].LevelsPlaced);
    ASSERT_TRUE(Store(41, 2, "-1.25"));   // the level it had, now typed
    EXPECT_FALSE(data.SewerLines[2].LevelsPlaced);
    EXPECT_EQ(lines[1].GetXData("talvo").Size(), 17u);
    ASSERT_NO_FATAL_FAILURE(Reload());
    EXPECT_FALSE(data.SewerLines[2].LevelsPlaced);
}
