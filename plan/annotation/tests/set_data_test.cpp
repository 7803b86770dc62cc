// Set Data on a two-line network: the line data rewritten, every label's
// text, place, height, angle, layer and colour, the station and outfall
// blocks, the clear pass that spares the engineer's texts and blocks, lines
// without their entity or data, Esc, and blocks the drawing lacks.

#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "attributes/drawing_ops.h"
#include "cad/procedures/drawing_stamp.h"
#include "plan/annotation/label_rules.h"
#include "plan/annotation/set_data.h"
#include "plan/annotation/tests/annotation_fixture.h"

namespace talvo::annotation {
namespace {

using testing::Attr;
using testing::Degrees;
using testing::Net;

// Runs Set Data on small networks and reads back what it leaves in the drawing, the records and
// the log. The shared fixture holds a head line joined to an outlet line; a test changes records
// or entities first, calls Run, then looks labels up by layer and place and blocks by name.
// Several tests run the command repeatedly on one drawing, so their counts also rely on each run
// clearing the marked work of the one before. The clock below is fixed, which makes the stamp
// predictable.
const DateNow kNow = [] { return std::string("2026-12-14 10:05:00"); };

// An engineer's own definition with every tag the station block can take.
void DefineFullBlock(cad::CadDoc& doc, const std::string& name, std::initializer_list<const char*> tags) {
    // The definition has to exist before the run, so that Set Data fills these tags instead of
    // defining a block of its own.
    cad::BlockDef def = doc.Blocks().Add({0, 0, 0}, name);
    double y = 0;
    // Each tag sits one unit below the last, starting at y = -1. The default "-" shows later which
    // tags a run left alone: a tag that still reads "-" was never filled.
    for (const char* tag : tags) def.AddAttribute(1, cad::kAttributeNormal, tag, {0, y -= 1, 0}, tag, "-");
}

// The head runs 50 east and the outlet 40 south from the shared point (50, 0), so one network
// gives both a horizontal and a vertical line, a start, a junction and an outfall.
struct SetDataTest : ::testing::Test {
    Net net;
    int head = 0, outlet = 0;

