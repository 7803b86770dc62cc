// Set Length, Err-Display, Data Reset and Get Mh on small drawings.

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "cad/entities/circle.h"
#include "cad/tests/unnoted_edit.h"
#include "plan/tools/line_commands.h"
#include "plan/tools/tests/tool_fixture.h"

namespace talvo::plan {
namespace {

using testing::ToolBench;

TEST(SetLength, TextsMarkersAndTotal) {
    ToolBench b;
    b.data.BasePoint = {-100, -100, 0};
    b.Net({0, 0, 0}, {10.004, 0, 0}, 1, "A1", "A2");
    b.Net({0, 10, 0}, {0, 15.996, 0}, 2, "A3", "A4");
    b.Net({0, 30, 0}, {0, 36, 0}, 3, "A5", "A6", "EDIT");
    b.Line({500, 500, 0}, {600, 600, 0}, "ERROR");   // a marker of another command
    for (int run = 0; run < 2; ++run) {
        ToolContext ctx = b.Ctx();
        ASSERT_EQ(SetLength(ctx, ">6"), CommandOutcome::Done);
    }
    std::vector<std::string> texts = b.Texts("out-text");
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"10", "6", "6"}));
    // Lengths 10.004, 5.996 and 6: the second is below 6, the others at or above.
    EXPECT_EQ(b.Markers(), (std::map<int, int>{{8, 2}}));
    EXPECT_EQ(b.reporter.logLines.back(), "total length= 22\r\nSet len...");
    // Each marked line named, once a run.
    for (const char* marked :
         {"Msg : Length  > 6: line A1-A2 is 10 long", "Msg : Length  > 6: line A5-A6 is 6 long"})
        EXPECT_EQ(std::count(b.reporter.logLines.begin(), b.reporter.logLines.end(), marked), 2) << marked;
    EXPECT_EQ(b.reporter.status, "Clear Text");

    ToolContext shorter = b.Ctx();
    ASSERT_EQ(SetLength(shorter, "<6"), CommandOutcome::Done);
    EXPECT_EQ(b.Markers(), (std::map<int, int>{{8, 2}}));
    const std::vector<std::string> tail(b.reporter.logLines.end() - 3, b.reporter.logLines.end() - 1);
    EXPECT_EQ(tail, (std::vector<std::string>{"Msg :Length  < 6: line A3-A4 is 6 long",
                                              "Msg :Length  < 6: line A5-A6 is 6 long"}));

    // No rule: lengths written, nothing marked, the markers of the run
    // before erased as every run erases them, and the log says why nothing
    // was marked and what to type.
    ToolContext none = b.Ctx();
    ASSERT_EQ(SetLength(none, "20"), CommandOutcome::Done);
    EXPECT_EQ(b.Markers(), (std::map<int, int>{}));
    EXPECT_EQ(b.Texts("out-text").size(), 3u);
}

