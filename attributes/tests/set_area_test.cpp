// Set Area: catchments from outline polylines and their "Areablock"s.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "attributes/catchment_blocks.h"
#include "attributes/region_command.h"
#include "attributes/pipe_labels.h"
#include "attributes/set_area.h"
#include "model/command_helpers.h"
#include "model/network_line_name.h"
#include "test_support/attribute_fixture.h"

namespace talvo::attributes {
namespace {

using testing::AttributeText;
using testing::Bench;
using testing::LineItem;
using testing::TagsOf;

cad::BlockReference AreaBlock(Bench& b, cad::Point3 at, std::map<std::string, std::string> values) {
    cad::BlockReference blk = InsertCatchmentBlock(*b.doc, kAreaBlock, at, 1);
    for (auto& [tag, v] : values) SetAttribute(blk, tag, v);
    return blk;
}

double DensityItem(const cad::Entity& l, int k) {
    const cad::XDataList g = l.GetXData(kAreaDensityApp);
    return g.Size() > static_cast<std::size_t>(k) ? g.values[k].ToNumber().value_or(-1) : -1;
}

TEST(CatchmentTextValue, SkipsTheThirdCharacter) {
    const std::pair<const char*, double> cases[] = {
        {"C= 0.45", 0.45}, {"C=0.45", 0.45}, {"C=1.5", 0.5}, {"C= 1.5", 1.5}, {"D2=150", 150}, {"D2= 150", 150},
        {"C=", 0}, {"C=1", 0}};
    for (auto [text, v] : cases) EXPECT_DOUBLE_EQ(CatchmentTextValue(text), v) << text;
}

TEST(SetArea, SharesTheBlocksAreasOverTheLinesInside) {
    Bench b;
    // Area 1000; one block; two lines of 30 and 10 inside, one outside.
    b.Outline({{0, 0}, {50, 0}, {50, 20}, {0, 20}}, "Area-pline");
    cad::BlockReference blk =
        AreaBlock(b, {45, 15, 0}, {{"Area1", "500"}, {"Area2", "400"}, {"cval1S", "0.5"}, {"Den2S", "100"}, {"Zone", "Z7"}});
    cad::Line l30 = b.NetworkLine({5, 10, 0}, {35, 10, 0}, 1);
    cad::Line l10 = b.NetworkLine({35, 10, 0}, {45, 10, 0}, 2);
    cad::Line outside = b.NetworkLine({100, 10, 0}, {110, 10, 0}, 3);
    // The engineer's drop and inlet time share the group and must survive.
    for (cad::Line* l : {&l30, &outside}) {
        cad::XDataList g = l->GetXData("talvo");
        g.values[6] = cad::XValue(1.5);
        g.values[7] = cad::XValue(12.0);
        g.values[4] = cad::XValue(9.0);
        l->SetXData(g);
    }
    AttributeContext ctx = b.Context();
    ASSERT_EQ(AssignAreasFromPolylines(ctx), CommandOutcome::Done);

    EXPECT_DOUBLE_EQ(LineItem(l30, 4), 0.0375);
    EXPECT_DOUBLE_EQ(LineItem(l30, 5), 0.5);
    EXPECT_DOUBLE_EQ(LineItem(l10, 4), 0.0125);
    EXPECT_DOUBLE_EQ(DensityItem(l30, 1), 0.03);
    EXPECT_DOUBLE_EQ(DensityItem(l30, 2), 100);
    EXPECT_DOUBLE_EQ(DensityItem(l10, 1), 0.01);
    EXPECT_DOUBLE_EQ(LineItem(l30, 6), 1.5);
    EXPECT_DOUBLE_EQ(LineItem(l30, 7), 12);
    // A line in no outline ends with no area and no coefficient.
    EXPECT_EQ(LineItem(outside, 4), 0);
    EXPECT_EQ(LineItem(outside, 5), 0);
    EXPECT_EQ(LineItem(outside, 6), 1.5);
    EXPECT_EQ(AttributeText(blk, "Cval1"), "0.5");
    EXPECT_EQ(AttributeText(blk, "Den2"), "100");
    EXPECT_EQ(AttributeText(blk, "Zone"), "Z7");
    EXPECT_TRUE(common::SameName(blk.Layer(), "AREA-BLOCK"));
    EXPECT_EQ(b.Markers(), (std::map<int, int>{{24, 1}}));   // |400 - 1000| > 100
    EXPECT_EQ(b.reporter.logLines.front(), "Set Area");
    EXPECT_EQ(b.reporter.logLines.back(), "Set Area...");

    // Area2 close to the outline's area: no 24. A second run gives the same.
    SetAttribute(blk, "Area2", "950");
    ASSERT_EQ(AssignAreasFromPolylines(ctx), CommandOutcome::Done);
    EXPECT_TRUE(b.Markers().empty());
    EXPECT_DOUBLE_EQ(LineItem(l30, 4), 0.0375);
    EXPECT_EQ(b.On("TEXT", "SEWER").size(), 3u);
}

// The count of lines with an area is followed by the names of those
// without, so the engineer can find them.
TEST(SetArea, NamesTheLinesThatGotNoArea) {
    Bench b;
    b.Outline({{0, 0}, {50, 0}, {50, 20}, {0, 20}}, "Area-pline");
    AreaBlock(b, {45, 15, 0}, {{"Area1", "500"}, {"Area2", "1000"}, {"cval1S", "0.5"}, {"Den2S", "100"}});
    const auto named = [&](cad::Point3 a, cad::Point3 e, int address, const char* up, const char* down) {
        cad::Line l = b.NetworkLine(a, e, address);
        cad::XDataList g = l.GetXData("talvo");
        g.values[1] = cad::XValue(up);
        g.values[2] = cad::XValue(down);
        l.SetXData(g);
        return l;
    };
    named({5, 10, 0}, {35, 10, 0}, 1, "M1", "M2");
    named({35, 10, 0}, {45, 10, 0}, 2, "M2", "M3");
    named({100, 10, 0}, {110, 10, 0}, 3, "M9 ", "M10");
    named({110, 10, 0}, {120, 10, 0}, 4, "M10", "M11");
    AttributeContext ctx = b.Context();
    ASSERT_EQ(AssignAreasFromPolylines(ctx), CommandOutcome::Done);
    const std::vector<std::string> tail(b.reporter.logLines.end() - 5, b.reporter.logLines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "Set Area: 2 lines got an area",
                        "Set Area: line M9-M10 got no area",
                        "Set Area: line M10-M11 got no area",
                        "Set Area: 2 lines got no area (named above): draw their catchment outlines on "
                        "\"Area-pline\" with a pipe label inside and run Set Area again",
                        "Set Area...",
                    }));
    EXPECT_TRUE(b.prompter.MessageTexts().empty());
}

