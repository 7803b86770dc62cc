// Catchments as engineers draw them, through the panel's buttons on a new
// drawing: an outline with an arc side counts its arc for its area, for
// what it holds and for what it crosses; a small outline takes its block
// and a repeated Set Area adds none; a Region boundary left open is named
// or closed, never merged into its neighbour without a word.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/panel/commands.h"
#include "app/panel/session.h"
#include "attributes/catchment_blocks.h"
#include "cad/cad.h"
#include "cad/entities/lwpolyline.h"
#include "test_support/attribute_fixture.h"
#include "test_support/scratch_dir.h"

namespace talvo::app {
namespace {

namespace at = attributes::testing;

// Three lines of 30, 50 and 50 m along y = 20 from x = -15 to the outlet
// at x = 115, captured by Edit and Match in a drawing that Start made, or
// in the drawing of `entities` (the ENTITIES section of a DXF file) that
// Start prepared.
struct ThreeLineTown {
    explicit ThreeLineTown(const std::string& name, const std::string& entities = "")
        : folder(::talvo::scratch::Dir(name)), s(host, reporter, prompter, esc) {
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        s.programFolder = folder.string();
        BindCommands(s);
        if (!entities.empty()) {
            const std::filesystem::path file = folder / "drawn.dxf";
            std::ofstream(file) << "0\nSECTION\n2\nENTITIES\n" << entities << "0\nENDSEC\n0\nEOF\n";
            host.Open(file);
        }
        s.Click(Control::Start);
        drawing.emplace(*s.doc);
        for (auto [x0, x1] : {std::pair{-15.0, 15.0}, {15.0, 65.0}, {65.0, 115.0}})
            drawing->Line({x0, 20, 0}, {x1, 20, 0}, s.SewerLayer());
        drawing->Outlet({115, 20, 0});
        s.Click(Control::Edit);
        s.Click(Control::Match);
    }

    // A closed LWPOLYLINE on the layer; `bulges` by the vertex that starts
    // the side.
    cad::LWPolyline Outline(const std::vector<std::pair<double, double>>& pts, const std::map<std::size_t, double>& bulges,
                            const std::string& layer = "Area-pline") {
        s.doc->Layers().Add(layer);
        cad::LWPolyline p(drawing->Outline(pts, layer));
        for (auto [i, b] : bulges) p.SetBulge(i, b);
        return p;
    }
    cad::BlockReference AreaBlock(cad::Point3 p, const std::string& area, const std::string& c) {
        cad::BlockReference b = attributes::InsertCatchmentBlock(*s.doc, attributes::kAreaBlock, p, 1);
        for (auto [tag, v] : {std::pair<std::string, std::string>{"Area1", area}, {"Area2", area}, {"cval1S", c},
                              {"Den2S", "100"}})
            attributes::SetAttribute(b, tag, v);
        return b;
    }
    std::vector<cad::BlockReference> AreaBlocks() {
        std::vector<cad::BlockReference> out;
        for (const cad::Entity& e : s.doc->ModelSpace().Entities())
            if (e.Type() == "INSERT" && common::SameName(cad::BlockReference(e).Name(), attributes::kAreaBlock))
                out.emplace_back(e);
        return out;
    }

    // Get Data, then each loaded line's own area (ha) and C by the x of its
    // upstream end.
    struct Loaded {
        float area = 0, c = 0;
    };
    std::map<int, Loaded> Load() {
        s.Click(Control::GetData);
        std::map<int, Loaded> out;
        for (std::int32_t i = 1; i <= s.data.LineCount; ++i) {
            const model::SewerLine& l = s.data.SewerLines[static_cast<std::size_t>(i)];
            out[static_cast<int>(std::min(l.X1, l.X2))] = {l.AreaSub, l.C};
        }
        return out;
    }
    std::vector<std::string> Said(const std::string& part) const {
        std::vector<std::string> out;
        for (const std::string& l : reporter.logLines)
            if (l.find(part) != std::string::npos) out.push_back(l);
        return out;
    }