// Every run erases the error markers, other commands' too, and the log
// counts them; the texts it clears from its layer (shared with Set Data's
// "OUT-TEXT") are counted in the log, the labels that were not lengths
// named as such.
TEST(SetLength, ClearsEveryMarkerOnEveryRunAndCountsWhatItErased) {
    struct Case {
        const char* value;
        bool lines;              // the drawing holds a network line
        std::string erasedLog;   // "" = no such line
    };
    const std::string both = "Set len: 3 text(s) erased from layer \"out-text\", 2 of them not lengths (such as "
                             "Set Data's depth labels): run Set Data again to put them back";
    const Case cases[] = {
        {">5", true, both},
        {"<5", true, both},
        {"20", true, both},
        {"", true, both},
        {">5", false, both},
    };
    const std::string markersErased = "Set len: 2 error marker(s) of earlier runs erased, Solve's and other "
                                      "commands' too: run those again to mark their faults";
    for (const Case& c : cases) {
        ToolBench b;
        b.data.BasePoint = {0, 0, 0};
        if (c.lines) b.Net({0, 0, 0}, {10, 0, 0}, 1);
        b.Line({500, 500, 0}, {600, 600, 0}, "ERROR").SetColor(5);   // Solve's markers, in both forms
        b.doc->ModelSpace().AddCircle({10, 10, 0}, 3).SetLayer("ERROR");
        b.doc->Layers().Add("OUT-TEXT");
        b.doc->ModelSpace().AddText("h=1.25", {1, 1, 0}, 1).SetLayer("OUT-TEXT");
        b.doc->ModelSpace().AddText("SW-Out", {2, 1, 0}, 1).SetLayer("OUT-TEXT");
        b.doc->ModelSpace().AddText("7.5", {3, 1, 0}, 3).SetLayer("out-text");
        ToolContext ctx = b.Ctx();
        ASSERT_EQ(SetLength(ctx, c.value), CommandOutcome::Done) << c.value;
        EXPECT_EQ(b.Markers().count(5), 0u) << "\"" << c.value << "\" lines " << c.lines;
        EXPECT_EQ(b.Count("CIRCLE", "ERROR"), 0u) << c.value;
        const auto& log = b.reporter.logLines;
        EXPECT_EQ(std::count(log.begin(), log.end(), c.erasedLog), 1) << "\"" << c.value << "\"";
        EXPECT_EQ(std::count(log.begin(), log.end(), markersErased), 1) << "\"" << c.value << "\"";
        EXPECT_EQ(b.Texts("OUT-TEXT").size(), c.lines ? 1u : 0u) << c.value;
    }

    // Nothing on the layer: no count.
    ToolBench clean;
    clean.Net({0, 0, 0}, {10, 0, 0}, 1);
    ToolContext ctx = clean.Ctx();
    ASSERT_EQ(SetLength(ctx, ">5"), CommandOutcome::Done);
    for (const std::string& line : clean.reporter.logLines) EXPECT_EQ(line.find("erased"), std::string::npos) << line;
}

TEST(SetLength, EscKeepsWhatWasWrittenAndLogsNoTotal) {
    ToolBench b(2);   // the first poll is before line 1, the second before line 2
    b.Net({0, 0, 0}, {10, 0, 0}, 1, "B1", "B2");
    b.Net({0, 10, 0}, {0, 20, 0}, 2);
    ToolContext ctx = b.Ctx();
    EXPECT_EQ(SetLength(ctx, ">5"), CommandOutcome::Cancelled);
    EXPECT_EQ(b.Texts("out-text").size(), 1u);
    EXPECT_EQ(b.reporter.status, "Ready");
    ASSERT_GE(b.reporter.logLines.size(), 2u);
    EXPECT_EQ(b.reporter.logLines.end()[-2], "Msg : Length  > 5: line B1-B2 is 10 long");
    EXPECT_EQ(b.reporter.logLines.back(),
              "Cancel: Set Length stopped at line 2 of 2: the lines before it have their length text, the others "
              "none; run Set Length again");
}

TEST(ErrDisplay, MarkersSwitchBetweenLinesAndCirclesKeepingColours) {
    ToolBench b;
    b.data.BasePoint = {0, 0, 0};
    cad::Line m1 = b.Line({0, 0, 0}, {10, 20, 0}, "ERROR");
    m1.SetColor(44);
    cad::Circle c = b.doc->ModelSpace().AddCircle({50, 60, 0}, 3);
    c.SetLayer("ERROR");
    c.SetColor(8);
    ToolContext ctx = b.Ctx();
    ASSERT_EQ(SwitchErrorMarkers(ctx), CommandOutcome::Done);
    EXPECT_TRUE(b.LinesOn("ERROR").empty());
    EXPECT_EQ(b.Count("CIRCLE", "ERROR"), 2u);
    ToolContext again = b.Ctx();
    ASSERT_EQ(SwitchErrorMarkers(again), CommandOutcome::Done);
    EXPECT_EQ(b.Count("CIRCLE", "ERROR"), 0u);
    EXPECT_EQ(b.Markers(), (std::map<int, int>{{8, 1}, {44, 1}}));
    for (const cad::Line& l : b.LinesOn("ERROR")) {
        EXPECT_EQ(l.StartPoint(), (cad::Point3{0, 0, 0}));
        EXPECT_EQ(l.EndPoint(), l.Color() == 44 ? (cad::Point3{10, 20, 0}) : (cad::Point3{50, 60, 0}));
    }
    EXPECT_EQ(std::count(b.reporter.logLines.begin(), b.reporter.logLines.end(),
                         "Err-Display: the drawing holds no error markers"), 0);

    // A drawing without markers: the log says there was nothing to show.
    ToolBench clean;
    clean.Net({0, 0, 0}, {10, 0, 0}, 1);
    ToolContext none = clean.Ctx();
    ASSERT_EQ(SwitchErrorMarkers(none), CommandOutcome::Done);
    EXPECT_EQ(clean.reporter.logLines.back(), "Err-Display: the drawing holds no error markers");
}