    void SetUp() override {
        head = net.AddLine({0, 0, 100.5}, {50, 0, 100}, "MH1", "MH2");
        outlet = net.AddLine({50, 0, 100}, {50, -40, 99}, "MH2", "OUT");
        net.Join(head, outlet);
        // The lengths count down to the outfall: 50 + 40 = 90 from the head's start and 40 from
        // the outlet's. The station blocks print them as " 0+90" and " 0+40".
        net.data.LineResults[head].CumLen = 90;
        net.data.LineResults[outlet].CumLen = 40;
    }
    // The context is built anew for each run while the net stays, so a test may change records
    // between runs and see the second act on what the first drew.
    CommandOutcome Run() {
        AnnotationContext ctx = net.Context();
        return SetData(ctx, kNow);
    }
    // Finds a text by layer and insertion point, to 1e-3 in x and y with z ignored. The first
    // match is returned, so this does not prove that there is no second text at the same place.
    cad::Text Only(const std::string& layer, const cad::Point3& near) {
        for (const cad::Text& t : net.Texts(layer)) {
            const cad::Point3 p = t.InsertionPoint();
            if (std::abs(p.x - near.x) < 1e-3 && std::abs(p.y - near.y) < 1e-3) return t;
        }
        // The failure is recorded without ending the test. The empty text returned next lets a
        // caller test it and go on to its other labels.
        ADD_FAILURE() << "no text on " << layer << " at " << near.x << "," << near.y;
        return {};
    }
};

TEST_F(SetDataTest, LabelsOfALineRunningEast) {
    // A colour of its own on the line tells the labels that copy it (3) from those with a fixed
    // colour (6) and those left by layer (256).
    net.LineOf(head).SetColor(3);
    ASSERT_EQ(Run(), CommandOutcome::Done) << net.reporter.log;
    struct Case {
        const char* layer;
        cad::Point3 at;
        const char* text;
        double height, degrees;
        int colour;
    };
    // Due east: reading angle 0, labels above at M + k (0, 1), the diameter below.
    for (const Case& c : {
             // M is (25, 0), the middle of the head, so the offsets are the y values: 5 for the
             // lateral, 2.4 for the slope, 4.4 for the length and -3 for the diameter. The depth,
             // manhole and coordinate labels are placed from the start point (0, 0) instead.
             Case{"OUT-TEXT", {0, 0}, "h=1.5", 0.63, 45, 6},
             Case{"LATRAL", {25, 5}, "MAIN                          ", 1.5, 0, 256},
             Case{"OUT-Dia", {25, -3}, "%%C300", 1.1, 0, 3},
             Case{"OUT-Slope", {25, 2.4}, "S=3.5", 1.03, 0, 3},
             Case{"OUT-Len", {25, 4.4}, "L=50", 1.03, 0, 3},
             Case{"MH-TEXT", {0, 0}, "MH1     ", 1, 0, 3},
             Case{"Cordinate", {4, 4}, "X= 0.00", 1.5, 0, 256},
             Case{"Cordinate", {4, 2}, "Y= 0.00", 1.5, 0, 256},
         }) {
        const cad::Text t = Only(c.layer, c.at);
        // A missing label has already been reported by Only; skipping it keeps the remaining cases
        // running.
        if (!t) continue;
        EXPECT_EQ(t.TextString(), c.text) << c.layer;
        EXPECT_NEAR(t.Height(), c.height, 1e-6) << c.layer;
        EXPECT_NEAR(Degrees(t.Rotation()), c.degrees, 1e-3) << c.layer;
        EXPECT_EQ(t.Color(), c.colour) << c.layer;
    }
    // The layers keep the spelling they were added with.
    EXPECT_EQ(Only("OUT-Dia", {25, -3}).Layer(), "out-Dia");
    // The coordinate label takes its height from the line's start point, 100.5, and not zero.
    EXPECT_EQ(Only("Cordinate", {4, 4}).InsertionPoint().z, 100.5);
}

TEST_F(SetDataTest, LabelsOfALineRunningSouth) {
    // M is (50, -20) here, so the lateral stands at x = 50 + 5, the diameter at 50 - 3 and the
    // length at 50 + 4.4, all at y = -20.
    ASSERT_EQ(Run(), CommandOutcome::Done);
    // South: reading angle 90, offset direction n = (1, 0).
    const cad::Text lateral = Only("LATRAL", {55, -20});
    // The line itself points to 270 degrees; its labels are turned to 90 so that they do not read
    // upside down.
    EXPECT_NEAR(Degrees(lateral.Rotation()), 90, 1e-3);
    EXPECT_TRUE(Only("OUT-Dia", {47, -20}));
    EXPECT_EQ(Only("OUT-Len", {54.4, -20}).TextString(), "L=40");
}

TEST_F(SetDataTest, DepthLabelByLengthAndInvert) {
    // A reference into the records, so the changes in the loop below reach the next run directly.
    model::SewerLine& s = net.data.SewerLines[head];
    struct Case {
        float len, invUp;
        std::size_t labels;
        cad::Point3 at;
        double height;
    };
    // With a length, the invert must be above 0: 99 gives a label at the start point, -1 and 0
    // give none. Without a length, -1 still gives one, larger and moved to (-2, -4), while an
    // invert of exactly 0 gives none in either case.
    for (const Case& c : {Case{10, 99, 1, {0, 0}, 0.63}, Case{0, -1, 1, {-2, -4}, 1.08}, Case{10, -1, 0, {}, 0},
                          Case{10, 0, 0, {}, 0}, Case{0, 0, 0, {}, 0}}) {
        s.Len = c.len;
        s.InvUp = c.invUp;
        net.data.SewerLines[outlet].InvUp = 0;   // the other line draws none
        ASSERT_EQ(Run(), CommandOutcome::Done);
        const std::vector<cad::Text> depth = net.Texts("OUT-TEXT");
        // The cases share one drawing, so the count also fails if the label of the case before was
        // not cleared. Being an ASSERT, it guards the depth[0] reads below as well.
        ASSERT_EQ(depth.size(), c.labels) << c.len << " " << c.invUp;
        if (c.labels == 0) continue;
        EXPECT_NEAR(depth[0].InsertionPoint().x, c.at.x, 1e-9);
        EXPECT_NEAR(depth[0].InsertionPoint().y, c.at.y, 1e-9);
        EXPECT_NEAR(depth[0].Height(), c.height, 1e-6);
        // The text is ground level less invert, rounded to two places before it is printed, which
        // keeps float noise out of the label.
        EXPECT_EQ(depth[0].TextString(), "h=" + DoubleText(Rounded(s.GrUp - s.InvUp, 2)));
    }
}

TEST_F(SetDataTest, LineDataRewrittenFromTheRecordButItsOwnArea) {
    cad::Line line = net.LineOf(head);
    cad::XDataList g = line.GetXData("talvo");
    // Item 4 is set to a value unlike the record's AreaSub of 1 below; finding 7.25 after the run
    // shows that the line's own area was kept and not written over.
    g.values[4] = cad::XValue(7.25);
    line.SetXData(g);
    model::SewerLine& s = net.data.SewerLines[head];
    s.Dia = 450;
    s.AreaSub = 1;
    s.InvUp = 98.765f;
    s.CT = 12.5f;
    s.TimeNetwork = 4242;
    ASSERT_EQ(Run(), CommandOutcome::Done);
    const cad::XDataList after = line.GetXData("talvo");
    // Item 18, the design's time, and item 19, the print of the network it
    // is for, after a blank item 17 (no levels placed).
    ASSERT_EQ(after.Size(), 20u);
    EXPECT_EQ(after.codes[17], 1000);
    EXPECT_EQ(after.values[18].AsReal(), 12.5);
    EXPECT_EQ(after.values[19].AsReal(), 4242);
    // Names are stored padded with blanks to a fixed width: 8 characters for the manhole, and 4 +
    // 26 = 30 for "MAIN" below.
    EXPECT_EQ(after.values[1].ToText(), "MH1     ");
    EXPECT_EQ(after.values[8].ToText(), "MAIN" + std::string(26, ' '));
    EXPECT_EQ(after.values[4].AsReal(), 7.25);
    EXPECT_EQ(after.values[9].AsReal(), 450);
    // The record holds a float, so the stored double is that float widened. Comparing with the
    // double 98.765 would fail.
    EXPECT_EQ(after.values[14].AsReal(), static_cast<double>(98.765f));
    EXPECT_EQ(after.codes[16], 1000);
    EXPECT_EQ(Only("OUT-Dia", {25, -3}).TextString(), "%%C450");

    // A time a check worked out, for want of a design's, is none.
    net.data.TimeWorkedOut.assign(static_cast<std::size_t>(net.data.LineCount) + 1, 1);
    // The record still holds 12.5 and 4242 from above; the flags alone must turn both items to 0
    // in the rewritten data.
    ASSERT_EQ(Run(), CommandOutcome::Done);
    EXPECT_EQ(line.GetXData("talvo").values[18].AsReal(), 0);
    EXPECT_EQ(line.GetXData("talvo").values[19].AsReal(), 0);
}

// A line drawn elsewhere since the load keeps its stored data: the record
// is not its design as drawn. The log names it, how far it lies and what
// loads it, and the run does not end as if every line were written. Within
// the loader's rounding it is the same line.
TEST(SetDataMoved, ALineDrawnElsewhereKeepsItsDataAndIsNamed) {
    struct Case {
        double endY;
        bool written;
    };
    // The record ends at y = -40. An end drawn at -41.5 lies 1.50 away and is refused; one at
    // -40.9 lies 0.90 away and is still taken as the same line.
    for (const Case c : {Case{-41.5, false}, Case{-40.9, true}}) {
        SCOPED_TRACE(c.endY);
        Net net;
        const int head = net.AddLine({0, 0, 100.5}, {50, 0, 100}, "MH1", "MH2");
        const int outlet = net.AddLine({50, 0, 100}, {50, -40, 99}, "MH2", "OUT");
        net.Join(head, outlet);
        cad::Line line = net.LineOf(outlet);
        // Only the entity is moved, after the record was made, which is how the two come to
        // disagree.
        line.SetEndPoint({50, c.endY, 99});
        cad::XDataList g = line.GetXData("talvo");
        // The entity says 250 and the record 300, so the diameter found afterwards tells which of
        // the two was used.
        g.values[9] = cad::XValue(250.0);
        line.SetXData(g);
        net.data.SewerLines[outlet].Dia = 300;
        net.data.SewerLines[outlet].Len = 40;
        AnnotationContext ctx = net.Context();
        EXPECT_EQ(SetData(ctx, kNow), c.written ? CommandOutcome::Done : CommandOutcome::Stopped);
        EXPECT_EQ(line.GetXData("talvo").values[9].AsReal(), c.written ? 300 : 250);
        // Stored items for the size label, the record for the length.
        auto labelAt = [&](const std::string& layer, double x) {
            // Labels are looked for at the middle of the drawn line, endY / 2, for example -20.75
            // for -41.5: they follow the entity even when its data is not rewritten.
            for (const cad::Text& t : net.Texts(layer))
                if (std::abs(t.InsertionPoint().x - x) < 1e-3 && std::abs(t.InsertionPoint().y - c.endY / 2) < 1e-3)
                    return t.TextString();
            // A readable placeholder makes a missing label show up as a plain mismatch in the
            // comparison.
            return std::string("<none>");
        };
        EXPECT_EQ(labelAt("OUT-Dia", 47), c.written ? "%%C300" : "%%C250");
        // The length stays 40 in both cases, although the moved line is drawn 41.5 long, because
        // it comes from the record.
        EXPECT_EQ(labelAt("OUT-Len", 54.4), "L=40");
        std::vector<std::string> named;
        for (const std::string& l : net.reporter.logLines)
            if (l.find("MH2 - OUT") != std::string::npos) named.push_back(l);
        if (c.written) {
            EXPECT_TRUE(named.empty()) << named.front();
            EXPECT_EQ(net.reporter.logLines.back(), "Set data...");
            continue;
        }
        EXPECT_THAT(named, ::testing::ElementsAre(
                               "Set Data: the line MH2 - OUT is not written: its record's end points lie 1.50 away "
                               "from the drawn line, so its labels show the data the line holds (run Get Data and "
                               "Solve again to load the drawing as it is)"));
        // The closing line of the log is the count of unwritten lines, so the last thing read is
        // not the usual "Set data...".
        EXPECT_EQ(net.reporter.logLines.back(), "Set Data: 1 of 2 lines were not written (see above)");
    }
}

TEST_F(SetDataTest, CanalSizeLabels) {
    model::SewerLine& s = net.data.SewerLines[head];
    s.Dia = 1.5f;
    // Conduit "R" gives the size with a "U" and two decimals, 1.5 becoming "U 1.50". "R2" keeps
    // the diameter sign and the plain number. Both labels stand at the same point, so the second
    // lookup also needs the first label to be gone.
    s.Conduit = "R";
    ASSERT_EQ(Run(), CommandOutcome::Done);
    EXPECT_EQ(Only("OUT-Dia", {25, -3}).TextString(), "U 1.50");
    s.Conduit = "R2";
    ASSERT_EQ(Run(), CommandOutcome::Done);
    EXPECT_EQ(Only("OUT-Dia", {25, -3}).TextString(), "%%C1.5");
}

TEST_F(SetDataTest, StationAndOutfallBlocks) {
    DefineFullBlock(*net.doc, "st", {"Station", "KM", "X", "Y", "TYPE"});
    DefineFullBlock(*net.doc, "st1", {"Station", "KM", "X", "Y", "TYPE"});
    // The fixture's drawing already holds a block of this name; it has to go before a definition
    // with other tags can take its place.
    net.doc->Blocks().Item("IN-OUT").Delete();
    DefineFullBlock(*net.doc, "IN-OUT", {"DIA", "SLOPE", "X", "Y", "TYPE", "P2"});
    ASSERT_EQ(Run(), CommandOutcome::Done);

    const auto st = net.Inserts("st");
    // One station for each line's start, in line order: the head's first, then the outlet's. The
    // outlet's far end gets the "st1" block checked below.
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(Attr(st[0], "Station"), "MH1");
    EXPECT_EQ(Attr(st[0], "KM"), " 0+90");
    EXPECT_EQ(Attr(st[0], "X"), "X=0.00");
    EXPECT_EQ(Attr(st[0], "TYPE"), "Start");
    EXPECT_EQ(Attr(st[1], "TYPE"), "Manhole");
    EXPECT_EQ(Attr(st[1], "KM"), " 0+40");

    const auto out = net.Inserts("IN-OUT");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Layer(), "OUT-TEXT");
    // The block is turned along the line's true direction, due south, and not to the reading angle
    // of 90 that the labels use.
    EXPECT_NEAR(Degrees(out[0].Rotation()), 270, 1e-9);
    EXPECT_EQ(out[0].InsertionPoint().y, -40);
    // The slope is a plain ratio here, 0.0035, where the label of the same line prints it per
    // thousand as "S=3.5". P2 keeps its default because Set Data gives it no value for this
    // outlet.
    for (auto [tag, value] : {std::pair{"DIA", "300"}, {"SLOPE", "0.0035"}, {"X", "X=50.00"}, {"Y", "Y=-40.00"},
                              {"TYPE", "Outfall"}, {"P2", "-"}})
        EXPECT_EQ(Attr(out[0], tag), value) << tag;

