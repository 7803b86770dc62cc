// Direct, DS Block, SetDataBlock and Latname: the worked values of their
// attributes, positions, angles, colours and layers, the repeat that
// replaces only the command's own blocks, and blocks the drawing lacks.

#include <gtest/gtest.h>

#include "cad/dxf/dxf_io.h"
#include "cad/entities/attribute_definition.h"
#include "cad/procedures/made_mark.h"
#include "model/line_symbols.h"
#include "plan/annotation/direct.h"
#include "plan/annotation/ds_block.h"
#include "plan/annotation/annotation_blocks.h"
#include "plan/annotation/label_rules.h"
#include "plan/annotation/latname.h"
#include "plan/annotation/result_labels.h"
#include "plan/annotation/set_data.h"
#include "plan/annotation/tests/annotation_fixture.h"

namespace talvo::annotation {
namespace {

using testing::Attr;
using testing::Degrees;
using testing::Net;

// Writes a block definition as one string per entity, in drawing order, so a whole block can be
// compared in a single expectation. An attribute definition gives tag, prompt, x, y and height, as
// in "Prf/PRF@-1.5,-4 h1"; another entity gives its type alone, so its geometry is not checked.
std::vector<std::string> Parts(const cad::BlockDef& def) {
    std::vector<std::string> out;
    for (const cad::Entity& e : def.Entities()) {
        if (e.Type() != "ATTDEF") {
            out.emplace_back(e.Type());
            continue;
        }
        const cad::AttributeDefinition a(e);
        const cad::Point3 p = a.InsertionPoint();
        char buf[120];
        // %g drops trailing zeros, so a height of 1 reads "h1" and not "h1.000000".
        std::snprintf(buf, sizeof buf, "%s/%s@%g,%g h%g", a.TagString().c_str(), a.PromptString().c_str(), p.x, p.y,
                      a.Height());
        out.emplace_back(buf);
    }
    return out;
}

// ---- Direct ---------------------------------------------------------------

TEST(Direct, ArrowsAndMarkersColouredByVelocityAndDepth) {
    Net net;
    struct Case {
        float vd, depth;
        int arrow, marker;
    };
    // Each row gives velocity, depth, then the expected arrow and marker colours. 256 is the
    // colour number for "by layer", expected where the velocity or the depth is 0. A depth of 6.5
    // must give marker colour 6, while 7 gives 7.
    const std::vector<Case> cases = {{0.3f, 2, 2, 2}, {0.6f, 7, 3, 7}, {1, 0, 4, 256}, {0, 1, 256, 1}, {3, 6.5f, 6, 6}};
    for (std::size_t k = 0; k < cases.size(); ++k) {
        // The lines lie 10 apart and each runs from x 0 to x 10, so the arrows belong at x 5 and
        // the markers at x 0. The ends have levels, which shows that the arrow is put at z 0 while
        // the marker keeps the z of the start.
        const int i = net.AddLine({0, 10.0 * k, 100}, {10, 10.0 * k, 99}, "A" + std::to_string(k), "B");
        net.data.LineResults[i].Vd = cases[k].vd;
        // AddLine took the ground level 100 from the start point, so this invert gives back
        // exactly the depth of the case: 100 - 98 = 2 for the first.
        net.data.SewerLines[i].InvUp = 100 - cases[k].depth;
    }
    AnnotationContext ctx = net.Context();
    ASSERT_EQ(Direct(ctx), CommandOutcome::Done) << net.reporter.log;
    const auto arrows = net.Inserts("swd");
    const auto markers = net.Inserts("MHB");
    ASSERT_EQ(arrows.size(), cases.size());
    ASSERT_EQ(markers.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        EXPECT_EQ(arrows[k].Color(), cases[k].arrow) << k;
        EXPECT_EQ(markers[k].Color(), cases[k].marker) << k;
        EXPECT_EQ(arrows[k].Layer(), "direct");
        const cad::Point3 a = arrows[k].InsertionPoint(), m = markers[k].InsertionPoint();
        EXPECT_EQ(a.x, 5);
        EXPECT_EQ(a.z, 0);
        EXPECT_EQ(m.x, 0);
        EXPECT_EQ(m.z, 100) << "the marker keeps the ground level";
    }
    EXPECT_EQ(net.reporter.logLines.back(), "Dirrect...");

    // Loaded again: the velocities are gone and the arrows say so by having
    // no colour; the markers keep the depth of the loaded levels.
    for (std::size_t k = 0; k < cases.size(); ++k) net.data.LineResults[k + 1] = {};
    // Clearing the results alone would look like a design with zero velocities; this flag is what
    // the closing message about the missing velocity colour goes with.
    net.data.DesignSinceLoad = false;
    // A fresh reporter keeps the first run's log out of the checks that follow.
    net.reporter = {};
    ASSERT_EQ(Direct(ctx), CommandOutcome::Done) << net.reporter.log;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        EXPECT_EQ(net.Inserts("swd")[k].Color(), 256) << k;
        EXPECT_EQ(net.Inserts("MHB")[k].Color(), cases[k].marker) << k;
    }
    EXPECT_EQ(net.reporter.logLines.back(),
              "Direct: the arrows have no velocity colour: " + std::string(model::kNoDesignSinceLoad));
}

TEST(Direct, ArrowTurnsWithTheLineAndARepeatReplacesOnlyItsOwn) {
    Net net;
    // Drawn from right to left, so the arrow must turn by 180 degrees while its midpoint stays at
    // x 5.
    net.AddLine({10, 0, 0}, {0, 0, 0}, "A", "B");
    // This marker has no mark and stands away from the line's start, so neither run may take it
    // for its own.
    cad::BlockReference own = net.doc->ModelSpace().InsertBlock({50, 50, 0}, "MHB", 1, 1, 1, 0);
    AnnotationContext ctx = net.Context();
    ASSERT_EQ(Direct(ctx), CommandOutcome::Done);
    ASSERT_EQ(Direct(ctx), CommandOutcome::Done);
    const auto arrows = net.Inserts("swd");
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_NEAR(Degrees(arrows[0].Rotation()), 180, 1e-9);
    EXPECT_EQ(arrows[0].InsertionPoint().x, 5);
    // The marker at (50, 50) and one for the line: the second run replaced its own marker instead
    // of adding a third.
    EXPECT_EQ(net.Inserts("MHB").size(), 2u);
    EXPECT_FALSE(own.Erased());
}

// Depth-Velocity's symbols of a line are the line's for Direct: by their
// mark, or, drawn before it marked them, by standing where Direct puts the
// line's own. An arrow away from the midpoint, or a marker elsewhere, is
// the engineer's and stays.
TEST(Direct, TakesTheLinesSymbolsOfDepthVelocityForItsOwn) {
    Net net;
    // The start has z 100 and the midpoint symbol belongs at z 0, so the places below differ in
    // level as well as in x.
    net.AddLine({0, 0, 100}, {10, 0, 99}, "A", "B");
    cad::Line line = net.LineOf(1);
    cad::Space ms = net.doc->ModelSpace();
    cad::BlockReference marked = ms.InsertBlock({3, 4, 0}, "swd", 1, 1, 1, 0);   // moved by the engineer
    // The mark names the line by its handle. That is enough for the symbol to be taken although
    // (3, 4) is not a place Direct uses.
    cad::WriteMadeMark(marked, model::kDepthVelocityMaker, line.Handle());
    // No mark here, so the place alone decides. The capitals show that the block name is matched
    // without regard to case.
    cad::BlockReference arrowAtPlace = ms.InsertBlock({5, 0, 0}, "SWD", 1, 1, 1, 0);
    cad::BlockReference markerAtPlace = ms.InsertBlock({0, 0, 100}, "MHB", 1, 1, 1, 0);
    cad::BlockReference arrowElsewhere = ms.InsertBlock({5, 2, 0}, "swd", 1, 1, 1, 0);
    cad::BlockReference markerAtMidpoint = ms.InsertBlock({5, 0, 0}, "MHB", 1, 1, 1, 0);
    AnnotationContext ctx = net.Context();
    ASSERT_EQ(Direct(ctx), CommandOutcome::Done) << net.reporter.log;
    EXPECT_TRUE(marked.Erased());
    EXPECT_TRUE(arrowAtPlace.Erased());
    EXPECT_TRUE(markerAtPlace.Erased());
    EXPECT_FALSE(arrowElsewhere.Erased());
    EXPECT_FALSE(markerAtMidpoint.Erased()) << "a marker stands at the line's start, not its midpoint";
    // The arrow left at (5, 2) and the new one of the line. The markers below add up in the same
    // way.
    EXPECT_EQ(net.Inserts("swd").size(), 2u);
    EXPECT_EQ(net.Inserts("MHB").size(), 2u);
}

TEST(Direct, MissingBlocksToldOnceThenDefined) {
    Net net;
    // The fixture's drawing has both blocks, so they are deleted to reach the path on which Direct
    // defines them itself.
    net.doc->Blocks().Item("swd").Delete();
    net.doc->Blocks().Item("MHB").Delete();
    net.AddLine({0, 0, 0}, {10, 0, 0}, "A", "B");
    AnnotationContext ctx = net.Context();
    ASSERT_EQ(Direct(ctx), CommandOutcome::Done);
    // Two blocks are missing but one message is shown, so the command must gather what it lacks
    // before it tells the user.
    EXPECT_EQ(net.prompter.MessageTexts().size(), 1u);
    EXPECT_EQ(Parts(net.doc->Blocks().Item("swd")), (std::vector<std::string>{"LINE", "LINE", "LINE"}));
    // The marker block is defined without entities, unlike the arrow with its three lines. It
    // exists as a definition that can be inserted, which is what the run needs.
    EXPECT_TRUE(Parts(net.doc->Blocks().Item("MHB")).empty());
    EXPECT_EQ(net.Inserts("swd").size(), 1u);
}

TEST(Direct, LineWithoutARecordIsNamedAndLeftUncoloured) {
    Net net;
    net.AddLine({0, 0, 0}, {10, 0, 0}, "A", "B");
    // This line carries data in the drawing but is not entered in LineEntities, so the command can
    // name it, "N1 - N2", yet finds no record to colour it by.
    cad::Line extra = net.Line({0, 5, 0}, {10, 5, 0});
    extra.SetXData(model::LineXDataFromRecord([] {
        model::SewerLine s;
        s.St1 = "N1";
        s.St2 = "N2";
        return s;
    }()));
    AnnotationContext ctx = net.Context();
    // Stopped does not mean that nothing was drawn: both lines still get their arrow, and the
    // result tells the caller that some were left uncoloured.
    EXPECT_EQ(Direct(ctx), CommandOutcome::Stopped);
    EXPECT_EQ(net.Inserts("swd").size(), 2u);
    EXPECT_NE(net.reporter.log.find("N1 - N2 has no loaded record"), std::string::npos) << net.reporter.log;
    EXPECT_NE(net.reporter.log.find("Direct: 1 of 2 lines have no loaded record"), std::string::npos) << net.reporter.log;

    // No line among the records (they are another drawing's): the count
    // alone, not a line for each.
    net.reporter = {};
    net.data.LineEntities[1] = net.data.LineEntities[0];
    AnnotationContext other = net.Context();
    EXPECT_EQ(Direct(other), CommandOutcome::Stopped);
    EXPECT_EQ(net.Inserts("swd").size(), 2u);
    // The wording tells the messages apart: a single line "has" no loaded record, while the
    // closing count says that lines "have" none.
    EXPECT_EQ(net.reporter.log.find("has no loaded record;"), std::string::npos) << net.reporter.log;
    EXPECT_NE(net.reporter.log.find("Direct: 2 of 2 lines have no loaded record; their arrows and markers have no "
                                    "colour"),
              std::string::npos)
        << net.reporter.log;
}

// Direct builds its references whole once the first carries its mark; the
// drawing must read exactly as when each reference takes the Space call, its
// mark (naming its line), colour and layer one by one: handles, colours left by layer, a line
// without a record, every angle, and the mark's application registered by
// the first reference.
TEST(Direct, BuildsTheDrawingTheSpaceCallAndSettersBuild) {
    // Describes one line for both drawings, so that the two start from the same content. With
    // `record` false the line is drawn without data and without an entry among the records.
    struct Line {
        cad::Point3 a, b;
        float vd, depth;
        bool record;
    };
    // The rows cover several directions and each way a colour can be absent: the second has
    // neither velocity nor depth, the fourth has no record, and the last has a depth but no
    // velocity.
    const std::vector<Line> lines = {
        {{0, 0, 100}, {10, 0, 99}, 0.3f, 2, true},        {{10, 0, 99}, {10, 10, 98}, 0, 0, true},
        {{10, 10, 98}, {0, 20, 97}, 3, 9, true},          {{0, 20, 97}, {-7, 13, 96}, 0.5f, 0, false},
        {{-7, 13, 96}, {-7, 13.5, 95}, 1.5f, 1.5f, true}, {{5, 5, 0}, {5.25, 4, 0}, 0, 4, true},
    };
    // The record of each line, 0 for none.
    auto build = [&](Net& net) {
        std::vector<int> records;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const Line& l = lines[k];
            if (!l.record) {
                net.Line(l.a, l.b);
                records.push_back(0);
                continue;
            }
            const int i = net.AddLine(l.a, l.b, "A" + std::to_string(k), "B" + std::to_string(k));
            net.data.LineResults[i].Vd = l.vd;
            net.data.SewerLines[i].InvUp = static_cast<float>(l.a.z) - l.depth;
            records.push_back(i);
        }
        return records;
    };
    // The first drawing is made by the command. It ends as Stopped and not Done because the fourth
    // line has no record.
    Net byCommand;
    build(byCommand);
    AnnotationContext ctx = byCommand.Context();
    ASSERT_EQ(Direct(ctx), CommandOutcome::Stopped) << byCommand.reporter.log;