TEST(DataReset, ClearsLevelsDesignAndLinksButKeepsTheUpstreamName) {
    ToolBench b;
    cad::Line l = b.Net({0, 0, 12}, {10, 0, 11}, 1, "M1", "M2");
    cad::Line edit = b.Net({10, 0, 11}, {20, 0, 10}, 2, "M2", "M3", "EDIT");
    cad::Line bare = b.Line({30, 0, 5}, {40, 0, 4});
    l.SetXData(std::vector<int>{1001, 1000}, {cad::XValue("PACKAGE"), cad::XValue("7")});
    ToolBench::SetDesign(l, 9, 300);
    // Levels the design placed (item 17) and its time (item 18) on one
    // line; the time alone, item 17 blank before it, on the other.
    model::SewerLine placed;
    placed.St1 = "M2";
    placed.InvUp = 9.5f;
    placed.LevelsPlaced = true;
    cad::XDataList timed = model::LineXDataFromRecord(placed);
    model::WriteDesignTime(timed, 12.5f, 7);
    cad::XDataList placedAndTimed = timed;
    model::WritePlacedLevel(placedAndTimed, placed);
    placed.LevelsPlaced = false;
    model::WritePlacedLevel(timed, placed);
    edit.SetXData(placedAndTimed);
    cad::Line later = b.Net({20, 0, 10}, {30, 0, 9}, 3, "M3", "M4");
    later.SetXData(timed);
    const auto before = b.Signature();
    b.prompter.answers.push_back(cad::Answer::No);
    ToolContext no = b.Ctx();
    EXPECT_EQ(ResetLineData(no), CommandOutcome::Cancelled);
    EXPECT_EQ(b.Signature(), before);
    EXPECT_EQ(b.prompter.shown.back().text, " Are You Sure ?");

    b.prompter.answers.push_back(cad::Answer::Yes);
    ToolContext yes = b.Ctx();
    ASSERT_EQ(ResetLineData(yes), CommandOutcome::Done);
    for (const cad::Line& x : {l, edit, later}) {
        EXPECT_EQ(x.StartPoint().z, 0);
        EXPECT_EQ(x.EndPoint().z, 0);
        const cad::XDataList d = x.GetXData("talvo"), k = x.GetXData("DOR");
        // Items 2 to 16 zero, no level marked as placed (item 17 blank), no time
        // and no network print.
        for (std::size_t i = 2; i < d.Size(); ++i)
            EXPECT_EQ(d.values[i].ToText(), i == model::kPlacedLevelItem ? "" : "0") << i;
        for (std::size_t i = 1; i < k.Size(); ++i) EXPECT_EQ(k.values[i].ToText(), "0") << i;
        std::vector<int> codes = model::DefaultLineXData(1).codes;
        if (x != l) codes.insert(codes.end(), {model::kTextCode, model::kRealCode, model::kRealCode});
        EXPECT_EQ(d.codes, codes);
        model::SewerLine read;
        model::ReadLineXData(d, read, true);
        EXPECT_FALSE(read.LevelsPlaced);
        EXPECT_EQ(read.CT, 0);
    }
    EXPECT_EQ(capture::ItemString(l.GetXData("talvo"), 1), "M1");
    EXPECT_EQ(l.GetXData("PACKAGE").values[1].ToText(), "7");
    EXPECT_EQ(l.StartPoint().x, 0);
    EXPECT_EQ(l.EndPoint().x, 10);
    EXPECT_TRUE(bare.GetXData("talvo").Empty());   // nothing invented
    EXPECT_EQ(b.reporter.logLines.back(), "Data Reset...");
}