    const auto end = net.Inserts("st1");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(Attr(end[0], "Station"), "OUT");
    EXPECT_EQ(Attr(end[0], "KM"), " 0+00");
    EXPECT_EQ(Attr(end[0], "Y"), "Y=-40.00");
    // The end station gets a name, a distance and coordinates but no type, so the default stays.
    EXPECT_EQ(Attr(end[0], "TYPE"), "-");
}

// A line that ends where a line of the sewer layer starts is no outlet,
// whatever the records' links say: an outfall block there would be read by
// the next load as that line's inflow block. With the links a stopped run
// leaves (none), only the network's own outlet gets one, and the log names
// the line the records call an outlet. A line of another layer starting at
// the outlet's end changes nothing.
TEST_F(SetDataTest, NoOutfallBlockWhereTheNetworkGoesOn) {
    net.Line({50, -40, 99}, {80, -40, 99}, "ROAD");
    // The linked round must come first: the links cleared for the second round are not put back.
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "links as Solve left them" : "links cleared");
        // With no links, the records make both lines outlets. The head must still get no block,
        // since the outlet line starts at its end (50, 0).
        if (!linked) net.data.LineLinks[head] = net.data.LineLinks[outlet] = {};
        // The log grows over both rounds; reading from this mark keeps the first round's lines out
        // of the second's result.
        const std::size_t logged = net.reporter.logLines.size();
        ASSERT_EQ(Run(), CommandOutcome::Done) << net.reporter.log;