    // The second drawing is built by the same steps, so lines and data take the same handles
    // before the first symbol is placed. Without that the texts could not be equal.
    Net byCalls;
    const std::vector<int> records = build(byCalls);
    const std::string layer = AddLayer(*byCalls.doc, "direct");
    std::size_t k = 0;
    for (cad::Line line : byCalls.LinesOn("SEWER")) {
        // The lines come in the order they were drawn, which is the order `records` was filled in,
        // so counting k along pairs each line with its own record index.
        const int i = records[k++];
        const cad::Point3 p1 = line.StartPoint(), p2 = line.EndPoint();
        // For each line the arrow comes before the marker. New entities take handles in order of
        // creation, so swapping the two would change the written text.
        cad::BlockReference arrow = byCalls.doc->ModelSpace().InsertBlock({(p1.x + p2.x) / 2, (p1.y + p2.y) / 2, 0},
                                                                          kArrowBlock, 1, 1, 1, line.Angle());
        Mark(arrow, kDirectMark, line.Handle());
        cad::BlockReference marker = byCalls.doc->ModelSpace().InsertBlock(p1, kManholeBlock, 1, 1, 1, 0);
        Mark(marker, kDirectMark, line.Handle());
        if (i > 0) {
            const model::SewerLine& s = byCalls.data.SewerLines[i];
            // A colour function answers 0 for "no colour". The setter is then left out and the
            // reference stays by layer; calling it with 0 would write colour "by block" instead.
            if (int c = ArrowColour(byCalls.data.LineResults[i].Vd)) arrow.SetColor(c);
            if (int c = MarkerColour(s.GrUp - s.InvUp)) marker.SetColor(c);
        }
        arrow.SetLayer(layer);
        marker.SetLayer(layer);
    }
    // Comparing the complete DXF text also catches differences in handles, marks and registered
    // applications, which checks on single properties would miss.
    EXPECT_EQ(cad::WriteDxfText(byCommand.doc->drawing()), cad::WriteDxfText(byCalls.doc->drawing()));
}