    std::filesystem::path folder;
    cad::CadApp host;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::ScriptedEscPoll esc;
    Session s;
    std::optional<at::Bench> drawing;
};

// The rectangle 0..150 x 0..40 round the lines, its left side a half
// circle out to x = -20: 6000 m² over the chord, 6000 + 200 pi = 6628 m²
// as drawn. The first line's midpoint (0, 20) lies on the chord, 20 m
// inside the arc.
constexpr double kArcArea = 6000 + 200 * 3.14159265358979;
cad::LWPolyline ArcOutline(ThreeLineTown& t) {
    return t.Outline({{0, 40}, {0, 0}, {150, 0}, {150, 40}}, {{0, 1.0}});
}

TEST(CatchmentsAsDrawn, AnArcSideCountsForTheNewBlocksAreaAndTheLinesShares) {
    ThreeLineTown t("catchments-arc-no-block");
    ArcOutline(t);
    t.s.Click(Control::SetArea);
    const std::vector<cad::BlockReference> blocks = t.AreaBlocks();
    ASSERT_EQ(blocks.size(), 1u) << t.reporter.log;
    EXPECT_EQ(at::AttributeText(blocks[0], "Area1"), "6628");
    EXPECT_EQ(at::AttributeText(blocks[0], "Area2"), "6628");
    // The new block is named with its zone and point; nothing is crossed.
    const std::vector<std::string> added = t.Said("New Area-block inserted #22");
    ASSERT_EQ(added.size(), 1u) << t.reporter.log;
    EXPECT_NE(added[0].find("zone 1 at ("), std::string::npos) << added[0];
    EXPECT_NE(added[0].find("area 6628"), std::string::npos) << added[0];
    EXPECT_TRUE(t.Said("(Error #21)").empty()) << t.reporter.log;

    const auto lines = t.Load();
    ASSERT_EQ(lines.size(), 3u) << t.reporter.log;
    double total = 0;
    for (const auto& [x, l] : lines) total += l.area;
    EXPECT_NEAR(total, kArcArea / 10000, 0.01 * kArcArea / 10000);
    EXPECT_NEAR(lines.at(-15).area, 30 * kArcArea / 130 / 10000, 0.001);
}

TEST(CatchmentsAsDrawn, TheEngineersBlockInTheArcIsTakenWithItsAreaAndC) {
    ThreeLineTown t("catchments-arc-block");
    ArcOutline(t);
    t.AreaBlock({-12, 24, 0}, "6628", "0.35");   // in the half circle, off the chord polygon
    t.s.Click(Control::SetArea);
    EXPECT_EQ(t.AreaBlocks().size(), 1u) << t.reporter.log;
    for (const char* fault : {"#21", "#22", "#24"}) EXPECT_TRUE(t.Said(fault).empty()) << fault << "\n" << t.reporter.log;
    const auto lines = t.Load();
    ASSERT_EQ(lines.size(), 3u) << t.reporter.log;
    double total = 0;
    for (const auto& [x, l] : lines) {
        total += l.area;
        EXPECT_FLOAT_EQ(l.c, 0.35f) << "line from x = " << x;
    }
    EXPECT_NEAR(total, 0.6628, 0.0001);
}

// An outline cut through a line's midpoint on its arc side is marked there.
TEST(CatchmentsAsDrawn, AnArcThroughALinesMidpointIsACrossing) {
    ThreeLineTown t("catchments-arc-crossing");
    // A quarter-turn arc from (0, 40) to (0, 0) through (-20, 20), moved
    // right by 20 so it runs through the first line's midpoint at (0, 20).
    t.Outline({{20, 40}, {20, 0}, {150, 0}, {150, 40}}, {{0, 1.0}});
    t.s.Click(Control::SetArea);
    const std::vector<std::string> crossed = t.Said("Intersect Polyline(Error #21)");
    ASSERT_EQ(crossed.size(), 1u) << t.reporter.log;
    EXPECT_NE(crossed[0].find("at (0.00, 20.00)"), std::string::npos) << crossed[0];
}

TEST(CatchmentsAsDrawn, ASmallOutlineTakesItsBlockAndARepeatedSetAreaAddsNone) {
    ThreeLineTown t("catchments-small");
    // 2 m² with the engineer's block, whose circle and texts reach over the
    // edge; 2 m² without one, too narrow for the corner rule's point.
    t.Outline({{200, 0}, {202, 0}, {202, 1}, {200, 1}}, {});
    t.AreaBlock({201, 0.5, 0}, "2", "0.5");
    t.Outline({{300, 0}, {301.41, 0}, {301.41, 1.42}, {300, 1.42}}, {});
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        t.reporter.logLines.clear();
        t.s.Click(Control::SetArea);
        const std::vector<cad::BlockReference> blocks = t.AreaBlocks();
        ASSERT_EQ(blocks.size(), 2u) << t.reporter.log;
        EXPECT_EQ(at::AttributeText(blocks[0], "Cval1"), "0.5");
        // The block Set Area put into the narrow outline stands inside it.
        const cad::Point3 added = blocks[1].InsertionPoint();
        EXPECT_TRUE(added.x > 300 && added.x < 301.41 && added.y > 0 && added.y < 1.42)
            << added.x << ", " << added.y;
        EXPECT_EQ(t.Said("#22").size(), run == 1 ? 1u : 0u) << t.reporter.log;
    }
}

// Region: an outer rectangle (C 0.20) and an inner one (C 0.80) round the
// last line, on "AREA-DENSITY"; the inner one's left side from (60, 30)
// down to (60, 10 + gap), or none (an ARC stands there).
void DrawNestedZones(ThreeLineTown& t, double innerGap, bool leftSide) {
    at::Bench& d = *t.drawing;
    const std::string layer = "AREA-DENSITY";
    auto box = [&](double x0, double y0, double x1, double y1, double gap, bool left) {
        d.Line({x0, y0, 0}, {x1, y0, 0}, layer);
        d.Line({x1, y0, 0}, {x1, y1, 0}, layer);
        d.Line({x1, y1, 0}, {x0, y1, 0}, layer);
        if (left) d.Line({x0, y1, 0}, {x0, y0 + gap, 0}, layer);
    };
    box(-30, 0, 130, 40, 0, true);
    box(60, 10, 120, 30, innerGap, leftSide);
    d.Text("C=0.20", {-20, 35, 0}, "Density");
    d.Text("C=0.80", {100, 25, 0}, "Density");
}

// The ARC from (60, 30) round to (60, 10) through (55.86, 20), on "AREA-DENSITY".
constexpr const char* kArcSide =
    "0\nARC\n8\nAREA-DENSITY\n10\n70\n20\n20\n30\n0\n40\n14.142135623730951\n50\n135\n51\n225\n";

TEST(CatchmentsAsDrawn, ARegionBoundaryLeftOpenIsNamedOrClosedNeverMergedSilently) {
    struct Case {
        const char* name;
        double gap;
        bool arc;
        bool apart;            // the inner zone stays a region of its own
        const char* named;     // what the log names, "" nothing
    };
    const Case cases[] = {
        {"closed", 0, false, true, ""},
        // Inside the joint tolerance: closed onto the corner.
        {"0.01 m open", 0.01, false, true, ""},
        {"0.5 m open", 0.5, false, false, "ends at (60.00, 10.50) and meets no other boundary line"},
        {"an ARC side", 0, true, false, "the ARC on \"AREA-DENSITY\" from (60.00, 30.00) to (60.00, 10.00)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThreeLineTown t(std::string("catchments-region-") + (c.arc ? "arc" : std::to_string(int(c.gap * 100))),
                        c.arc ? kArcSide : "");
        DrawNestedZones(t, c.gap, !c.arc);
        t.s.Click(Control::Region);
        EXPECT_EQ(t.Said(c.apart ? "\r\n2 Regions" : "\r\n1 Regions").size(), 3u) << t.reporter.log;
        if (*c.named) {
            EXPECT_EQ(t.Said(c.named).size(), 1u) << t.reporter.log;
            // The merged zone's two coefficients are named too.
            EXPECT_EQ(t.Said("holds C= texts of different values (0.2 at (-20.00, 35.00), 0.8 at (100.00, 25.00))")
                          .size(),
                      1u)
                << t.reporter.log;
        } else {
            EXPECT_TRUE(t.Said("(error #12)").empty()) << t.reporter.log;
        }
        const auto lines = t.Load();
        ASSERT_EQ(lines.size(), 3u) << t.reporter.log;
        if (c.apart) {
            EXPECT_FLOAT_EQ(lines.at(-15).c, 0.2f);
            EXPECT_FLOAT_EQ(lines.at(15).c, 0.2f);
            EXPECT_FLOAT_EQ(lines.at(65).c, 0.8f);
        }
    }
}

}  // namespace
}  // namespace talvo::app