TEST(GetMh, NamesFromTextsAtTheUpstreamEnds) {
    ToolBench b;
    b.data.BasePoint = {-10, -10, 0};
    cad::Line near = b.Net({0, 0, 0}, {10, 0, 0}, 1, "x");
    cad::Line twoTexts = b.Net({10, 0, 0}, {20, 0, 0}, 2, "x");
    cad::Line tooFar = b.Net({0.5, 40, 0}, {30, 40, 0}, 3, "old");   // 0.9 - 0.5 is 0.4 exactly
    cad::Line none = b.Net({100, 100, 0}, {110, 100, 0}, 4, "old");
    b.Line({0, 50, 0}, {10, 50, 0}, "ERROR");   // an earlier marker
    cad::Text t1 = b.Text("MH1", {0.39, -0.39, 0}, "MH-TEXT");
    cad::Text t2a = b.Text("A", {10, 0, 0}, "MH-TEXT");
    cad::Text t2b = b.Text("B", {10.1, 0.1, 0}, "MH-TEXT");
    cad::Text t3 = b.Text("FAR", {0.9, 40, 0}, "MH-TEXT");
    b.Text("OTHER", {100, 100, 0}, "TEXTS");   // another layer never counts
    ToolContext ctx = b.Ctx();
    ASSERT_EQ(NamesFromTexts(ctx), CommandOutcome::Done);
    EXPECT_EQ(capture::testing::DesignItem(near, 1), "MH1");
    EXPECT_EQ(capture::testing::DesignItem(twoTexts, 1), "B");
    EXPECT_EQ(capture::testing::DesignItem(tooFar, 1), "old");
    EXPECT_EQ(capture::testing::DesignItem(none, 1), "old");
    EXPECT_EQ(t1.Color(), 120);
    EXPECT_EQ(t2a.Color(), 120);
    EXPECT_EQ(t2b.Color(), 120);
    EXPECT_EQ(t3.Color(), 256);
    EXPECT_EQ(b.Markers(), (std::map<int, int>{{120, 1}}));
    const cad::XDataList stamp = b.doc->Dictionaries().Item("mhname").Item("brimatag").GetXRecordData();
    ASSERT_EQ(stamp.Size(), 2u);
    EXPECT_EQ(stamp.values[0].ToText(), "GetMhname");
    EXPECT_EQ(stamp.values[1].ToNumber(), 4);
    EXPECT_EQ(b.reporter.logLines.back(), "Get Mhname...");
    EXPECT_EQ(b.reporter.logLines[b.reporter.logLines.size() - 2],
              "Get Mh: 1 line(s) without a name text at their start (marked); put the manhole's name there as a text "
              "on layer \"MH-TEXT\", or name them with Mhname, and run Get Mh again");
    EXPECT_EQ(b.reporter.status, "Get MhName [Esc=Cancel]");
}

// Design data as another program may leave it: numbers not in their
// shortest form, the application's name spelt otherwise, a point. Get Mh's
// writes turn it into the form a write gives, so what the command leaves on
// a line must be what writing after each name found leaves.
void RawDesign(cad::Drawing& d, cad::Entity line, std::string_view bad = "2.50") {
    cad::Record& r = cad::test::UnnotedEdit::RecordOf(line);
    cad::RemoveXData(r, "talvo");
    const std::vector<std::pair<int, std::string_view>> tags = {
        {1001, "TALVO"}, {1000, "old"}, {1040, bad}, {1070, "007"}, {1000, "x"},
        {1010, "1.0"},  {1020, "2"},    {1030, "3.000"}};
    for (const auto& [code, value] : tags) r.tags.push_back(cad::Tag(code, d.Keep(value)));
}

// The tags of the line's design group.
std::vector<std::pair<int, std::string>> XDataTags(const cad::Entity& e) {
    const cad::Record& r = *e.record();
    std::vector<std::pair<int, std::string>> out;
    bool inGroup = false;
    for (std::size_t i = r.XDataStart(); i < r.tags.size(); ++i) {
        if (r.tags[i].code == 1001) inGroup = common::SameName(r.tags[i].value(), "talvo");
        if (inGroup) out.emplace_back(r.tags[i].code, std::string(r.tags[i].value()));
    }
    return out;
}