// ---- DS Block -------------------------------------------------------------

struct DsBlockTest : ::testing::Test {
    // Runs DsBlock on a drawing whose "SW" block has known tags, each starting as "-". A value
    // still reading "-" after a run was therefore not written by the command. Line adds a designed
    // line of a given colour, and Run makes a fresh context for each call.
    Net net;
    void SetUp() override {
        // The engineer's "SW" carries every tag the command fills, and one of its own.
        net.doc->Blocks().Item("SW").Delete();
        // The tag " dia" has a leading space and small letters on purpose: the command must find
        // its tag in spite of both. "XYZ" stands for a tag the command does not know.
        cad::BlockDef sw = net.doc->Blocks().Add({0, 0, 0}, "SW");
        double y = 0;
        for (const char* tag : {"NO", " dia", "SLOPE", "LENGTH", "QD", "VD", "TC", "INTEN", "CA", "AREA", "H1",
                                "TAREA", "C", "H", "XYZ"})
            sw.AddAttribute(1, cad::kAttributeNormal, tag, {0, y -= 1, 0}, tag, "-");
    }
    // Lines share the origin as their start, so `b` alone sets direction and midpoint. The colour
    // goes on the drawing line, not on the record, since the command selects by what is drawn.
    int Line(cad::Point3 b, int colour) {
        const int i = net.AddLine({0, 0, 0}, b, "M" + std::to_string(net.data.LineCount + 1), "N");
        net.LineOf(i).SetColor(colour);
        return i;
    }
    CommandOutcome Run(const std::string& value) {
        AnnotationContext ctx = net.Context();
        return DsBlock(ctx, value);
    }
};