        const auto out = net.Inserts("IN-OUT");
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].InsertionPoint().y, -40);
        EXPECT_EQ(net.Inserts("st1").size(), 1u);
        std::vector<std::string> named;
        for (std::size_t k = logged; k < net.reporter.logLines.size(); ++k)
            if (net.reporter.logLines[k].find("outlet") != std::string::npos) named.push_back(net.reporter.logLines[k]);
        if (linked)
            EXPECT_TRUE(named.empty()) << named.front();
        else
            EXPECT_EQ(named, std::vector<std::string>{
                                 "Set Data: the line MH1 - MH2 is an outlet in the records, but the line MH2 - OUT "
                                 "starts at its end in the drawing: no outfall block is drawn there (run Solve to "
                                 "link the network as drawn)"});
    }
}

TEST_F(SetDataTest, StationTypesOfCanalsAndPipes) {
    DefineFullBlock(*net.doc, "st", {"TYPE"});
    DefineFullBlock(*net.doc, "st1", {"TYPE"});
    struct Case {
        const char *up, *down, *block, *type;
    };
    // The type at the junction depends on the conduits on either side: canal to canal is a change
    // and uses "st1", canal to pipe an inlet, pipe to canal an outlet, pipe to pipe a manhole.
    // "R2" counts as a canal here, though its size label carries the diameter sign.
    for (const Case& c : {Case{"R", "R", "st1", "Change"}, Case{"R", "", "st", "inlet"}, Case{"", "R2", "st", "Outlet"},
                          Case{"", "", "st", "Manhole"}}) {
        net.data.SewerLines[head].Conduit = c.up;
        net.data.SewerLines[outlet].Conduit = c.down;
        ASSERT_EQ(Run(), CommandOutcome::Done);
        for (const cad::BlockReference& b : net.Inserts(c.block))
            if (b.InsertionPoint().x == 50 && b.InsertionPoint().y == 0) {
                EXPECT_EQ(Attr(b, "TYPE"), c.type) << c.type;
            }
        // The three are the head's start, the junction and the outlet's end. The total stays 3
        // when the junction's block moves from "st" to "st1", so the other kind must not be drawn
        // there too.
        EXPECT_EQ(net.Inserts("st").size() + net.Inserts("st1").size(), 3u) << "no station block twice";
    }
}