TEST(SetArea, AnOutlineWithoutBlockGetsOneWithItsOwnValues) {
    Bench b;
    // The first outline has its block (C 0.3); the second, of area 2345.6,
    // has none but its texts: its lines take its own values, not the first's.
    b.Outline({{0, 0}, {40, 0}, {40, 40}, {0, 40}}, "Area-pline");
    AreaBlock(b, {30, 30, 0}, {{"Area1", "1600"}, {"Area2", "1600"}, {"cval1S", "0.3"}, {"Den2S", "80"}});
    b.Outline({{100, 0}, {158.64, 0}, {158.64, 40}, {100, 40}}, "Area-pline");
    b.Text("C= 0.6", {130, 30, 0}, "DENSITY");
    b.Text("D2=150", {130, 35, 0}, "DENSITY");
    cad::Line first = b.NetworkLine({10, 10, 0}, {20, 10, 0}, 1);
    cad::Line second = b.NetworkLine({120, 10, 0}, {140, 10, 0}, 2);
    AttributeContext ctx = b.Context();
    ASSERT_EQ(AssignAreasFromPolylines(ctx), CommandOutcome::Done);

    std::vector<cad::BlockReference> blocks;
    for (const cad::Entity& e : b.On("INSERT", "AREA-BLOCK")) blocks.emplace_back(e);
    ASSERT_EQ(blocks.size(), 2u);
    const cad::BlockReference& added = blocks[1];
    EXPECT_EQ(AttributeText(added, "Zone"), "*2");
    EXPECT_EQ(AttributeText(added, "Area1"), "2346");
    EXPECT_EQ(AttributeText(added, "Area2"), "2346");
    EXPECT_EQ(AttributeText(added, "cval1S"), "0.6");
    EXPECT_EQ(AttributeText(added, "Den2S"), "150");
    EXPECT_DOUBLE_EQ(LineItem(first, 5), 0.3);
    EXPECT_DOUBLE_EQ(LineItem(second, 5), 0.6);
    EXPECT_DOUBLE_EQ(LineItem(second, 4), 2346.0 / 10000);
    EXPECT_DOUBLE_EQ(DensityItem(second, 2), 150);
    EXPECT_EQ(b.Markers(), (std::map<int, int>{{22, 1}}));
    ASSERT_EQ(b.On("LINE", "Area-pline").size(), 1u);   // the leader
    EXPECT_EQ(cad::Line(b.On("LINE", "Area-pline")[0]).StartPoint(), (cad::Point3{100, 40, 0}));

    // Next run: the block is read like the engineer's; the leader of the
    // first run is gone and no new one is drawn.
    b.Line({0, 100, 0}, {10, 100, 0}, "Area-pline");   // the engineer's own line on the layer
    ASSERT_EQ(AssignAreasFromPolylines(ctx), CommandOutcome::Done);
    EXPECT_EQ(b.On("LINE", "Area-pline").size(), 1u);
    EXPECT_EQ(b.On("INSERT", "AREA-BLOCK").size(), 2u);
    EXPECT_DOUBLE_EQ(LineItem(second, 5), 0.6);
    EXPECT_TRUE(b.Markers().empty());
}