TEST_F(DsBlockTest, AttributeValues) {
    const int i = Line({10, 0, 0}, 20);
    model::SewerLine& s = net.data.SewerLines[i];
    model::LineResult& r = net.data.LineResults[i];
    s.Dia = 300;
    s.Slope = 0.0035f;
    // 52.5 and the intensity 74.25 below are exact in binary, so they are true ties. Both go to
    // the even digit: 52 and 74.2, not 53 and 74.3.
    s.Len = 52.5f;
    s.CT = 15.678f;
    s.Inten = 74.25f;
    s.AreaSub = 1.234f;
    s.WaterDepth = 0.123f;
    s.C = 0.45f;
    r.Qd = 12.46f;
    r.Vd = 0.856f;
    // CA is the sum divided by the total area: 2.5875 / 5.75 = 0.45.
    r.AreaTotal = 5.75f;
    r.SumCA = 2.5875f;
    ASSERT_EQ(Run("20"), CommandOutcome::Done) << net.reporter.log;
    const auto labels = net.Inserts("SW");
    ASSERT_EQ(labels.size(), 1u);
    // The slope is shown per thousand, 0.0035 * 1000 = 3.5, and "%%C" is the CAD text code for the
    // diameter sign. H1 and H both show the water depth, 0.123 as 0.12.
    for (auto [tag, value] : {std::pair{"NO", "1"}, {"DIA", "%%C300"}, {"SLOPE", "S=3.5"}, {"LENGTH", "52"},
                              {"QD", "12.5"}, {"VD", "0.86"}, {"TC", "15.68"}, {"INTEN", "74.2"}, {"CA", "0.45"},
                              {"AREA", "1.23"}, {"H1", "0.12"}, {"TAREA", "5.75"}, {"C", "0.45"}, {"H", "0.12"},
                              {"XYZ", "-"}})
        EXPECT_EQ(Attr(labels[0], tag), value) << tag;
    EXPECT_EQ(labels[0].Layer(), "DS");
    EXPECT_EQ(labels[0].Color(), 20);
    EXPECT_EQ(net.prompter.MessageTexts().back(), "1 Sewer Line With Color = 20 Found");
    EXPECT_EQ(net.reporter.logLines.back(), "1 Sewer Line With Color = 20 Found\r\nDS Block...");
    // The progress display must be cleared at the end, or it would stay on screen after the
    // command.
    EXPECT_EQ(net.reporter.progress, 0);
    EXPECT_EQ(net.reporter.percent, "");
}

