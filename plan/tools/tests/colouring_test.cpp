// The colouring commands: velocity and depth symbols, invert bands, branch
// structure, large pipes and the main sewer's copy, zones.

#include <cmath>

#include <gtest/gtest.h>

#include "plan/tools/symbols_and_colours.h"
#include "plan/tools/tests/tool_fixture.h"

namespace talvo::plan {
namespace {

using testing::ToolBench;

TEST(DepthVelocity, ArrowAndMarkerPerLineInTheirClassColours) {
    ToolBench b;
    cad::Line a = b.Net({0, 0, 12}, {40, 0, 11}, 1);
    cad::Line c = b.Net({100, 50, 9}, {100, 0, 8}, 2);   // drawn downwards: the arrow follows
    b.Records({a, c});
    b.data.LineResults[1].Vd = 0.3f;
    b.data.LineResults[2].Vd = 3;
    // The depth is ground level less invert: 12 - 10 = 2 falls in class 2, and 9 - 9.5 = -0.5
    // falls in class 1 instead of being refused.
    b.data.SewerLines[1].GrUp = 12, b.data.SewerLines[1].InvUp = 10;     // depth 2
    b.data.SewerLines[2].GrUp = 9, b.data.SewerLines[2].InvUp = 9.5f;    // invert above ground
    // The second run has to delete the symbols of the first before drawing its own; otherwise the
    // counts below would be 4 instead of 2.
    for (int run = 0; run < 2; ++run) {
        ToolContext ctx = b.Ctx();
        ASSERT_EQ(ShowDepthVelocity(ctx), CommandOutcome::Done);
    }
    const auto arrows = b.Inserts("swd"), markers = b.Inserts("MHB");
    ASSERT_EQ(arrows.size(), 2u);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(arrows[0].Color(), 2);
    EXPECT_EQ(arrows[1].Color(), 7);
    EXPECT_EQ(arrows[0].Layer(), "direct");
    // The arrow lies at elevation 0 although the line runs from 12 to 11, whereas the marker keeps
    // the elevation of the upstream end.
    EXPECT_EQ(arrows[0].InsertionPoint(), (cad::Point3{20, 0, 0}));
    // The line points along (0, -50), and the angle is expected in the range from 0 to a full
    // turn: 270 degrees, not -90.
    EXPECT_NEAR(arrows[1].Rotation(), 3 * M_PI / 2, 1e-9);
    EXPECT_EQ(markers[0].Color(), 2);
    EXPECT_EQ(markers[1].Color(), 1);
    EXPECT_EQ(markers[0].InsertionPoint(), (cad::Point3{0, 0, 12}));
    // The line follows its velocity, not its depth: the second line becomes 7 although its marker
    // is 1.
    EXPECT_EQ(a.Color(), 2);
    EXPECT_EQ(c.Color(), 7);
    EXPECT_EQ(b.reporter.logLines.back(), "MHB Color set...");
    EXPECT_EQ(b.reporter.status, "set color Manhole Block");
}

// Records in another order than the lines on the layer: each line takes
// the record of its own entity; a line without one gets nothing and is named.
TEST(DepthVelocity, EachLineTakesItsOwnRecord) {
    ToolBench b;
    cad::Line slow = b.Net({0, 0, 12}, {40, 0, 11}, 1);
    cad::Line fast = b.Net({40, 0, 11}, {80, 0, 10}, 2);
    cad::Line extra = b.Net({0, 20, 0}, {40, 20, 0}, 3, "N1", "N2", "EDIT");
    // Record 1 belongs to the second line drawn and record 2 to the first. Pairing by position
    // would swap the colours 2 and 7 checked below.
    b.Records({fast, slow});
    b.data.LineResults[1].Vd = 3;
    b.data.LineResults[2].Vd = 0.3f;
    ToolContext ctx = b.Ctx();
    // The outcome is Stopped because one line has no record, yet the lines that have one are still
    // coloured and get their symbols.
    EXPECT_EQ(ShowDepthVelocity(ctx), CommandOutcome::Stopped);
    EXPECT_EQ(slow.Color(), 2);
    EXPECT_EQ(fast.Color(), 7);
    EXPECT_EQ(extra.Color(), cad::kColorByLayer);
    const auto arrows = b.Inserts("swd");
    ASSERT_EQ(arrows.size(), 2u);
    // The arrows come in the order of the lines on the layer, not of the records, so the first one
    // sits at the midpoint of the slow line.
    EXPECT_EQ(arrows[0].InsertionPoint(), (cad::Point3{20, 0, 0}));
    EXPECT_EQ(arrows[0].Color(), 2);
    EXPECT_EQ(arrows[1].Color(), 7);
    EXPECT_NE(b.reporter.log.find("the line N1-N2 has no loaded record"), std::string::npos) << b.reporter.log;
}

TEST(DepthVelocity, WithoutRecordsNothingChangesAndMissingBlocksAreDefinedOnce) {
    ToolBench b;
    b.Net({0, 0, 0}, {40, 0, 0}, 1);
    // The signature is compared around the call, so a command that removed old symbols before
    // noticing that there are no records would fail here.
    const auto before = b.Signature();
    ToolContext ctx = b.Ctx();
    EXPECT_EQ(ShowDepthVelocity(ctx), CommandOutcome::Stopped);
    EXPECT_EQ(b.Signature(), before);

    ToolBench fresh;
    // With both definitions gone the command has to create the blocks before it can insert them.
    fresh.doc->Blocks().Item("swd").Delete();
    fresh.doc->Blocks().Item("MHB").Delete();
    cad::Line l1 = fresh.Net({0, 0, 0}, {40, 0, 0}, 1), l2 = fresh.Net({40, 0, 0}, {80, 0, 0}, 2);
    fresh.Records({l1, l2});
    ToolContext c2 = fresh.Ctx();
    ASSERT_EQ(ShowDepthVelocity(c2), CommandOutcome::Done);
    // One message covers both missing blocks and both lines; a box per block or per line would
    // fail this count.
    EXPECT_EQ(fresh.prompter.MessageTexts().size(), 1u);
    EXPECT_EQ(fresh.Inserts("swd").size(), 2u);
    // The arrow block is built from three entities, while the marker block is defined with no
    // content at all.
    EXPECT_EQ(fresh.doc->Blocks().Item("swd").Count(), 3u);
    EXPECT_EQ(fresh.doc->Blocks().Item("MHB").Count(), 0u);
}

TEST(InvertColouring, BandsAboveTheBaseLevelAndTheLegend) {
    ToolBench b;
    b.doc->Layers().Add("sewer1");
    std::vector<cad::Line> lines;
    // Levels as the design data hold them: single-precision values widened.
    const double inverts[] = {100, 105, 130, static_cast<double>(131.43f), static_cast<double>(97.27f)};
    for (int i = 0; i < 5; ++i) {
        lines.push_back(b.Net({i * 50.0, 0, 0}, {i * 50.0 + 40, 0, 0}, i + 1, "", "", i == 4 ? "sewer1" : "SEWER"));
        ToolBench::SetDesign(lines.back(), 14, inverts[i]);
    }
    // This line carries no design data, so it gets no band and has to keep its 33.
    cad::Line bare = b.Line({0, 100, 0}, {10, 100, 0}, "sewer1");
    bare.SetColor(33);
    b.Records({lines[0]});
    // The record deliberately differs from the line's own data. By the data, 100 over base 100
    // gives 21; reading the record's 100.25 would give 151.
    b.data.SewerLines[1].InvUp = 100.25f;
    ToolContext ctx = b.Ctx();
    ASSERT_EQ(ColourByInvert(ctx, "100"), CommandOutcome::Done);
    // 130 is exactly 30 above the base and still in the last closed band, 2, while 131.43 passes
    // it and gives 1. 97.27 lies below the base and shares 21 with 100.
    const int expected[] = {21, 151, 2, 1, 21};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(lines[i].Color(), expected[i]) << i;
    EXPECT_EQ(bare.Color(), 33);
    // The command ends its log with two range lines and eight legend lines. The minimum 97.27
    // comes from the line on "sewer1", so that layer counts towards the range too, and the widened
    // singles print without conversion digits.
    const std::vector<std::string> tail(b.reporter.logLines.end() - 10, b.reporter.logLines.end());
    EXPECT_EQ(tail[0], "Min Inv.el=97.27");
    EXPECT_EQ(tail[1], "Max Inv.el=131.43");
    EXPECT_EQ(tail[2], "color=21 for inv <= 100");
    EXPECT_EQ(tail[3], "color=151 for  100inv <=105");
    EXPECT_EQ(tail[4], "color=6 for  105 => Inv < 110");
    EXPECT_EQ(tail[9], "color=1 for inv > 130");

    // No line in the drawing: the levels are record 1's, single precision.
    ToolBench empty;
    // No entity is loaded, so the record array is enlarged by hand to give index 1 a place;
    // records count from 1.
    empty.Records({});
    empty.data.SewerLines.resize(2);
    empty.data.SewerLines[1].InvUp = 7.3f;
    ToolContext c2 = empty.Ctx();
    // A base level text without a leading number counts as 0, which the first legend line shows.
    ASSERT_EQ(ColourByInvert(c2, "abc"), CommandOutcome::Done);
    EXPECT_EQ(empty.reporter.logLines[0], "Min Inv.el=7.3");
    EXPECT_EQ(empty.reporter.logLines[2], "color=21 for inv <= 0");
}

// Solve without Set Data: the records hold the design's inverts, the
// lines' data the 0 of lines never designed. Nothing is coloured and
// nothing ranges from 0: the log and a box say that Set Data comes first.
// Once the data hold the inverts, the lines are coloured by them.
TEST(InvertColouring, ADesignNotYetSetIntoTheLinesColoursNothing) {
    ToolBench b;
    cad::Line a = b.Net({0, 0, 0}, {40, 0, 0}, 1, "531", "530"), c = b.Net({40, 0, 0}, {80, 0, 0}, 2, "530", "529");
    b.Records({a, c});
    b.data.SewerLines[1].InvUp = 97.27f;
    b.data.SewerLines[2].InvUp = 96.5f;
    // A colour that differs from the bands expected makes any recolouring visible in the
    // signature.
    for (cad::Line l : {a, c}) l.SetColor(33);
    const auto before = b.Signature();
    ToolContext ctx = b.Ctx();
    EXPECT_EQ(ColourByInvert(ctx, "95"), CommandOutcome::Stopped);
    // The message names the first line that fails, with the record's level, and only counts the
    // others: here one more. The same text goes to the log and to the box.
    const std::string said = "C INV colours the lines by the upstream inverts in their data, which do not hold the "
                             "design: line 531-530 holds the upstream invert 0 where the design gives 97.27, and 1 "
                             "more lines hold none. Run Set Data first, then C INV; no line was coloured";
    EXPECT_EQ(b.reporter.logLines, std::vector<std::string>{said});
    EXPECT_EQ(b.prompter.MessageTexts(), std::vector<std::string>{said});
    EXPECT_EQ(b.Signature(), before);

    // Written, as Set Data writes them; a line whose data are too short
    // stops the command before any line is coloured, too.
    ToolBench::SetDesign(a, 14, static_cast<double>(97.27f));
    ToolBench::SetDesign(c, 14, static_cast<double>(96.5f));
    cad::Line shorter = b.Net({80, 0, 0}, {90, 0, 0}, 3, "529", "528");
    cad::XDataList cut = shorter.GetXData("talvo");
    // Ten entries leave no item 14 to read. This line comes last, so the unchanged signature shows
    // that all lines are checked before the first one is coloured.
    cut.codes.resize(10), cut.values.resize(10);
    shorter.SetXData(cut);
    const auto written = b.Signature();
    b.reporter = {};
    EXPECT_EQ(ColourByInvert(ctx, "95"), CommandOutcome::Stopped);
    EXPECT_EQ(b.Signature(), written);
    shorter.Erase();
    // With the short line gone the check passes, and 97.27 and 96.5 both lie in the band above 95
    // up to 100, hence 151 for each.
    ASSERT_EQ(ColourByInvert(ctx, "95"), CommandOutcome::Done);
    EXPECT_EQ(a.Color(), 151);
    EXPECT_EQ(c.Color(), 151);
    EXPECT_NE(b.reporter.log.find("Min Inv.el=96.5"), std::string::npos) << b.reporter.log;
}

TEST(BranchColours, ResetByLinkItems) {
    ToolBench b;
    cad::Line head5 = b.Net({0, 0, 0}, {10, 0, 0}, 1), head0 = b.Net({20, 0, 0}, {30, 0, 0}, 2),
              cont = b.Net({40, 0, 0}, {50, 0, 0}, 3), bare = b.Line({60, 0, 0}, {70, 0, 0}),
              edit = b.Net({80, 0, 0}, {90, 0, 0}, 4, "", "", "EDIT");
    // Item 7 holds the branch number, which is used directly as the colour of a head.
    ToolBench::SetLink(head5, 7, 5);
    head0.SetColor(40);
    // A non-zero item 3 makes the line a continuation and is decided first: it gives 21, and the 9
    // set in item 7 is ignored.
    ToolBench::SetLink(cont, 3, 4);
    ToolBench::SetLink(cont, 7, 9);
    edit.SetColor(40);
    ToolContext ctx = b.Ctx();
    ASSERT_EQ(ResetColours(ctx), CommandOutcome::Done);
    EXPECT_EQ(head5.Color(), 5);
    // The head for which no branch number was set keeps the colour it had.
    EXPECT_EQ(head0.Color(), 40);
    EXPECT_EQ(cont.Color(), 21);
    // A line without link data is treated like a continuation, while the line on "EDIT" is outside
    // the command's layer and keeps its 40.
    EXPECT_EQ(bare.Color(), 21);
    EXPECT_EQ(edit.Color(), 40);
    EXPECT_EQ(b.reporter.logLines.back(), "Reset Color... ");
}

TEST(MainSewer, LargePipesColouredThenCopiedWithTheirData) {
    ToolBench b;
    cad::Line big = b.Net({0, 0, 5}, {10, 0, 4}, 1), small = b.Net({10, 0, 4}, {20, 0, 3}, 2),
              byLayer = b.Net({20, 0, 3}, {30, 0, 2}, 3);
    big.SetXData(std::vector<int>{1001, 1000}, {cad::XValue("PACKAGE"), cad::XValue("7")});
    b.Records({big, small, byLayer});
    b.data.SewerLines[1].Dia = 400;
    // Just under the limit: 400 itself counts as large, 399.9 does not, and no rounding may lift
    // it.
    b.data.SewerLines[2].Dia = 399.9f;
    ToolContext ctx = b.Ctx();
    ASSERT_EQ(ColourLargePipes(ctx), CommandOutcome::Done);
    EXPECT_EQ(big.Color(), 7);
    // 256 is the ByLayer colour, so the smaller pipe was left as it was drawn.
    EXPECT_EQ(small.Color(), 256);
    // The target layer already exists after the colouring, before any copy is made.
    EXPECT_TRUE(b.doc->Layers().Has("SEWER-Main"));
    for (int run = 0; run < 2; ++run) {
        ToolContext c = b.Ctx();
        ASSERT_EQ(CopyMainSewer(c), CommandOutcome::Done);
    }
    const auto copies = b.LinesOn("SEWER-Main");
    // Only the one line of colour 7 is copied per run. The copy from the first run also has colour
    // 7 but is not a loaded line, so the second run does not copy it again.
    ASSERT_EQ(copies.size(), 2u);   // each run adds its copy
    EXPECT_EQ(copies[0].Color(), 7);
    EXPECT_EQ(copies[0].StartPoint(), (cad::Point3{0, 0, 5}));
    EXPECT_EQ(copies[0].GetXData("PACKAGE").values, big.GetXData("PACKAGE").values);
    EXPECT_EQ(copies[0].GetXData("DOR").values, big.GetXData("DOR").values);
    // The package and link data travel with the copy, but the "talvo" data do not.
    EXPECT_TRUE(copies[0].GetXData("talvo").Empty());

    // A line erased since the load ends the command naming it.
    cad::Entity(big).Erase();
    ToolContext c = b.Ctx();
    EXPECT_EQ(ColourLargePipes(c), CommandOutcome::Stopped);
    EXPECT_NE(b.prompter.MessageTexts().back().find("record 1"), std::string::npos);
}

// A record's handle counts only while it names a model space LINE: a line
// in paper space or a text of that handle ends the command naming it.
TEST(MainSewer, ARecordNamingNoModelSpaceLineEndsTheCommand) {
    for (const bool paper : {true, false}) {
        SCOPED_TRACE(paper ? "paper space line" : "text");
        ToolBench b;
        cad::Line big = b.Net({0, 0, 5}, {10, 0, 4}, 1), other = b.Net({10, 0, 4}, {20, 0, 3}, 2);
        b.Records({big, other});
        const cad::Entity stranger = paper ? cad::Entity(b.doc->PaperSpace().AddLine({10, 0, 4}, {20, 0, 3}))
                                           : cad::Entity(b.doc->ModelSpace().AddText("MH2", {10, 0, 0}, 1));
        // The record is redirected after loading, so its handle is valid and names a live entity,
        // only of the wrong kind or in the wrong space. Checking merely that the handle resolves
        // would not be enough.
        b.data.LineEntities[2] = stranger.Handle();
        b.data.SewerLines[1].Dia = 400;
        // The diameter qualifies for colour 7, so only the check on the entity keeps the stranger
        // at 256.
        b.data.SewerLines[2].Dia = 400;
        ToolContext ctx = b.Ctx();
        EXPECT_EQ(ColourLargePipes(ctx), CommandOutcome::Stopped);
        EXPECT_NE(b.prompter.MessageTexts().back().find("record 2"), std::string::npos);
        EXPECT_EQ(stranger.Color(), 256);
    }
}

TEST(ZoneColours, EveryLineByItsZoneAndAFaultyLineStopsThePass) {
    ToolBench b;
    std::vector<cad::Line> lines;
    // Fractions are rounded to the nearest whole number with ties to even before the divisors are
    // tried: "2.5" becomes 2 and "3.5" becomes 4. Cutting them off would give 3 for the last one.
    const char* zones[] = {"0", "7", "8", "9", "10", "2.5", "3.5"};
    const int expected[] = {151, 7, 141, 151, 5, 2, 4};
    for (int i = 0; i < 7; ++i) {
        lines.push_back(b.Net({i * 20.0, 0, 0}, {i * 20.0 + 10, 0, 0}, i + 1));
        ToolBench::SetLinkText(lines.back(), 10, zones[i]);
    }
    ToolContext ctx = b.Ctx();
    ASSERT_EQ(ColourByZone(ctx), CommandOutcome::Done);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(lines[i].Color(), expected[i]) << zones[i];
    EXPECT_EQ(b.reporter.logLines.back(), "Color Zone: 7 line(s) coloured by their zone");

    // A layer without network lines is no success.
    ToolBench empty;
    ToolContext c0 = empty.Ctx();
    ColourByZone(c0);
    EXPECT_EQ(empty.reporter.logLines.back(), "Color Zone: no network line on the layer; nothing coloured (choose "
                                              "the network's layer in the panel's layer box and press Start)");

    ToolBench half;
    cad::Line first = half.Net({0, 0, 0}, {10, 0, 0}, 1);
    ToolBench::SetLinkText(first, 10, "3");
    // A line without link data between two good ones stops the pass in drawing order. What was
    // coloured before it stays coloured, so the first line is 3, while the line after it is never
    // reached and keeps 256.
    half.Line({10, 0, 0}, {20, 0, 0});
    cad::Line after = half.Net({20, 0, 0}, {30, 0, 0}, 3);
    ToolBench::SetLinkText(after, 10, "3");
    ToolContext c2 = half.Ctx();
    EXPECT_EQ(ColourByZone(c2), CommandOutcome::Stopped);
    EXPECT_EQ(first.Color(), 3);
    EXPECT_EQ(after.Color(), 256);
    EXPECT_EQ(half.prompter.MessageTexts().size(), 1u);
}

}  // namespace
}  // namespace talvo::plan