TEST(SetArea, EachBlockKeepsItsOwnCoefficientAndDensity) {
    Bench b;
    b.Outline({{0, 0}, {100, 0}, {100, 10}, {0, 10}}, "Area-pline");
    cad::BlockReference b1 =
        AreaBlock(b, {20, 5, 0}, {{"Area1", "300"}, {"Area2", "300"}, {"cval1S", "0.4"}, {"Den2S", "100"}});
    cad::BlockReference b2 =
        AreaBlock(b, {60, 5, 0}, {{"Area1", "100"}, {"Area2", "700"}, {"cval1S", "0.8"}, {"Den2S", "200"}});
    cad::Line l = b.NetworkLine({5, 2, 0}, {15, 2, 0}, 1);
    AttributeContext ctx = b.Context();
    ASSERT_EQ(AssignAreasFromPolylines(ctx), CommandOutcome::Done);
    EXPECT_EQ(AttributeText(b1, "Den2S"), "100");
    EXPECT_EQ(AttributeText(b2, "Den2S"), "200");
    EXPECT_EQ(AttributeText(b2, "cval1S"), "0.8");
    // (0.4 x 300 + 0.8 x 100) / 400 = 0.5; (100 x 300 + 200 x 700) / 1000 = 170.
    EXPECT_EQ(AttributeText(b1, "Cval1"), "0.5");
    EXPECT_EQ(AttributeText(b2, "Den2"), "170");
    EXPECT_DOUBLE_EQ(LineItem(l, 5), 0.5);
    EXPECT_DOUBLE_EQ(LineItem(l, 4), 400.0 / 10000);
}