// The first label takes the single calls (its mark registers the
// application); the later ones are built whole and must read the same.
TEST_F(DsBlockTest, LaterLabelsReadAsTheFirst) {
    // Three directions give three different rotations, while the records are set alike, so
    // attribute texts may differ in the number alone.
    for (const cad::Point3 end : {cad::Point3{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}}) {
        const int i = Line(end, 20);
        net.data.SewerLines[i].Dia = 300;
        net.data.LineResults[i].AreaTotal = 2;
        net.data.LineResults[i].SumCA = 1;
    }
    ASSERT_EQ(Run("20"), CommandOutcome::Done) << net.reporter.log;
    const auto labels = net.Inserts("SW");
    ASSERT_EQ(labels.size(), 3u);
    for (const cad::BlockReference& b : labels) {
        EXPECT_EQ(b.Layer(), "DS");
        EXPECT_EQ(b.Color(), 20);
        // Labels built whole must carry the mark as well; without it a repeat would not know them
        // as its own.
        EXPECT_TRUE(MadeBy(b, kDsBlockMark));
        const auto first = labels[0].GetAttributes(), these = b.GetAttributes();
        ASSERT_EQ(these.size(), first.size());
        for (std::size_t k = 0; k < these.size(); ++k) {
            EXPECT_EQ(these[k].TagString(), first[k].TagString());
            EXPECT_EQ(these[k].Layer(), first[k].Layer());
            // NO is left out because it tells the labels apart; the third must read 3.
            if (first[k].TagString() != "NO") {
                EXPECT_EQ(these[k].TextString(), first[k].TextString()) << k;
            }
        }
    }
    EXPECT_EQ(Attr(labels[2], "NO"), "3");
    EXPECT_EQ(Attr(labels[2], "DIA"), "%%C300");
    EXPECT_EQ(Attr(labels[2], "CA"), "0.5");
}

// Asks for the label text directly, without drawing anything, so each form is checked apart from
// blocks and attributes.
TEST_F(DsBlockTest, WorkedNumberForms) {
    const int i = Line({10, 0, 0}, 20);
    model::SewerLine& s = net.data.SewerLines[i];
    // 0.0035 gives 3.5 and 0.01 gives 10: a whole number appears without a decimal point.
    for (auto [slope, text] : {std::pair{0.0035f, "S=3.5"}, {0.01f, "S=10"}}) {
        s.Slope = slope;
        EXPECT_EQ(*DesignLabelValue(net.data, i, "SLOPE"), text);
    }
    // Two ties side by side show the rule: 52.5 goes down to 52 and 53.5 up to 54, each to the
    // even number.
    for (auto [len, text] : {std::pair{52.5f, "52"}, {53.5f, "54"}}) {
        s.Len = len;
        EXPECT_EQ(*DesignLabelValue(net.data, i, "LENGTH"), text);
    }
}

TEST_F(DsBlockTest, OnlyLinesAndLabelsOfTheChosenColour) {
    struct Case {
        cad::Point3 end;
        double degrees;
    };
    // Labels must stay readable, so a direction pointing left or straight down is turned by half a
    // circle: 135 degrees becomes -45, 225 becomes 45, 270 becomes 90 and 180 becomes 0.
    const std::vector<Case> directions = {{{10, 10, 0}, 45},  {{-10, 10, 0}, -45}, {{-10, -10, 0}, 45},
                                          {{10, -10, 0}, -45}, {{0, 10, 0}, 90},    {{0, -10, 0}, 90},
                                          {{-10, 0, 0}, 0}};
    for (const Case& c : directions) Line(c.end, 20);
    Line({5, 5, 0}, 3);
    // The colour-3 line was drawn last but is labelled first. Its label must outlive both runs for
    // colour 20, which replace labels of their own colour.
    ASSERT_EQ(Run("3"), CommandOutcome::Done);
    ASSERT_EQ(Run("20"), CommandOutcome::Done);
    ASSERT_EQ(Run("20"), CommandOutcome::Done);
    const auto labels = net.Inserts("SW");
    // Seven labels of colour 20 and one of colour 3. Fifteen would mean that the repeat added its
    // labels to the earlier ones.
    ASSERT_EQ(labels.size(), directions.size() + 1);
    for (std::size_t k = 0; k < directions.size(); ++k) {
        const cad::BlockReference& b = labels[k + 1];   // the colour-3 label came first and stays
        EXPECT_NEAR(Degrees(b.Rotation()), directions[k].degrees, 1e-3) << k;
        EXPECT_NEAR(b.InsertionPoint().x, directions[k].end.x / 2, 1e-9);
    }
    EXPECT_EQ(labels[0].Color(), 3);
    EXPECT_EQ(net.prompter.MessageTexts().back(), "7 Sewer Line With Color = 20 Found");
    // Text without a number: colour 0, by block; nothing matches here.
    ASSERT_EQ(Run("red"), CommandOutcome::Done);
    EXPECT_EQ(net.prompter.MessageTexts().back(), "0 Sewer Line With Color = red Found");
    // A run that matches no line must also leave the labels of the other colours in place.
    EXPECT_EQ(net.Inserts("SW").size(), directions.size() + 1);
}