// One line with two names at its start, Esc pressed at each poll in turn
// (0: never): the line's data equals a twin's written after each name the
// command took (coloured), the plain way; one of the polls falls between
// the two names.
TEST(GetMh, OneWritePerLineLeavesWhatAWritePerNameLeaves) {
    bool between = false;
    for (std::int64_t escAt = 0; escAt <= 8; ++escAt) {
        SCOPED_TRACE(escAt);
        ToolBench b(escAt);
        cad::Line l = b.Net({10, 0, 0}, {20, 0, 0}, 1, "x");
        cad::Line twin = b.Line({500, 500, 0}, {510, 500, 0}, "OTHER");
        RawDesign(cad::test::UnnotedEdit::DrawingOf(*b.doc), l);
        RawDesign(cad::test::UnnotedEdit::DrawingOf(*b.doc), twin);
        const std::vector<cad::Text> names = {b.Text("A", {10, 0, 0}, "MH-TEXT"), b.Text("B", {10.1, 0.1, 0}, "MH-TEXT")};
        ToolContext ctx = b.Ctx();
        const CommandOutcome outcome = NamesFromTexts(ctx);
        if (escAt == 0) {
            EXPECT_EQ(outcome, CommandOutcome::Done);
        }
        between |= names[0].Color() == 120 && names[1].Color() != 120;
        for (const cad::Text& t : names) {
            if (t.Color() != 120) continue;
            cad::XDataList g = twin.GetXData("talvo");
            g.codes[1] = 1000;
            g.values[1] = cad::XValue(t.TextString());
            cad::Entity(twin).SetXData(g);
        }
        EXPECT_EQ(XDataTags(l), XDataTags(twin));
        if (escAt == 0) {
            EXPECT_EQ(capture::testing::DesignItem(l, 1), "B");
            EXPECT_EQ(XDataTags(l).at(2), (std::pair<int, std::string>{1040, "2.5"}));
        }
    }
    EXPECT_TRUE(between);
}

// A group no write can take stops the command at the first name, before it
// is coloured, and stays as it was.
TEST(GetMh, DataAWriteRefusesStopsAtTheFirstName) {
    ToolBench b;
    cad::Line l = b.Net({10, 0, 0}, {20, 0, 0}, 1, "x");
    RawDesign(cad::test::UnnotedEdit::DrawingOf(*b.doc), l, "abc");
    const std::vector<std::pair<int, std::string>> before = XDataTags(l);
    const cad::Text a = b.Text("A", {10, 0, 0}, "MH-TEXT");
    const cad::Text c = b.Text("B", {10.1, 0.1, 0}, "MH-TEXT");
    ToolContext ctx = b.Ctx();
    EXPECT_EQ(NamesFromTexts(ctx), CommandOutcome::Failed);
    EXPECT_EQ(XDataTags(l), before);
    EXPECT_EQ(a.Color(), 256);
    EXPECT_EQ(c.Color(), 256);
}

TEST(GetMh, EscStopsWithoutTheStamp) {
    ToolBench b(2);
    b.Net({0, 0, 0}, {10, 0, 0}, 1, "x");
    b.Net({10, 0, 0}, {20, 0, 0}, 2, "x");
    b.Text("MH1", {0, 0, 0}, "MH-TEXT");
    ToolContext ctx = b.Ctx();
    EXPECT_EQ(NamesFromTexts(ctx), CommandOutcome::Cancelled);
    EXPECT_EQ(b.reporter.logLines.back(),
              "Cancel: Get Mh stopped at line 1 of 2: the lines before it took their names from the texts, the "
              "others keep theirs, and no naming stamp is written; run Get Mh again");
    EXPECT_EQ(b.reporter.status, "Ready");
    EXPECT_FALSE(b.doc->Dictionaries().Find("mhname").has_value());
}

}  // namespace
}  // namespace talvo::plan
