// Region: catchments and coefficients from boundary lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "attributes/drawing_ops.h"
#include "attributes/pipe_labels.h"
#include "attributes/region_command.h"
#include "cad/xdata.h"
#include "common/rounding.h"
#include "model/xdata_formats.h"
#include "test_support/attribute_fixture.h"

namespace talvo::attributes {
namespace {

using testing::AttributeText;
using testing::Bench;
using testing::LineItem;
using testing::TagsOf;

void Box(Bench& b, double x0, double y0, double x1, double y1, const std::string& layer) {
    b.Line({x0, y0, 0}, {x1, y0, 0}, layer);
    b.Line({x1, y0, 0}, {x1, y1, 0}, layer);
    b.Line({x1, y1, 0}, {x0, y1, 0}, layer);
    b.Line({x0, y1, 0}, {x0, y0, 0}, layer);
}

// Catchment 1 is the rectangle 0..400 x 0..100 (on "AREA-DENSITY"), cut
// into the density zones 0..300 (C=0.4) and 300..400 (C=0.8) by a line on
// "Density"; catchment 2 (400..600, on "area") lies in no zone and holds
// no pipe. Two pipes of 60 and 40 run through catchment 1.
struct RegionDrawing : Bench {
    cad::Line p1, p2;
    RegionDrawing() {
        // The edges meet end to end: the density line splits them at x = 300.
        for (auto [a, c] : std::vector<std::pair<cad::Point3, cad::Point3>>{
                 {{0, 0, 0}, {300, 0, 0}}, {{300, 0, 0}, {400, 0, 0}}, {{400, 0, 0}, {400, 100, 0}},
                 {{400, 100, 0}, {300, 100, 0}}, {{300, 100, 0}, {0, 100, 0}}, {{0, 100, 0}, {0, 0, 0}}})
            Line(a, c, "AREA-DENSITY");
        Line({300, 0, 0}, {300, 100, 0}, "Density");
        Line({400, 0, 0}, {600, 0, 0}, "area");
        Line({600, 0, 0}, {600, 100, 0}, "area");
        Line({600, 100, 0}, {400, 100, 0}, "area");
        Text("C=0.4", {150, 80, 0}, "Density");
        Text("C= 0.8", {350, 80, 0}, "Density");
        p1 = NetworkLine({100, 50, 0}, {160, 50, 0}, 1);
        p2 = NetworkLine({160, 50, 0}, {200, 50, 0}, 2);
    }
    std::vector<cad::BlockReference> Blocks() {
        std::vector<cad::BlockReference> out;
        for (const cad::Entity& e : doc->ModelSpace().Entities())
            if (e.Type() == "INSERT" && common::SameName(cad::BlockReference(e).Name(), "CAreablock")) out.emplace_back(e);
        return out;
    }
};

TEST(Region, SharesEachCatchmentOverItsLines) {
    RegionDrawing b;
    // The engineer's Set Area outline and block share layers with Region's output.
    cad::Entity outline = b.Outline({{0, 0}, {400, 0}, {400, 100}, {0, 100}}, "AREA-PLine");
    cad::BlockReference areaBlock = b.doc->ModelSpace().InsertBlock({50, 50, 0}, "Endblock", 1, 1, 1, 0);
    b.doc->Layers().Add("AREA-BLOCK");
    areaBlock.SetLayer("AREA-BLOCK");
    cad::Text note = b.Text("note", {10, 10, 0}, "SEWER");

    AttributeContext ctx = b.Context();
    ASSERT_EQ(AssignAreasFromRegions(ctx), CommandOutcome::Done) << b.prompter.MessageTexts().size();

    // Catchment 1: TAREA 40000, CAREA 30000 x 0.4 + 10000 x 0.8 = 20000, CMEAN 0.5.
    EXPECT_DOUBLE_EQ(LineItem(b.p1, 4), 60 * 40000.0 / 100 / 10000);
    EXPECT_DOUBLE_EQ(LineItem(b.p2, 4), 40 * 40000.0 / 100 / 10000);
    EXPECT_DOUBLE_EQ(LineItem(b.p1, 5), 0.5);
    std::multiset<std::string> cmeans, tareas, areas, cvalues;
    for (const cad::BlockReference& blk : b.Blocks()) {
        cmeans.insert(AttributeText(blk, "CMEAN"));
        tareas.insert(AttributeText(blk, "TAREA"));
        areas.insert(AttributeText(blk, "AREA"));
        cvalues.insert(AttributeText(blk, "CVALUE"));
    }
    EXPECT_EQ(areas, (std::multiset<std::string>{"10000", "20000", "30000"}));
    EXPECT_EQ(cvalues, (std::multiset<std::string>{"", "0.4", "0.8"}));
    EXPECT_EQ(tareas, (std::multiset<std::string>{"20000", "40000", "40000"}));
    EXPECT_EQ(cmeans, (std::multiset<std::string>{"0", "0.5", "0.5"}));
    // Catchment 2 has no pipe; nothing else is wrong.
    EXPECT_EQ(b.Markers(), (std::map<int, int>{{11, 1}}));
    EXPECT_EQ(b.reporter.logLines.back(), "Region...");
    // The log names it by its zone and a point inside, where its marker ends.
    const auto said = std::find_if(b.reporter.logLines.begin(), b.reporter.logLines.end(), [](const std::string& l) {
        return l.rfind("No Pipe in Zone (Error #11): zone ", 0) == 0;
    });
    ASSERT_NE(said, b.reporter.logLines.end());
    int zone = -1;
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(said->c_str(), "No Pipe in Zone (Error #11): zone %d at (%lf, %lf)", &zone, &x, &y), 3) << *said;
    EXPECT_TRUE(x > 400 && x < 600 && y > 0 && y < 100) << *said;
    const cad::Line marker(b.On("LINE", "ERROR").at(0));
    EXPECT_NEAR(marker.EndPoint().x, x, 0.005);
    EXPECT_NEAR(marker.EndPoint().y, y, 0.005);
    for (const cad::BlockReference& blk : b.Blocks())
        if (AttributeText(blk, "TAREA") == "20000") EXPECT_EQ(AttributeText(blk, "ZONE"), std::to_string(zone));
    // Pipe labels carry address and rounded length.
    const std::vector<cad::Entity> labels = b.On("TEXT", "SEWER");
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(cad::Text(labels[1]).TextString(), "1");
    EXPECT_EQ(labels[1].GetXData("TSEWER").values[2].ToNumber(), 60);