TEST_F(DsBlockTest, ZeroTotalAreaLeavesCaEmptyAndGoesOn) {
    // Line a keeps a total area of 0, for which SumCA / AreaTotal has no value. Line b has 1 / 2 =
    // 0.5 and shows that the run goes on after a.
    const int a = Line({10, 0, 0}, 20);
    const int b = Line({0, 10, 0}, 20);
    net.data.LineResults[b].AreaTotal = 2;
    net.data.LineResults[b].SumCA = 1;
    ASSERT_EQ(Run("20"), CommandOutcome::Done);
    const auto labels = net.Inserts("SW");
    ASSERT_EQ(labels.size(), 2u);
    // The attribute keeps the block's default because the command writes nothing into it.
    EXPECT_EQ(Attr(labels[0], "CA"), "-");
    EXPECT_EQ(Attr(labels[1], "CA"), "0.5");
    EXPECT_NE(net.reporter.log.find(testing::LineNameOf(net, a) + " has no catchment area upstream"), std::string::npos)
        << net.reporter.log;
    // One message box, for the whole run: the line without an area is told in the log, so many
    // such lines would not stop the user many times.
    EXPECT_TRUE(net.prompter.MessageTexts().size() == 1);
}

TEST_F(DsBlockTest, WithoutTheBlockNothingIsTouched) {
    Line({10, 0, 0}, 20);
    net.doc->Blocks().Item("SW").Delete();
    // Taken after the block is deleted, so an equal count afterwards shows that the refusal came
    // before anything was drawn.
    const std::size_t before = net.doc->ModelSpace().Count();
    EXPECT_EQ(Run("20"), CommandOutcome::Refused);
    EXPECT_EQ(net.doc->ModelSpace().Count(), before);
    EXPECT_EQ(net.prompter.MessageTexts().size(), 1u);
}

TEST(DsBlockEsc, EveryPlacedLabelIsComplete) {
    // The 1 makes the simulated Esc arrive early enough to stop the run after its first line.
    Net net(1);
    for (int k = 0; k < 3; ++k) net.AddLine({0, 0, 0}, {10, 10.0 * k, 0}, "A", "B");
    net.data.SewerLines[1].Dia = 250;
    AnnotationContext ctx = net.Context();
    // AddLine sets no colour, so the lines are by layer and are chosen as colour 256.
    EXPECT_EQ(DsBlock(ctx, "256"), CommandOutcome::Cancelled);
    const auto labels = net.Inserts("SW");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(Attr(labels[0], "DIA"), "%%C250");
    EXPECT_EQ(net.reporter.logLines.back(),
              "Cancel: DS Block stopped after line 1 of 3: the labels of 1 of the 3 lines of colour 256 written, the "
              "others erased and not yet written; run DS Block again to write them whole");
}

// ---- SetDataBlock ---------------------------------------------------------

struct ResultLabelTest : ::testing::Test {
    // Runs SetDataBlock with a known "SW-Out" whose values start as "-". "MH-OUT" is not defined
    // here, so the manhole labels come from the command's own definition of that block.
    Net net;
    void SetUp() override {
        // The engineer's edited "SW-Out" with every tag the command fills.
        cad::BlockDef def = net.doc->Blocks().Add({0, 0, 0}, "SW-Out");
        double y = 0;
        for (const char* tag : {"DIA", "SLOPE", "LEN", "QD", "VD", "AREA2", "TAREA2", "H", "C", "PRF", "TC", " dp",
                                "LATERAL", "P2", "XYZ"})
            def.AddAttribute(1, cad::kAttributeNormal, tag, {0, y -= 1, 0}, tag, "-");
    }
    CommandOutcome Run() {
        AnnotationContext ctx = net.Context();
        return SetDataBlock(ctx);
    }
};

TEST_F(ResultLabelTest, PipeLabelOfTheWorkedLine) {
    const int i = net.AddLine({0, 0, 100.5}, {45, 0, 100}, "MH1", "MH2");
    model::SewerLine& s = net.data.SewerLines[i];
    model::LineResult& r = net.data.LineResults[i];
    s.Dia = 300;
    s.Slope = 0.0035f;
    s.Len = 45;
    s.AreaSub = 1.2f;
    s.WaterDepth = 0.123f;
    s.C = 0.45f;
    s.CT = 15.6f;
    r.Qd = 12.5f;
    r.Vd = 0.86f;
    r.AreaTotal = 5.75f;
    r.DiaM = 0.3f;
    // An index into SheetList, counted from 0. The label shows not this index but the sheet's own
    // number: element 1 has the number 3, so PRF reads 3.
    r.Sheet = 1;
    net.data.SheetList = {model::ProfileSheet{}, model::ProfileSheet{0, 0, 0, 0, 3}};
    ASSERT_EQ(Run(), CommandOutcome::Done) << net.reporter.log;
    const auto pipes = net.Inserts("SW-Out");
    ASSERT_EQ(pipes.size(), 1u);
    // Lines up each tag with its worked text: 15.6 is shown as TC=16 and 0.123 as H=0.12. LATERAL
    // keeps the trailing spaces of the fixed-width name, while P2 and XYZ stay at the block's
    // default.
    for (auto [tag, value] : {std::pair{"DIA", "D=300mm"}, {"SLOPE", "S=3.50/00"}, {"LEN", "L=45.0m"},
                              {"QD", "QD= 12.50"}, {"VD", "VD= 0.86"}, {"AREA2", "A=1.20"}, {"TAREA2", "AT=5.75"},
                              {"H", "H=0.12"}, {"C", "C=0.45"}, {"PRF", "PRF=3"}, {"TC", "TC=16"}, {"dp", "Dep=0"},
                              {"LATERAL", "MAIN                          "}, {"P2", "-"}, {"XYZ", "-"}})
        EXPECT_EQ(Attr(pipes[0], tag), value) << tag;
    EXPECT_EQ(pipes[0].Layer(), "OUT-TEXT");
    EXPECT_EQ(pipes[0].InsertionPoint().x, 22.5);
}