TEST_F(SetDataTest, SecondRunReplacesOwnWorkAndSparesTheEngineers) {
    // These three carry no Set Data mark but lie on layers it draws on, so a clear pass that went
    // by layer alone would erase them.
    cad::Text note = net.Text("by hand", {10, 10, 0}, "OUT-TEXT");
    cad::Text mh = net.Text("MH-X", {12, 10, 0}, "MH-TEXT");
    cad::BlockReference own = net.doc->ModelSpace().InsertBlock({70, 70, 0}, "IN-OUT", 1, 1, 1, 0);
    own.SetLayer("OUT-TEXT");
    ASSERT_EQ(Run(), CommandOutcome::Done);
    // Counts everything in model space after the first run. An equal count after the second means
    // that the old work was removed before the new was drawn.
    const std::size_t texts = net.doc->ModelSpace().Count();
    ASSERT_EQ(Run(), CommandOutcome::Done);
    EXPECT_EQ(net.doc->ModelSpace().Count(), texts);
    EXPECT_FALSE(note.Erased());
    EXPECT_FALSE(mh.Erased());
    EXPECT_FALSE(own.Erased());
    // The engineer's block at (70, 70) and the one outfall block of the last run.
    EXPECT_EQ(net.Inserts("IN-OUT").size(), 2u);
    EXPECT_EQ(net.Texts("LATRAL").size(), 2u);
    // Stamped, and the selection set stays for the next run.
    const cad::XDataList stamp = net.doc->Dictionaries().Item("Lastdate").Item("projecttag").GetXRecordData();
    // The stamp keeps the clock's date, hours and minutes; the seconds are dropped.
    EXPECT_EQ(stamp.values.at(0).ToText(), "2026-12-14 10:05");
    EXPECT_TRUE(net.doc->SelectionSets().Find("TEST3"));
    EXPECT_EQ(net.reporter.logLines.back(), "Set data...");
}