TEST(SetArea, ZeroLengthsAndMissingDataAreMarkedNotDividedBy) {
    Bench b;
    b.Outline({{0, 0}, {100, 0}, {100, 10}, {0, 10}}, "Area-pline");
    AreaBlock(b, {50, 5, 0}, {{"Area1", ""}, {"Area2", "1000"}, {"cval1S", "0.5"}, {"Den2S", "0"}});
    cad::Line tiny = b.NetworkLine({5, 5, 0}, {5.4, 5, 0}, 1);          // rounds to length 0
    cad::Line noData = b.Line({20, 5, 0}, {30, 5, 0});                   // no design data
    noData.SetXData({1001, 1070}, {cad::XValue("DOR"), cad::XValue(std::int16_t(2))});
    cad::Line noLink = b.Line({60, 5, 0}, {70, 5, 0});                   // never matched
    noLink.SetXData(model::DefaultLineXData(3));
    cad::Line onEdge = b.NetworkLine({80, -5, 0}, {80, 5, 0}, 4);       // its midpoint on the outline
    AttributeContext ctx = b.Context();
    ASSERT_EQ(AssignAreasFromPolylines(ctx), CommandOutcome::Done);
    // 25 for the total Area1 of 0; 50 at the line without data and at the
    // line without link data (no label); 21 where the outline cuts a label;
    // the label sum is 10, no 25 for it.
    EXPECT_EQ(b.Markers(), (std::map<int, int>{{21, 1}, {25, 1}, {50, 2}}));
    // The cut label is named by its zone, its line and the point where its
    // marker ends.
    const auto& log = b.reporter.logLines;
    const auto cut = std::find_if(log.begin(), log.end(),
                                  [](const std::string& l) { return l.rfind("Intersect Polyline(Error #21)", 0) == 0; });
    ASSERT_NE(cut, log.end());
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(cut->c_str(), "Intersect Polyline(Error #21): zone 1 crosses line 4 (* 4-0) at (%lf, %lf)", &x,
                          &y),
              2)
        << *cut;
    int markers = 0;
    for (const cad::Entity& m : b.On("LINE", "ERROR")) {
        const cad::Line marker(m);
        if (marker.Color() != 21) continue;
        ++markers;
        EXPECT_NEAR(marker.EndPoint().x, x, 0.005);
        EXPECT_NEAR(marker.EndPoint().y, y, 0.005);
    }
    EXPECT_EQ(markers, 1);
    EXPECT_EQ(LineItem(tiny, 4), 0);
    EXPECT_EQ(LineItem(noLink, 4), 0);
    EXPECT_EQ(LineItem(onEdge, 5), 0);
    EXPECT_EQ(b.On("TEXT", "SEWER").size(), 3u);
}

// Each fault names its zone and the point its marker ends at, so the
// engineer finds the outline meant among many.
TEST(SetArea, FaultsNameTheirZoneAndPoint) {
    Bench b;
    b.Outline({{0, 0}, {50, 0}, {50, 20}, {0, 20}}, "Area-pline");
    AreaBlock(b, {45, 15, 0}, {{"Area1", "500"}, {"Area2", "400"}, {"cval1S", "0.5"}, {"Den2S", "0"}});
    b.Outline({{100, 0}, {158.64, 0}, {158.64, 40}, {100, 40}}, "Area-pline");
    b.Text("C= 0.6", {130, 30, 0}, "DENSITY");
    // Its closing side, from (0, 80) down to (0, 60), runs through this
    // line's midpoint: a closed outline's every side is checked.
    b.Outline({{0, 60}, {50, 60}, {50, 80}, {0, 80}}, "Area-pline");
    AreaBlock(b, {45, 75, 0}, {{"Area1", "1000"}, {"Area2", "1000"}, {"cval1S", "0.5"}, {"Den2S", "10"}});
    b.NetworkLine({-5, 70, 0}, {5, 70, 0}, 1);
    AttributeContext ctx = b.Context();
    ASSERT_EQ(AssignAreasFromPolylines(ctx), CommandOutcome::Done);
    const std::vector<std::string>& log = b.reporter.logLines;
    auto said = [&](const std::string& line) { return std::count(log.begin(), log.end(), line); };
    EXPECT_EQ(said("Total Area2>Polyline.area   (#24): zone 1 at (45.00, 15.00), its blocks' Area2 400 against the "
                   "outline's area 1000"),
              1);
    EXPECT_EQ(said("ZONE *1Density=0   (#23): zone 1 at (45.00, 15.00)"), 1);
    const auto added = std::find_if(log.begin(), log.end(), [](const std::string& l) {
        return l.rfind("New Area-block inserted #22: zone 2 at (", 0) == 0;
    });
    ASSERT_NE(added, log.end());
    EXPECT_NE(added->find(") with the outline's area 2346, C 0.6 and density 0: put in the zone's values and run Set "
                          "Area again"),
              std::string::npos)
        << *added;
    EXPECT_EQ(said("ZONE *2Density=0   (#23): zone 2 at " +
                   model::PlanPointText(cad::BlockReference(b.On("INSERT", "AREA-BLOCK").at(2)).InsertionPoint())),
              1);
    EXPECT_EQ(b.Markers(), (std::map<int, int>{{21, 1}, {22, 1}, {24, 1}}));
}