TEST_F(ResultLabelTest, CanalWidthAndManholeLabels) {
    const int a = net.AddLine({0, 0, 100.5}, {20, 0, 100}, "MH1", "MH2");
    const int b = net.AddLine({20, 0, 100}, {20, 30, 99}, "MH2", "OUT");
    // The link makes b the sole outlet. Unlinked, line a would count as one too and get a further
    // label at its end.
    net.Join(a, b);
    model::SewerLine& s = net.data.SewerLines[a];
    s.GrUp = 100.5f;
    // Depth and level are rounded separately: 100.5 - 98.765 = 1.735 reads 1.74, and the level
    // itself reads 98.76 because the nearest float lies just below 98.765.
    s.InvUp = 98.765f;
    s.Dia = 1.5f;
    s.Conduit = "R";
    net.data.SewerLines[b].Dia = 1.5f;
    // The conduit "R" gives a width in metres, "B=1.5m". "R1.5" is not taken for it, so the same
    // number is labelled as a diameter in millimetres.
    net.data.SewerLines[b].Conduit = "R1.5";
    ASSERT_EQ(Run(), CommandOutcome::Done);
    const auto pipes = net.Inserts("SW-Out");
    EXPECT_EQ(Attr(pipes[0], "DIA"), "B=1.5m");
    EXPECT_EQ(Attr(pipes[1], "DIA"), "D=1.5mm");
    // The line points straight up, but the half circle is taken as 3.14, so the expected angle is
    // about 89.95 degrees and not 90.
    EXPECT_NEAR(Degrees(pipes[1].Rotation()), 90 * 3.14 / 3.14159265358979, 1e-9) << "turned with 3.14";

    // One manhole label per line at its start, one more at the outlet's end.
    const auto manholes = net.Inserts("MH-OUT");
    ASSERT_EQ(manholes.size(), 3u);
    EXPECT_EQ(Attr(manholes[0], "MANHOLE"), "M=MH1     ");
    EXPECT_EQ(Attr(manholes[0], "GR"), "G=100.5");
    EXPECT_EQ(Attr(manholes[0], "INV"), "I=98.76");
    EXPECT_EQ(Attr(manholes[0], "DEPTH"), "H=1.74");
    EXPECT_EQ(Attr(manholes[2], "MANHOLE"), "M=OUT     ");
    // The outlet ends at (20, 30, 99). Its label stands 0.5 to the right and 0.5 below, at z 0, so
    // the level of the end is not carried over.
    const cad::Point3 p = manholes[2].InsertionPoint();
    EXPECT_EQ(p.x, 20.5);
    EXPECT_EQ(p.y, 29.5);
    EXPECT_EQ(p.z, 0);
    EXPECT_EQ(net.Count("LINE", "OUT-TEXT"), 3u) << "a leader to each manhole label";
    EXPECT_EQ(net.reporter.status, "Out;block");
    EXPECT_EQ(net.reporter.logLines.front(), kResultLabelHelp[0]);
    // The help names no command of another CAD program: the blocks are used
    // as the drawing defines them.
    for (std::string_view help : kResultLabelHelp) {
        EXPECT_EQ(help.find("ACAD"), std::string_view::npos) << help;
        EXPECT_EQ(help.find("BE command"), std::string_view::npos) << help;
    }
    EXPECT_EQ(net.reporter.logLines[1], ">>> The drawing's own SW-Out and MH-OUT blocks are used as they are defined >>>");
}

TEST_F(ResultLabelTest, RepeatErasesOnlyItsOwnLabels) {
    net.AddLine({0, 0, 100}, {20, 0, 99}, "MH1", "OUT");
    // Lies on the layer the command draws its leaders on, so erasing by layer would take it. Its
    // survival shows that the layer does not decide.
    cad::Line own = net.Line({5, 5, 0}, {6, 6, 0}, "OUT-TEXT");
    ASSERT_EQ(Run(), CommandOutcome::Done);
    ASSERT_EQ(Run(), CommandOutcome::Done);
    EXPECT_EQ(net.Inserts("SW-Out").size(), 1u);
    EXPECT_EQ(net.Inserts("MH-OUT").size(), 2u);
    // Two leaders from the last run and the line drawn by hand.
    EXPECT_EQ(net.Count("LINE", "OUT-TEXT"), 3u);
    EXPECT_FALSE(own.Erased());
}