TEST_F(SetDataTest, LineWithoutItsEntityOrDataIsReportedAndSkipped) {
    const int bare = net.AddLine({0, 10, 100}, {20, 10, 100}, "B1", "B2");
    // Only the application name is left, so the line is still in the drawing but has no items to
    // read or rewrite.
    net.LineOf(bare).SetXData({1001}, {cad::XValue("talvo")});
    cad::Line gone = net.LineOf(head);
    gone.Erase();
    EXPECT_EQ(Run(), CommandOutcome::Stopped);
    const std::string& log = net.reporter.log;
    EXPECT_NE(log.find("MH1 - MH2 is no longer in the drawing"), std::string::npos) << log;
    EXPECT_NE(log.find("B1 - B2 has no line data"), std::string::npos) << log;
    EXPECT_NE(log.find("2 of 3 lines were not written"), std::string::npos) << log;
    // The run goes through to its end in spite of the two skipped lines; unlike a cancelled one,
    // it still logs its usual line.
    EXPECT_NE(log.find("Set data..."), std::string::npos);
    EXPECT_EQ(net.Texts("LATRAL").size(), 1u);   // the outlet line is labelled all the same
    EXPECT_TRUE(net.prompter.MessageTexts().empty());
}

TEST(SetDataEsc, EndsAfterAPassOfCompleteLines) {
    Net net(1);
    // The lines do not touch, so each has its own start and its own outfall. Seventy is six more
    // than one pass, which leaves some undone when Esc is read.
    for (int k = 0; k < 70; ++k) net.AddLine({0, 10.0 * k, 100}, {30, 10.0 * k, 99}, "A" + std::to_string(k), "B");
    net.doc->Layers().Add("MINE");
    net.doc->SetActiveLayer("MINE");
    AnnotationContext ctx = net.Context();
    EXPECT_EQ(SetData(ctx, kNow), CommandOutcome::Cancelled);
    // Esc is read after the first pass of 64 lines: those are complete, the rest untouched.
    EXPECT_EQ(net.Texts("LATRAL").size(), 64u);
    EXPECT_EQ(net.Texts("MH-TEXT").size(), 64u);
    const auto stations = net.Inserts("st");
    ASSERT_EQ(stations.size(), 64u);
    for (const cad::BlockReference& b : stations) {
        EXPECT_EQ(Attr(b, "Station").substr(0, 1), "A");
        EXPECT_EQ(b.Layer(), "MINE") << "station blocks land on the engineer's current layer";
    }
    // Equal counts of laterals, manhole texts, stations and outfall blocks show that no line was
    // left half drawn.
    EXPECT_EQ(net.Inserts("IN-OUT").size(), 64u);
    EXPECT_EQ(net.doc->ActiveLayer(), "MINE");
    EXPECT_EQ(net.reporter.status, "Ready");
    EXPECT_EQ(net.reporter.logLines.back(),
              "Cancel: Set Data stopped after line 64 of 70: 64 of 70 lines written whole, the others without their "
              "labels and with the design data they had, the drawing not stamped; run Set Data again to write them "
              "whole");
    EXPECT_EQ(net.reporter.log.find("Set data..."), std::string::npos) << "not stamped, not finished";
}