    // A second run replaces its own output and leaves the engineer's alone.
    const std::size_t outlines = b.On("POLYLINE", "AREA-PLine").size();
    ASSERT_EQ(AssignAreasFromRegions(ctx), CommandOutcome::Done);
    EXPECT_EQ(b.Blocks().size(), 3u);
    EXPECT_EQ(b.On("POLYLINE", "AREA-PLine").size(), outlines);
    EXPECT_EQ(b.On("LINE", "DEN-TXT").size(), 3u + 2u + 2u);
    EXPECT_FALSE(outline.Erased());
    EXPECT_FALSE(areaBlock.Erased());
    EXPECT_FALSE(note.Erased());
    EXPECT_DOUBLE_EQ(LineItem(b.p1, 4), 2.4);
}

TEST(Region, MarksBoundaryFaultsAndKeepsGoing) {
    Bench b;
    Box(b, 0, 0, 100, 100, "area");
    b.Line({50, -20, 0}, {50, 120, 0}, "area");     // crosses the box twice: two 13s each way
    b.Line({0, 0, 0}, {100, 0, 0}, "area");         // a duplicate: goes with the scratch layer
    b.Line({200, 0, 0}, {230, 0, 0}, "area");       // loose: its fence finds itself, which joins neither end
    cad::Line spur = b.Line({0.1, 0.1, 0}, {-50, -50, 0}, "area");   // starts 0.1 off a corner: joined
    cad::Line pipe = b.NetworkLine({39.99, 50, 0}, {60, 50, 0}, 1);   // its label straddles x = 50: 10
    b.NetworkLine({10, 10, 0}, {20, 10, 0}, 2);
    AttributeContext ctx = b.Context();
    ASSERT_EQ(AssignAreasFromRegions(ctx), CommandOutcome::Done);
    // 13 where the crossing line meets the box, from both sides; 10 at the
    // label on it; 11 for the right half, which holds no pipe; 12 at every
    // end that meets no other boundary: both of the crossing line and of
    // the loose one, and the spur's far end.
    EXPECT_EQ(b.Markers(), (std::map<int, int>{{10, 1}, {11, 1}, {12, 5}, {13, 4}}));
    std::vector<std::string> open;
    for (const std::string& l : b.reporter.logLines)
        if (l.rfind("Line intersection (error #12): ", 0) == 0) {
            const std::size_t at = l.find(" ends at ") + 9;
            open.push_back(l.substr(at, l.find(" and meets no other boundary line") - at));
        }
    EXPECT_EQ(open, (std::vector<std::string>{"(50.00, -20.00)", "(50.00, 120.00)", "(200.00, 0.00)",
                                              "(230.00, 0.00)", "(-50.00, -50.00)"}));
    // A crossing is named by its layers and its point, once from each line.
    for (const char* at : {"(50.00, 0.00)", "(50.00, 100.00)"})
        EXPECT_EQ(std::count(b.reporter.logLines.begin(), b.reporter.logLines.end(),
                             std::string("intersection error (error #13): boundary lines on \"area\" and \"area\" "
                                         "cross at ") +
                                 at),
                  2)
            << at;
    EXPECT_EQ(b.On("LINE", "area").size(), 4u + 1u + 1u + 1u);
    EXPECT_EQ(spur.StartPoint(), (cad::Point3{0, 0, 0}));
    // The two halves are catchments; the pipe on the boundary belongs to
    // neither, the other pipe to the left half (50 x 100 = 5000 over 10 m).
    EXPECT_DOUBLE_EQ(LineItem(pipe, 4), 0);
    EXPECT_DOUBLE_EQ(LineItem(b.On("LINE", "SEWER")[1], 4), 0.5);
}

TEST(Region, ZoneWithoutCoefficientGetsNoneOfItsNeighbours) {
    Bench b;
    Box(b, 0, 0, 100, 100, "AREA-DENSITY");
    b.Line({50, 0, 0}, {50, 100, 0}, "Density");
    b.Text("C=0.9", {20, 80, 0}, "Density");   // the left zone only
    AttributeContext ctx = b.Context();
    ASSERT_EQ(AssignAreasFromRegions(ctx), CommandOutcome::Done);
    std::multiset<std::string> cvalues;
    for (const cad::Entity& e : b.doc->ModelSpace().Entities())
        if (e.Type() == "INSERT" && common::SameName(cad::BlockReference(e).Name(), "CAreablock"))
            cvalues.insert(AttributeText(cad::BlockReference(e), "CVALUE"));
    EXPECT_EQ(cvalues, (std::multiset<std::string>{"0", "0.9"}));
    EXPECT_NE(std::find_if(b.reporter.logLines.begin(), b.reporter.logLines.end(),
                           [](const std::string& s) { return s.find("no C= text") != std::string::npos; }),
              b.reporter.logLines.end());
}

// The boundary layers and the zone texts are looked up together: what a
// line or a text decides still goes by drawing order, across the layers
// and their spellings.
TEST(Region, DoubledEdgesAndZoneTextsFollowDrawingOrderAcrossLayers) {
    Bench b;
    b.Line({0, 0, 0}, {50, 0, 0}, "area");   // drawn first: the copy that stays
    for (auto [a, c] : std::vector<std::pair<cad::Point3, cad::Point3>>{
             {{0, 0, 0}, {50, 0, 0}}, {{50, 0, 0}, {100, 0, 0}}, {{100, 0, 0}, {100, 100, 0}},
             {{100, 100, 0}, {50, 100, 0}}, {{50, 100, 0}, {0, 100, 0}}, {{0, 100, 0}, {0, 0, 0}}})
        b.Line(a, c, "AREA-DENSITY");
    b.Line({50, 0, 0}, {50, 100, 0}, "Density");
    b.Text("C=0.6", {20, 80, 0}, "DENSITY");
    b.Text("C=0.3", {70, 80, 0}, "density");
    b.Text("C=0.7", {70, 60, 0}, "Density");   // the later text of a zone wins
    AttributeContext ctx = b.Context();
    ASSERT_EQ(AssignAreasFromRegions(ctx), CommandOutcome::Done);
    std::multiset<std::string> cvalues;
    for (const cad::Entity& e : b.doc->ModelSpace().Entities())
        if (e.Type() == "INSERT" && common::SameName(cad::BlockReference(e).Name(), "CAreablock"))
            cvalues.insert(AttributeText(cad::BlockReference(e), "CVALUE"));
    // The copy on "AREA-DENSITY" went, so the left density zone is open.
    EXPECT_EQ(cvalues, (std::multiset<std::string>{"", "0.7"}));
    EXPECT_EQ(b.On("LINE", "area").size(), 1u);
    EXPECT_EQ(b.On("LINE", "AREA-DENSITY").size(), 5u);
    EXPECT_EQ(b.Markers(), (std::map<int, int>{{11, 1}}));
}

TEST(PipeLabels, OneLabelPerNetworkLineWithItsRoundedLength) {
    Bench b;
    b.NetworkLine({0, 0, 0}, {12.5, 0, 0}, 1);
    b.NetworkLine({0, 10, 0}, {13.5, 10, 0}, 2);
    b.NetworkLine({0, 20, 0}, {10, 20, 0}, 3, "EDIT");
    b.Line({0, 30, 0}, {10, 30, 0});                     // no link data: no label, marker 50
    cad::Text note = b.Text("note", {50, 50, 0}, "SEWER");
    AttributeContext ctx = b.Context();
    ASSERT_TRUE(WritePipeLabels(ctx, {}));
    ASSERT_TRUE(WritePipeLabels(ctx, {}));               // the second run replaces the first's
    std::vector<double> lengths;
    std::vector<std::string> strings;
    for (const cad::Entity& e : b.On("TEXT", "SEWER")) {
        if (e == note) continue;
        strings.push_back(cad::Text(e).TextString());
        lengths.push_back(*e.GetXData("TSEWER").values[2].ToNumber());
        EXPECT_DOUBLE_EQ(cad::Text(e).Height(), 0.01);
    }
    EXPECT_EQ(strings, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(lengths, (std::vector<double>{12, 14, 10}));
    EXPECT_FALSE(note.Erased());
    EXPECT_EQ(b.Markers(), (std::map<int, int>{{50, 2}}));
}

// The labels after the first are built whole: each record must be the one
// that AddText, SetLayer and SetXData leave, handle and all, whether the
// label's application was registered before or by the first label.
TEST(PipeLabels, BuiltWholeTheLabelsAreThoseTheCallsMake) {
    for (const bool registered : {false, true}) {
        auto drawing = [&](Bench& b) {
            if (registered) cad::XDataGroup().Check(*b.doc, {{1001}, {cad::XValue(kPipeLabelApp)}});
            b.doc->Layers().Add("sewer");   // a second spelling is the same layer
            b.NetworkLine({0, 0, 0}, {12.5, 0, 0}, 1);
            b.Line({0, 30, 0}, {10, 30, 0});   // no link data: a marker between labels
            b.NetworkLine({0, 10, 0}, {13.5, 10.25, 0}, 27);
            b.NetworkLine({-3.75, 20, 1}, {10, 21, 2}, 302);
        };
        Bench built;
        drawing(built);
        AttributeContext ctx = built.Context();
        ASSERT_TRUE(WritePipeLabels(ctx, {}));

        Bench plain;
        drawing(plain);
        AttributeContext plainCtx = plain.Context();
        for (const cad::Entity& e : plain.On("LINE", "SEWER")) {
            cad::Line line(e);
            const cad::XDataList link = line.GetXData(model::kLinkApp);
            const cad::Point3 s = line.StartPoint(), t = line.EndPoint();
            const cad::Point3 mid{(s.x + t.x) / 2, (s.y + t.y) / 2, (s.z + t.z) / 2};
            if (link.Size() < 2) {
                model::MarkError(plainCtx, mid, 50, "Edit Error");
                continue;
            }
            cad::Text label = plain.doc->ModelSpace().AddText(link.values[1].ToText(), mid, 0.01);
            label.SetLayer(plainCtx.sewerLayer);
            label.SetXData({1001, 1040, 1040, 1040, 1040, 1040},
                           {cad::XValue(kPipeLabelApp), cad::XValue(link.values[1].ToNumber().value_or(0)),
                            cad::XValue(common::RoundHalfEven(line.Length())), cad::XValue(0.0), cad::XValue(0.0),
                            cad::XValue(0.0)});
        }
        const auto& a = built.doc->drawing().entities;
        const auto& b = plain.doc->drawing().entities;
        ASSERT_EQ(a.size(), b.size()) << registered;
        for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(TagsOf(*a[i]), TagsOf(*b[i])) << registered << " #" << i;
        const cad::Table* appsA = built.doc->drawing().FindTable("APPID");
        const cad::Table* appsB = plain.doc->drawing().FindTable("APPID");
        ASSERT_TRUE(appsA && appsB);
        ASSERT_EQ(appsA->entries.size(), appsB->entries.size());
        for (std::size_t i = 0; i < appsA->entries.size(); ++i)
            EXPECT_EQ(TagsOf(*appsA->entries[i]), TagsOf(*appsB->entries[i])) << registered;
    }
}

TEST(Region, EscEndsTheCommandAtOnce) {
    RegionDrawing b;
    b.esc = cad::ScriptedEscPoll(5);
    AttributeContext ctx = b.Context();
    EXPECT_EQ(AssignAreasFromRegions(ctx), CommandOutcome::Cancelled);
    EXPECT_EQ(b.reporter.status, "Ready");
    EXPECT_EQ(LineItem(b.p1, 4), 0);
}

}  // namespace
}  // namespace talvo::attributes