TEST(ResultLabelBlocks, DefinedWhenMissingAndEscLeavesCompleteLabels) {
    // This drawing has neither of the two label blocks, so the definitions read below are those
    // the command makes. The 1 makes Esc stop the run after the first line.
    Net net(1);
    net.AddLine({0, 0, 100}, {20, 0, 99}, "MH1", "MH2");
    net.AddLine({0, 10, 100}, {20, 10, 99}, "MH3", "MH4");
    AnnotationContext ctx = net.Context();
    EXPECT_EQ(SetDataBlock(ctx), CommandOutcome::Cancelled);
    // The order counts here as well as the tags, prompts, places and heights, because Parts lists
    // entities as the definition holds them.
    EXPECT_EQ(Parts(net.doc->Blocks().Item("SW-Out")),
              (std::vector<std::string>{"QD/Qdsign@-1.5,2 h1", "DIA/Diameter@-1.5,1 h1", "LEN/Len@-1.5,-1 h1",
                                        "Slope/SLope@-1.5,-2 h1", "Lateral/LATERAL@-1.5,-3 h1", "Prf/PRF@-1.5,-4 h1",
                                        "Area2/AREA2@-1.5,-5 h1", "P2/Pop2@-1.5,-6 h1", "LINE", "LINE", "LINE",
                                        "LINE"}));
    EXPECT_EQ(Parts(net.doc->Blocks().Item("MH-OUT")),
              (std::vector<std::string>{"MANHOLE/Manhol@0.2,-1.5 h1", "Gr/Gr@0.2,-2.5 h1", "INV/INV@0.2,-3.5 h1",
                                        "Depth/Depth@0.2,-4.5 h1", "LINE"}));
    // Esc after the first line (an outlet): its labels are complete, on their layer.
    const auto manholes = net.Inserts("MH-OUT");
    ASSERT_EQ(manholes.size(), 2u);
    EXPECT_EQ(manholes[0].Layer(), "OUT-TEXT");
    // The ground level 100 less the 1.5 AddLine uses gives 98.5.
    EXPECT_EQ(Attr(manholes[0], "INV"), "I=98.5");
    EXPECT_EQ(net.reporter.logLines.back(),
              "Cancel: SetDataBlock stopped after line 1 of 2: the labels of 1 of 2 lines written, the others erased "
              "and not yet written; run SetDataBlock again to write them whole");
}

// ---- Latname --------------------------------------------------------------

TEST(Latname, DefinesTheLateralBlockOnce) {
    Net net;
    AnnotationContext ctx = net.Context();
    ASSERT_EQ(Latname(ctx), CommandOutcome::Done);
    // The second run must find the block and leave it as it is; otherwise the list below would
    // hold its entities twice.
    ASSERT_EQ(Latname(ctx), CommandOutcome::Done);
    const cad::BlockDef def = net.doc->Blocks().Item("Latblock");
    EXPECT_EQ(Parts(def), (std::vector<std::string>{"LatralName/Latname@0,0 h1", "CIRCLE", "CIRCLE"}));
    cad::BlockReference b = net.doc->ModelSpace().InsertBlock({0, 0, 0}, "Latblock", 1, 1, 1, 0);
    // Inserting the block creates the attribute with the definition's default, "0". The tag is
    // spelled as the block has it and is found despite the capitals.
    EXPECT_EQ(Attr(b, "LATRALNAME"), "0");
}

}  // namespace
}  // namespace talvo::annotation

namespace talvo::annotation {
namespace {

// Before any Get Data the panel already offers Direct: no command reads
// records that are not there.
TEST(BeforeGetData, CommandsSayWhatIsMissing) {
    Net net;
    net.Line({0, 0, 100}, {10, 0, 99});
    // Replaces the fixture's records with an empty project while the drawing keeps its line, which
    // is the state before anything was loaded.
    net.data = model::ProjectData{};
    AnnotationContext ctx = net.Context();
    const std::size_t drawn = net.doc->ModelSpace().Count();
    EXPECT_EQ(SetData(ctx), CommandOutcome::Refused);
    EXPECT_EQ(net.doc->ModelSpace().Count(), drawn);
    // Direct needs only the drawn line to place its symbols, so it still inserts them, without
    // colour, and reports Stopped. SetData and SetDataBlock have nothing to write and refuse.
    EXPECT_EQ(Direct(ctx), CommandOutcome::Stopped);
    EXPECT_EQ(net.Inserts("swd").size(), 1u);
    EXPECT_EQ(SetDataBlock(ctx), CommandOutcome::Refused);
    // Without records there is no line to match, so this ends as Done with a count of 0 although a
    // line is drawn.
    EXPECT_EQ(DsBlock(ctx, "256"), CommandOutcome::Done);
    EXPECT_EQ(net.prompter.MessageTexts().back(), "0 Sewer Line With Color = 256 Found");
    // Records cut short by a broken load are refused too.
    net.data.LineCount = 3;
    EXPECT_EQ(DsBlock(ctx, "256"), CommandOutcome::Refused);
    EXPECT_EQ(SetDataBlock(ctx), CommandOutcome::Refused);
    EXPECT_TRUE(net.Inserts("SW-Out").empty());
}

}  // namespace
}  // namespace talvo::annotation