TEST(SetDataBlocks, MissingBlocksDefinedOnce) {
    Net net;
    net.doc->Blocks().Item("IN-OUT").Delete();
    net.AddLine({0, 0, 100}, {30, 0, 99}, "MH1", "OUT");
    AnnotationContext ctx = net.Context();
    ASSERT_EQ(SetData(ctx, kNow), CommandOutcome::Done) << net.reporter.log;
    const cad::BlockDef out = net.doc->Blocks().Item("IN-OUT");
    std::vector<std::string> tags;
    // Attribute definitions are listed by tag and other entities by type, so one comparison checks
    // the contents and their order.
    for (const cad::Entity& e : out.Entities())
        tags.push_back(e.Type() == "ATTDEF" ? cad::AttributeDefinition(e).TagString() : std::string(e.Type()));
    EXPECT_EQ(tags, (std::vector<std::string>{"CIRCLE", "DIA", "Slope", "INV", "Area1", "Area2", "P1", "P2", "LINE"}));
    for (const char* name : {"st", "st1"}) {
        const std::vector<cad::Entity> parts = net.doc->Blocks().Item(name).Entities();
        ASSERT_EQ(parts.size(), 1u);
        const cad::AttributeDefinition station(parts[0]);
        EXPECT_EQ(station.TagString(), "Station");
        EXPECT_EQ(station.PromptString(), "STATION");
        EXPECT_EQ(station.InsertionPoint().y, 1);
    }
    EXPECT_EQ(Attr(net.Inserts("st")[0], "Station"), "MH1");
    EXPECT_TRUE(net.prompter.MessageTexts().empty());
}

// A mark made ready once is the mark the catchment commands put and read.
TEST(Marks, AMarkerWritesWhatTagAsMadeWrites) {
    Net net;
    cad::Space ms = net.doc->ModelSpace();
    cad::Entity mine = ms.AddText("a", {0, 0, 0}, 1), theirs = ms.AddText("b", {0, 0, 0}, 1);
    const cad::Table* appid = net.doc->drawing().FindTable("APPID");
    // The table may not exist yet, which counts as no entries both here and after the marker is
    // made.
    const std::size_t apps = appid ? appid->entries.size() : 0;
    Marker mark(*net.doc, kSetDataMark);
    EXPECT_EQ(net.doc->drawing().FindTable("APPID") ? net.doc->drawing().FindTable("APPID")->entries.size() : 0, apps)
        << "nothing registered before the first mark";
    mark(mine);
    mark(mine);   // a second mark replaces the first
    attributes::TagAsMade(theirs, kSetDataMark);
    auto group = [](const cad::Entity& e) {
        std::vector<std::pair<int, std::string>> out;
        const cad::Record& r = *e.record();
        // Reads the raw extended data, code and value, so the two ways of marking are compared as
        // stored and not through a reader that might hide a difference.
        for (std::size_t i = r.XDataStart(); i < r.tags.size(); ++i) out.emplace_back(r.tags[i].code, r.tags[i].value());
        return out;
    };
    EXPECT_EQ(group(mine), group(theirs));
    // Two pairs after two marks: a second mark that was added instead of replacing would have left
    // more.
    EXPECT_EQ(group(mine).size(), 2u);
    EXPECT_TRUE(MadeBy(mine, kSetDataMark));
    EXPECT_TRUE(attributes::IsMade(mine));
}

}  // namespace
}  // namespace talvo::annotation