// The fresh start of the catchment values is made at the end, for the lines
// no zone reached: the drawing must be the one a fresh start made first
// leaves, on lines inside and outside, with and without their groups, on a
// first run and a second.
TEST(SetArea, FreshStartAtTheEndLeavesWhatOneFirstWould) {
    auto drawing = [](Bench& b) {
        b.Outline({{0, 0}, {50, 0}, {50, 20}, {0, 20}}, "Area-pline");
        AreaBlock(b, {45, 15, 0}, {{"Area1", "500"}, {"Area2", "400"}, {"cval1S", "0.5"}, {"Den2S", "100"}});
        cad::Line inside = b.NetworkLine({5, 10, 0}, {35, 10, 0}, 1);
        cad::Line outside = b.NetworkLine({100, 10, 0}, {110, 10, 0}, 2);
        cad::Line withDensity = b.NetworkLine({100, 30, 0}, {110, 30, 0}, 3);
        cad::Line noData = b.Line({20, 5, 0}, {30, 5, 0});   // link data only, inside
        noData.SetXData({1001, 1070}, {cad::XValue("DOR"), cad::XValue(std::int16_t(4))});
        cad::Line shortData = b.NetworkLine({100, 50, 0}, {110, 50, 0}, 5);
        shortData.SetXData({1001, 1040}, {cad::XValue("talvo"), cad::XValue(3.5)});   // a group of two items
        // Values of a last run, which only a fresh start takes away.
        for (cad::Line* l : {&inside, &outside, &withDensity}) {
            cad::XDataList g = l->GetXData("talvo");
            g.values[4] = cad::XValue(9.25);
            g.values[5] = cad::XValue(0.75);
            g.values[6] = cad::XValue(1.5);
            l->SetXData(g);
        }
        for (cad::Line* l : {&withDensity, &noData})
            l->SetXData({1001, 1040, 1040}, {cad::XValue(kAreaDensityApp), cad::XValue(2.5), cad::XValue(120.0)});
    };
    Bench late, first;
    drawing(late);
    drawing(first);
    AttributeContext lateCtx = late.Context(), firstCtx = first.Context();
    for (int run = 1; run <= 2; ++run) {
        ASSERT_EQ(AssignAreasFromPolylines(lateCtx), CommandOutcome::Done);
        ResetCatchmentItems(model::NetworkLines(firstCtx), {});
        ASSERT_EQ(AssignAreasFromPolylines(firstCtx), CommandOutcome::Done);
        const auto& a = late.doc->drawing().entities;
        const auto& b = first.doc->drawing().entities;
        ASSERT_EQ(a.size(), b.size()) << run;
        for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(TagsOf(*a[i]), TagsOf(*b[i])) << run << " #" << i;
    }
    // The fresh start did reach the lines outside.
    int reached = 0;
    for (const cad::Entity& e : late.On("LINE", "SEWER")) {
        if (e.GetXData("talvo").Size() <= 6 || cad::Line(e).StartPoint().x < 100) continue;
        EXPECT_EQ(LineItem(e, 4), 0);
        EXPECT_EQ(LineItem(e, 5), 0);
        EXPECT_EQ(LineItem(e, 6), 1.5);
        ++reached;
    }
    EXPECT_EQ(reached, 2);
}

}  // namespace
}  // namespace talvo::attributes

