// The capture commands on small drawings.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "cad/entities/text.h"
#include "capture/check_network.h"
#include "capture/drawing_access.h"
#include "capture/geometry.h"
#include "capture/match_network.h"
#include "capture/name_network.h"
#include "model/xdata_formats.h"
#include "test_support/drawing_fixture.h"

namespace talvo::capture {
namespace {

using testing::DesignItem;
using testing::DrawingBench;
using testing::LinkItem;

// The tee of the naming tests, drawn with its outlet at (0,0): lines 1..3
// along the X axis, 4 joining at (10,0), 5 and 6 at (20,0). Line 2 is drawn
// against the flow.
void DrawTee(DrawingBench& b) {
    b.Line({10, 0, 0}, {0, 0, 0});
    b.Line({10, 0, 0}, {20, 0, 0});
    b.Line({30, 0, 0}, {20, 0, 0});
    b.Line({10, 10, 0}, {10, 0, 0});
    b.Line({20, 10, 0}, {20, 0, 0});
    b.Line({20, 20, 0}, {20, 10, 0});
    b.Outlet({0, 0, 0}, "Mh Name ", "OUT1");
}

TEST(EditCommand, MarksEachFaultWithItsCode) {
    DrawingBench b;
    b.Line({20, 0, 0}, {0, 0, 0});
    b.Line({20, 0, 0}, {40, 0, 0});      // drawn against the flow
    b.Line({40, 0, 0}, {20, 0, 0});      // its duplicate, reversed
    b.Line({100, 100, 0}, {102, 100, 0});  // length 2: erased
    b.Line({200, 200, 0}, {202.5, 200, 0});  // length 2.5: flagged, unconnected
    b.Line({300, 0, 0}, {320, 0, 0});    // two crossing lines, unconnected
    b.Line({310, -10, 0}, {310, 10, 0});
    b.Outlet({0, 0, 0});
    b.Outlet({500, 500, 0});             // no line at it
    cad::Text t = b.doc->ModelSpace().AddText("note", {5, 5, 0}, 1);
    t.SetLayer("SEWER");
    b.doc->ModelSpace().AddText("kept", {5, 5, 0}, 1);

    // A freshly drawn network is checked as a whole on the first run.
    CaptureContext ctx = b.Context();
    EXPECT_EQ(CheckNetwork(ctx), CommandOutcome::Done);

    // 40 short line; 3 twice at the crossing; 4 empty outlet; 1 for the
    // short line, the two crossing lines and the duplicate.
    EXPECT_EQ(b.Markers(), (std::map<int, int>{{1, 4}, {3, 2}, {4, 1}, {40, 1}}));
    EXPECT_EQ(b.Count("TEXT", "SEWER"), 0u);
    EXPECT_EQ(b.Count("TEXT", "0"), 1u);
    std::vector<cad::Line> sewer = b.LinesOn("SEWER");
    ASSERT_EQ(sewer.size(), 5u);
    ASSERT_EQ(b.LinesOn("TEMP").size(), 1u);
    EXPECT_EQ(b.LinesOn("TEMP")[0].StartPoint().x, 40) << "the later copy leaves";
    // Every line came from "EDIT" with default data, numbered in order.
    for (std::size_t k = 0; k < sewer.size(); ++k) {
        const cad::Line& l = sewer[k];
        EXPECT_EQ(DesignItem(l, 1).substr(0, 2), "* ");
        EXPECT_EQ(DesignItem(l, 1).substr(2), std::to_string(LinkItem(l, 1)));
    }
    // Both network lines flow to the outlet; the outlet line got its name.
    EXPECT_EQ(sewer[0].EndPoint(), (cad::Point3{0, 0, 0}));
    EXPECT_EQ(sewer[1].StartPoint().x, 40);
    EXPECT_EQ(sewer[1].EndPoint().x, 20);
    EXPECT_EQ(DesignItem(sewer[0], 2), "OUT");
    EXPECT_EQ(b.reporter.logLines.back(), "EDIT...");

    // A second run finds the same crossing; the copy is out of the network.
    EXPECT_EQ(CheckNetwork(ctx), CommandOutcome::Done);
    EXPECT_EQ(b.Markers(), (std::map<int, int>{{1, 3}, {3, 2}, {4, 1}, {40, 1}}));
    EXPECT_EQ(b.LinesOn("SEWER").size(), 5u);
    EXPECT_EQ(b.LinesOn("TEMP").size(), 1u);
    EXPECT_EQ(b.reporter.logLines.back(), "EDIT...");
}

// Edit erases lines of 2 or less and says so: each one with its ends and
// length, their count at the end. A line cut off by an erase is named at
// its marker.
TEST(EditCommand, SaysWhichShortLinesItErased) {
    DrawingBench b;
    b.Line({20, 0, 0}, {0, 0, 0});
    b.Line({21.6, 0, 0}, {20, 0, 0});     // length 1.6: erased
    b.Line({41.6, 0, 0}, {21.6, 0, 0});   // cut off by that erase
    b.Line({20, 2.5, 0}, {20, 0, 0});     // length 2.5: flagged, kept
    b.Line({50, 50, 0}, {50, 50.5, 0});   // length 0.5: erased
    b.Outlet({0, 0, 0});
    CaptureContext ctx = b.Context();
    ASSERT_EQ(CheckNetwork(ctx), CommandOutcome::Done);

    const std::vector<std::string>& log = b.reporter.logLines;
    auto logged = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
    EXPECT_TRUE(logged("Edit: line of 2 or less erased, length 1.60, from (21.60, 0.00) to (20.00, 0.00)"));
    EXPECT_TRUE(logged("Edit: line of 2 or less erased, length 0.50, from (50.00, 50.00) to (50.00, 50.50)"));
    EXPECT_TRUE(logged("Net Connection Error #1: line 2 (* 2-0) at its end (21.60, 0.00)"));
    // The flagged line is named by its number among the lines left.
    EXPECT_TRUE(logged("Error : Length <4: network line 3"));
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "Edit: 2 lines of 2 or less erased");
    EXPECT_EQ(log.back(), "EDIT...");