namespace talvo::attributes {
namespace {

// A drawing without catchments: both commands say that no line got an
// area, so that a design at no flow is not the first sign of it.
TEST(NoCatchments, SetAreaAndRegionSaySoWhenNoLineGotAnArea) {
    for (const bool region : {false, true}) {
        SCOPED_TRACE(region ? "Region" : "Set Area");
        testing::Bench b;
        b.NetworkLine({5, 10, 0}, {35, 10, 0}, 1);
        b.NetworkLine({35, 10, 0}, {45, 10, 0}, 2);
        AttributeContext ctx = b.Context();
        const CommandOutcome r = region ? AssignAreasFromRegions(ctx) : AssignAreasFromPolylines(ctx);
        EXPECT_EQ(r, CommandOutcome::Done);
        const std::string none = region ? "Region: no line got an area (no closed catchment holds a pipe label)"
                                        : "Set Area: no line got an area (0 outlines on \"Area-pline\")";
        EXPECT_EQ(b.prompter.MessageTexts(), std::vector<std::string>{none});
        const auto& log = b.reporter.logLines;
        EXPECT_NE(std::find(log.begin(), log.end(), none), log.end());
    }
}

}  // namespace
}  // namespace talvo::attributes

namespace talvo::attributes {
namespace {

// What Region drew in a drawing processed by another build carries no
// mark: it is still known by its layer and form, cleared by Region and not
// taken for a catchment by Set Area. The engineer's own outlines stay.
TEST(RegionWork, KnownWithoutItsMarkAndTheEngineersOutlinesStay) {
    auto oldRegionDrawing = [](testing::Bench& b) {
        const std::vector<cad::Point3> ring = {{0, 0, 0}, {50, 0, 0}, {50, 20, 0}, {0, 20, 0}, {0, 0, 0}};
        cad::Polyline outline = b.doc->ModelSpace().AddPolyline(ring);
        for (std::size_t s = 0; s + 1 < ring.size(); ++s) outline.SetWidth(s, 0.3, 0.3);
        outline.SetLayer("AREA-Pline");
        b.Line({0, 0, 0}, {5, 5, 0}, "DEN-TXT");
        b.Text("A= .1", {5, 5, 0}, "DEN-TXT");
        b.NetworkLine({5, 10, 0}, {35, 10, 0}, 1);
        return outline;
    };
    {
        testing::Bench b;
        oldRegionDrawing(b);
        const cad::Entity own = b.Outline({{100, 0}, {150, 0}, {150, 20}, {100, 20}}, "Area-pline");
        AttributeContext ctx = b.Context();
        ASSERT_EQ(AssignAreasFromRegions(ctx), CommandOutcome::Done);
        EXPECT_TRUE(b.On("POLYLINE", "AREA-PLine").empty());
        EXPECT_TRUE(b.On("LINE", "DEN-TXT").empty());
        EXPECT_TRUE(b.On("TEXT", "DEN-TXT").empty());
        EXPECT_FALSE(own.Erased()) << "the engineer's outline for Set Area";
    }
    {
        testing::Bench b;
        oldRegionDrawing(b);
        AttributeContext ctx = b.Context();
        ASSERT_EQ(AssignAreasFromPolylines(ctx), CommandOutcome::Done);
        EXPECT_EQ(b.prompter.MessageTexts(),
                  std::vector<std::string>{"Set Area: no line got an area (0 outlines on \"Area-pline\")"});
    }
}

}  // namespace
}  // namespace talvo::attributes