    const std::vector<cad::Line> sewer = b.LinesOn("SEWER");
    ASSERT_EQ(sewer.size(), 3u);
    EXPECT_NEAR(sewer[2].Length(), 2.5, 1e-9);
    EXPECT_EQ(b.Markers(), (std::map<int, int>{{1, 1}, {40, 1}}));

    // Once the lines carry data, it is named by its manholes.
    b.reporter.logLines.clear();
    ASSERT_EQ(CheckNetwork(ctx), CommandOutcome::Done);
    EXPECT_TRUE(logged("Error : Length <4: line 3 (* 3-0)"));

    // The count is said however the command ends: here with no outlet.
    DrawingBench lone;
    lone.Line({0, 0, 0}, {1.6, 0, 0});
    lone.Line({10, 0, 0}, {20, 0, 0});
    CaptureContext c2 = lone.Context();
    EXPECT_EQ(CheckNetwork(c2), CommandOutcome::Stopped);
    EXPECT_EQ(lone.reporter.logLines.back(), "Edit: 1 line of 2 or less erased");
}

TEST(EditCommand, EndsCleanlyWithoutLinesOrOutlets) {
    DrawingBench empty;
    CaptureContext c1 = empty.Context();
    EXPECT_EQ(CheckNetwork(c1), CommandOutcome::Stopped);
    EXPECT_EQ(empty.prompter.MessageTexts(), std::vector<std::string>{"Nothing Selected"});

    DrawingBench noOutlet;
    noOutlet.Line({0, 0, 0}, {10, 0, 0});
    CaptureContext c2 = noOutlet.Context();
    EXPECT_EQ(CheckNetwork(c2), CommandOutcome::Stopped);
    EXPECT_EQ(noOutlet.prompter.MessageTexts(), std::vector<std::string>{"Endpoint/sewer line Not found"});
    EXPECT_TRUE(noOutlet.Markers().empty());
}

TEST(MatchCommand, WritesAddressesAndNeighbours) {
    DrawingBench b;
    DrawTee(b);
    CaptureContext ctx = b.Context();
    ASSERT_EQ(CheckNetwork(ctx), CommandOutcome::Done);
    ASSERT_TRUE(b.Markers().empty());
    ASSERT_EQ(MatchNetwork(ctx), CommandOutcome::Done);
    std::vector<cad::Line> lines = b.LinesOn("SEWER");
    // address, downstream, main upstream, further upstream
    const std::int32_t expected[7][5] = {{}, {1, 0, 2, 4, 0}, {2, 1, 3, 5, 0}, {3, 2, 0, 0, 0},
                                         {4, 1, 0, 0, 0}, {5, 2, 6, 0, 0}, {6, 5, 0, 0, 0}};
    for (int i = 1; i <= 6; ++i)
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(LinkItem(lines[i - 1], k), expected[i][k - 1]) << i << "/" << k;
    ASSERT_EQ(b.data.LineEntities.size(), 7u);
    EXPECT_EQ(b.data.LineEntities[3], lines[2].Handle());
}

// A forecast that does not fit the network read is not taken; one that
// fits spares the writes and leaves what the plain match leaves.
TEST(MatchCommand, AForecastChangesNothingButTheWork) {
    auto matchedTee = [](bool forecastFits) {
        DrawingBench b;
        DrawTee(b);
        CaptureContext ctx = b.Context();
        EXPECT_EQ(CheckNetwork(ctx), CommandOutcome::Done);
        std::vector<cad::Line> lines;
        EXPECT_EQ(MatchNetwork(ctx, lines), CommandOutcome::Done);
        MatchForecast forecast;
        forecast.table.resize(1);
        for (std::size_t p = 1; p < lines.size(); ++p) {
            forecast.fresh.insert(lines[p].record());
            const cad::Point3 s = lines[p].StartPoint(), e = lines[p].EndPoint();
            forecast.table.push_back({s.x, s.y, e.x, e.y, ItemString(lines[p].GetXData("DOR"), 8)});
        }
        if (!forecastFits) forecast.table[2].x1 += 1;
        forecast.links = ComputeMatchLinks(forecast.table);
        // The drawing's link data as the first match left it, the second
        // with its numbers turned round.
        for (std::size_t p = 1; p < lines.size(); ++p) {
            cad::XDataList dor = lines[p].GetXData("DOR");
            SetItemNumber(dor, 1, static_cast<double>(lines.size() - p));
            lines[p].SetXData(dor);
        }
        EXPECT_EQ(MatchNetwork(ctx, lines, &forecast), CommandOutcome::Done);
        return b.Signature();
    };
    DrawingBench plain;
    DrawTee(plain);
    CaptureContext ctx = plain.Context();
    ASSERT_EQ(CheckNetwork(ctx), CommandOutcome::Done);
    ASSERT_EQ(MatchNetwork(ctx), CommandOutcome::Done);
    EXPECT_EQ(matchedTee(true), plain.Signature());
    EXPECT_EQ(matchedTee(false), plain.Signature());
}

TEST(MatchCommand, MarksAJunctionWithMoreLinesThanSlots) {
    DrawingBench b;
    b.Line({0, 0, 0}, {10, 0, 0});
    for (cad::Point3 from : {cad::Point3{-10, 0, 0}, {-10, 10, 0}, {0, 10, 0}, {-10, -10, 0}, {0, -10, 0}})
        b.Line(from, {0, 0, 0});
    b.Outlet({10, 0, 0});
    CaptureContext ctx = b.Context();
    ASSERT_EQ(CheckNetwork(ctx), CommandOutcome::Done);
    ASSERT_EQ(MatchNetwork(ctx), CommandOutcome::Done);
    EXPECT_EQ(b.Markers(), (std::map<int, int>{{44, 1}}));
    EXPECT_EQ(b.reporter.logLines.back(), "Match...");
    EXPECT_EQ(std::count(b.reporter.logLines.begin(), b.reporter.logLines.end(), "More branches! (Error #44)"), 1);
}

TEST(MatchCommand, StopsOnALineWithoutLinkDataBeforeWritingAnything) {
    DrawingBench b;
    DrawTee(b);
    CaptureContext ctx = b.Context();
    ASSERT_EQ(CheckNetwork(ctx), CommandOutcome::Done);
    b.Line({30, 0, 0}, {40, 0, 0});  // drawn on the sewer layer after Edit
    const std::vector<std::string> before = b.Signature();
    EXPECT_EQ(MatchNetwork(ctx), CommandOutcome::Stopped);
    EXPECT_EQ(b.reporter.logLines.back(), "Edit Error ");
    EXPECT_EQ(b.Signature(), before);
}

void EditAndMatch(DrawingBench& b) {
    CaptureContext ctx = b.Context();
    ASSERT_EQ(CheckNetwork(ctx), CommandOutcome::Done);
    ASSERT_EQ(MatchNetwork(ctx), CommandOutcome::Done);
}

TEST(SetLateralCommand, RecreatesTheLinesInLateralOrderAndLabelsThem) {
    DrawingBench b;
    DrawTee(b);
    EditAndMatch(b);
    std::vector<std::uint64_t> before;
    for (const cad::Line& l : b.LinesOn("SEWER")) before.push_back(l.Handle());
    b.Line({900, 900, 0}, {910, 900, 0}, "temp");  // whatever lay on "temp" goes too

    CaptureContext ctx = b.Context();
    ASSERT_EQ(NameNetwork(ctx, kModeByColour, 0), CommandOutcome::Done);
    std::vector<cad::Line> lines = b.LinesOn("SEWER");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(b.LinesOn("temp").empty());
    // New entities, created lateral by lateral ("0102", "0101", "01"), each
    // from its head line down; item 9 keeps the address before the command.
    std::vector<std::int32_t> oldAddress;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(std::count(before.begin(), before.end(), lines[k].Handle()), 0);
        EXPECT_EQ(LinkItem(lines[k], 1), static_cast<std::int32_t>(k + 1));  // what the loader checks
        oldAddress.push_back(LinkItem(lines[k], 9));
    }
    EXPECT_EQ(oldAddress, (std::vector<std::int32_t>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(DesignItem(lines[0], 8), "0102");
    EXPECT_EQ(DesignItem(lines[5], 8), "01");
    EXPECT_EQ(b.Count("TEXT", "Latral"), 6u);
    EXPECT_EQ(b.Count("INSERT", "Latral"), 1u);
    EXPECT_EQ(b.reporter.logLines.back(), "Set Lateral ...");

    // A second run keeps one label per line and finds the block of the first.
    ASSERT_EQ(NameNetwork(ctx, kModeByColour, 0), CommandOutcome::Done);
    EXPECT_EQ(b.Count("TEXT", "Latral"), 6u);
    EXPECT_EQ(b.Count("INSERT", "Latral"), 1u);
    EXPECT_EQ(DesignItem(b.LinesOn("SEWER")[5], 8), "01");
}

// The labels built whole once their layer is there are the records that
// adding a text, moving it to the layer and turning it make; the first,
// made before the layer was added, is made that way.
TEST(SetLateralCommand, LabelsAreTheTextsTheStepsMake) {
    DrawingBench b;
    DrawTee(b);
    EditAndMatch(b);
    ASSERT_FALSE(b.doc->Layers().Has("latral"));
    CaptureContext ctx = b.Context();
    ASSERT_EQ(NameNetwork(ctx, kModeByLength, 0), CommandOutcome::Done);
    const std::vector<cad::Line> lines = b.LinesOn("SEWER");
    const std::vector<cad::Entity> labels = b.On("TEXT", "Latral");
    ASSERT_EQ(labels.size(), lines.size());
    auto tagsOf = [](const cad::Entity& e) {
        std::vector<std::pair<int, std::string>> out;
        for (const cad::Tag& t : e.record()->tags)
            if (t.code != 5) out.emplace_back(t.code, std::string(t.value()));   // all but the handle
        return out;
    };
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const LabelPlace place = LateralLabelPlace(lines[k].StartPoint(), lines[k].EndPoint());
        cad::Text twin = b.doc->ModelSpace().AddText(cad::Text(labels[k]).TextString(), place.at, 1);
        twin.SetLayer("latral");
        twin.SetRotation(place.rotation);
        EXPECT_EQ(tagsOf(labels[k]), tagsOf(twin)) << k;
    }
}

// The lines re-created in lateral order are the old lines tag for tag but
// for their handle, the values of the link and design data the naming
// writes and the colour it gives: another application's group stays where
// it was, and lines of the main run keep their colour (by layer), the
// others take the colour that marks them.
TEST(SetLateralCommand, CopiesAreTheOldLinesButForWhatTheNamingWrites) {
    using Tags = std::vector<std::pair<int, std::string>>;
    // All but the handle, the colour and the values of the two groups.
    auto carried = [](const cad::Entity& e) {
        Tags out;
        bool rewritten = false;
        for (const cad::Tag& t : e.record()->tags) {
            if (t.code == 1001) rewritten = t.value() == model::kLinkApp || t.value() == model::kLineApp;
            else if (t.code == 5 || t.code == 62 || (rewritten && t.code >= 1000)) continue;
            out.emplace_back(t.code, std::string(t.value()));
        }
        return out;
    };
    using Ends = std::array<double, 4>;
    auto ends = [](const cad::Line& l) {
        const cad::Point3 a = l.StartPoint(), z = l.EndPoint();
        return Ends{a.x, a.y, z.x, z.y};
    };
    for (const int mode : {kModeByColour, kModeByLength}) {
        DrawingBench b;
        DrawTee(b);
        EditAndMatch(b);
        std::map<Ends, Tags> before;
        std::set<std::uint64_t> oldHandles;
        for (cad::Line& l : b.LinesOn("SEWER")) {
            l.SetXData({1001, 1000, 1040}, {cad::XValue("SURVEYCO"), cad::XValue("pipe"), cad::XValue(2.5)});
            before[ends(l)] = carried(l);
            oldHandles.insert(l.Handle());
        }
        CaptureContext ctx = b.Context();
        ASSERT_EQ(NameNetwork(ctx, mode, 0), CommandOutcome::Done) << b.reporter.log;
        const std::vector<cad::Line> lines = b.LinesOn("SEWER");
        ASSERT_EQ(lines.size(), 6u);
        std::set<int> colours;
        for (const cad::Line& l : lines) {
            EXPECT_EQ(oldHandles.count(l.Handle()), 0u) << mode << " " << l.Handle();
            ASSERT_EQ(before.count(ends(l)), 1u);
            EXPECT_EQ(carried(l), before.at(ends(l))) << mode << " " << l.Handle();
            EXPECT_EQ(l.GetXData("SURVEYCO").values.at(2).AsReal(), 2.5);
            colours.insert(l.Color());
        }
        EXPECT_EQ(colours.size(), 2u) << "main and side runs";
    }
}

TEST(SetLateralCommand, RenamingSchemesReachOnlyTheDesignData) {
    struct Case {
        int option;
        const char* design;  // design data item 8 of the outlet line
    };
    for (const Case c : {Case{0, "01"}, Case{1, "-01"}, Case{2, "01-3"}, Case{3, "L1"}}) {
        DrawingBench b;
        DrawTee(b);
        EditAndMatch(b);
        CaptureContext ctx = b.Context();
        ASSERT_EQ(NameNetwork(ctx, kModeByLength, c.option), CommandOutcome::Done);
        const cad::Line outletLine = b.LinesOn("SEWER").back();
        EXPECT_EQ(DesignItem(outletLine, 8), c.design) << c.option;
        // The link data keeps the name of the level walk.
        EXPECT_EQ(ItemString(outletLine.GetXData("DOR"), 8), c.option == 1 ? "-01" : "01") << c.option;
    }
}

// A stop leaves the drawing, and the records' drawing lines (here in an
// order of their own, as records loaded elsewhere hold them), as they were.
TEST(SetLateralCommand, AnInterruptedRunLeavesTheDrawingAndTheRecordsLinesAsTheyWere) {
    struct Case {
        const char* what;
        int mode;
        std::int64_t poll;
        const char* says;
    };
    // The set-up polls Esc once for each of the six lines; the next poll is
    // By Len's first of the re-match and Set-lateral's first of its walk.
    const Case cases[] = {
        {"set-up", kModeByLength, 2, "while it read the network"},
        {"re-match", kModeByLength, 7, "in its Match of the lines it drew anew"},
        {"colour walk", kModeByColour, 7, "while it marked the laterals by colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingBench b;
        DrawTee(b);
        EditAndMatch(b);
        const std::vector<std::string> before = b.Signature();
        std::reverse(b.data.LineEntities.begin() + 1, b.data.LineEntities.end());
        const std::vector<model::EntityHandle> entities = b.data.LineEntities;
        b.esc = cad::ScriptedEscPoll(c.poll);
        CaptureContext ctx = b.Context();
        EXPECT_EQ(NameNetwork(ctx, c.mode, 0), CommandOutcome::Cancelled);
        EXPECT_NE(b.reporter.log.find(c.says), std::string::npos) << b.reporter.log;
        EXPECT_EQ(b.Signature(), before);
        EXPECT_EQ(b.data.LineEntities, entities);
    }
}

TEST(SetLateralCommand, RefusesStaleAddresses) {
    DrawingBench b;
    DrawTee(b);
    CaptureContext ctx = b.Context();
    ASSERT_EQ(CheckNetwork(ctx), CommandOutcome::Done);
    b.LinesOn("SEWER")[0].Erase();  // every later line moves up one place
    EXPECT_EQ(NameNetwork(ctx, kModeByColour, 0), CommandOutcome::Stopped);
    EXPECT_EQ(b.prompter.MessageTexts().back(), "Match error");
}

// Found on a later line, the stale address leaves the drawing as it was:
// the lines read before it keep their colours.
TEST(SetLateralCommand, StaleAddressOnALaterLineLeavesTheDrawingAsItWas) {
    DrawingBench b;
    DrawTee(b);
    EditAndMatch(b);
    b.LinesOn("SEWER")[4].Erase();
    const std::vector<std::string> before = b.Signature();
    CaptureContext ctx = b.Context();
    EXPECT_EQ(NameNetwork(ctx, kModeByColour, 0), CommandOutcome::Stopped);
    EXPECT_EQ(b.prompter.MessageTexts().back(), "Match error");
    EXPECT_EQ(b.Signature(), before);
}

TEST(MhnameCommand, NamesManholesWritesTextsAndTheStamp) {
    DrawingBench b;
    DrawTee(b);
    EditAndMatch(b);
    b.Outlet({0, 0, 0}, "MHNAME", "1000");
    CaptureContext ctx = b.Context();
    ASSERT_EQ(NameNetwork(ctx, kModeManholes, 10), CommandOutcome::Done);
    std::vector<cad::Line> lines = b.LinesOn("SEWER");
    EXPECT_EQ(DesignItem(lines[0], 2), "1000");
    EXPECT_EQ(DesignItem(lines[0], 1), "1001");
    EXPECT_EQ(DesignItem(lines[2], 1), "1003");
    EXPECT_EQ(b.Count("TEXT", "MH-TEXT"), 7u);  // one per line, one more at the outlet
    cad::XDataList stamp = b.doc->Dictionaries().Item("mhname").Item("brimatag").GetXRecordData();
    ASSERT_EQ(stamp.Size(), 2u);
    EXPECT_EQ(stamp.values[0].ToText(), "Mhname");
    EXPECT_EQ(stamp.values[1].ToText(), "6");
}

TEST(MhnameCommand, AnR12DrawingWithoutAProjectMarkerIsNamedAndTheLogSaysTheStampIsNotKept) {
    DrawingBench b(0, cad::DxfVersion::R12);
    DrawTee(b);
    EditAndMatch(b);
    b.Outlet({0, 0, 0}, "MHNAME", "1000");
    CaptureContext ctx = b.Context();
    ASSERT_EQ(NameNetwork(ctx, kModeManholes, 10), CommandOutcome::Done);
    EXPECT_EQ(DesignItem(b.LinesOn("SEWER")[0], 1), "1001");
    EXPECT_EQ(b.Count("TEXT", "MH-TEXT"), 7u);
    const std::vector<std::string>& log = b.reporter.logLines;
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2],
              "Mhname: this R12 drawing has no project marker (the text \"BRIMA\" on layer \"BRIMA\") to keep the "
              "naming stamp in; the names are written, but a later Mhname will not ask before replacing names that "
              "Get Mh takes");
    EXPECT_EQ(log.back(), "Mhname...");
}

TEST(MhnameCommand, AStampFromGetMhnameAsksFirst) {
    DrawingBench b;
    DrawTee(b);
    EditAndMatch(b);
    b.doc->Dictionaries().Add("mhname").AddXRecord("brimatag").SetXRecordData({2, 2}, {"GetMhname", "6"});
    CaptureContext ctx = b.Context();
    EXPECT_EQ(NameNetwork(ctx, kModeManholes, 10), CommandOutcome::Cancelled);  // default answer: No
    ASSERT_FALSE(b.prompter.shown.empty());
    EXPECT_EQ(b.prompter.shown.back().buttons, cad::Buttons::YesNo);
    EXPECT_EQ(DesignItem(b.LinesOn("SEWER")[0], 1), "* 1");
    EXPECT_EQ(b.Count("TEXT", "MH-TEXT"), 0u);
}

}  // namespace
}  // namespace talvo::capture
