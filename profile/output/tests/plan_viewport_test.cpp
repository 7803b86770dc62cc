// The plan strip of a band: groups, viewports, labels, arrows and the band
// values it leaves.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "cad/entities/block_reference.h"
#include "cad/entities/viewport.h"
#include "cad/record_fields.h"
#include "profile/output/format_blocks.h"
#include "profile/output/output_marks.h"
#include "profile/output/plan_viewport.h"
#include "profile/output/tests/output_fixture.h"

namespace talvo::profile::output {
namespace {

using testing::OutputBench;

TEST(CalcAng, Quadrants) {
    struct Case { double dx, dy, deg; };
    for (const Case& c : {Case{1, 1, 45 * 3.14159265 / 3.14}, Case{0, 1, 90}, Case{-1, 1, 90 + 45 * 3.14159265 / 3.14},
                          Case{1, -1, -45 * 3.14159265 / 3.14}, Case{-1, -1, 180 + 45 * 3.14159265 / 3.14},
                          Case{0, -1, 180}, Case{0, 0, 180}, Case{1, 0, 0}, Case{-1, 0, 180}})
        EXPECT_NEAR(CalcAng(10, 10, 10 + c.dx, 10 + c.dy), c.deg, 1e-6) << c.dx << "," << c.dy;
}

// Two paths in one band: lines 1 and 2 (path 1, ending at 2), line 3 (path 2).
struct StripBench : OutputBench {
    StripBench(bool zigzag = false) {
        if (zigzag) {
            AddLine(0, 0, 50, 200, "A1", "A2");
            AddLine(50, 200, 100, 0, "A2", "A3");
            AddLine(100, 0, 150, 0, "A3", "A4");
            data.PathTable.assign(2, {});
            data.PathTable[1].End = 3;
            for (int l = 1; l <= 3; ++l) data.LineLinks[l].Path = 1;
        } else {
            AddLine(1000, 1000, 1090, 1000, "A1", "A2");
            AddLine(1090, 1000, 1090, 1090, "A2", "A3");
            AddLine(1200, 900, 1290, 900, "B1", "B2");
            data.PathTable.assign(3, {});
            data.PathTable[1].End = 2;
            data.PathTable[2].End = 3;
            data.LineLinks[1].Path = data.LineLinks[2].Path = 1;
            data.LineLinks[3].Path = 2;
        }
        // Positions: 3 holds line 1, 2 line 2, 1 line 3.
        data.LineLinks[3].PosLine = 1;
        data.LineLinks[2].PosLine = 2;
        data.LineLinks[1].PosLine = 3;
        band.planDraw = true;
        band.plotMode = 4;
        band.insert = {100, 200, 0};
        band.bandY = 30;
    }
    PlanStripResult Run(PlanStripMemo* memo = nullptr) {
        PlanStripServices s{doc, reporter, prompter, esc, [this] { CfgPlot(*doc, data, 0, 0, prompter); }, memo, {}};
        return ScrPlan(data, band, 3, 1, s);
    }
    std::vector<cad::Entity> Paper(std::string_view type) {
        std::vector<cad::Entity> out;
        for (const cad::Entity& e : doc->PaperSpace().Entities())
            if (e.Type() == type) out.push_back(e);
        return out;
    }
    PlanBand band;
};

TEST(ScrPlan, OneViewportPerGroupWithLabelAndArrow) {
    StripBench b;
    b.band.selectionStart = 2;
    b.band.selectedPosition = 2;
    const PlanStripResult r = b.Run();
    ASSERT_FALSE(r.failed) << b.prompter.MessageTexts().front();
    EXPECT_EQ(r.viewports, 2);
    const auto vps = b.Paper("VIEWPORT");
    ASSERT_EQ(vps.size(), 2u);
    const cad::Viewport first(vps[0]), second(vps[1]);
    // Group 1 spans 8.4 .. 26.4 along the band, group 2 (after a gap of 5) 31.4 .. 40.4.
    EXPECT_NEAR(first.Width(), 20, 1e-9);
    EXPECT_NEAR(first.Center().x, 100 + (8.4 - 2.5 + 26.4) / 2, 1e-9);
    EXPECT_NEAR(first.Center().y, 200 + 8 + 30 + 3, 1e-9);
    EXPECT_NEAR(first.Height(), 16, 1e-9);
    EXPECT_NEAR(second.Width(), 11, 1e-9);
    EXPECT_NEAR(first.CustomScale(), 0.1, 1e-12);
    // Group 1 heads from (1000, 1000) to (1090, 1090): turned by -45 degrees.
    EXPECT_NEAR(cad::FieldReal(*first.record(), 51, 0), -45 * 3.14159265 / 3.14, 1e-6);
    EXPECT_NEAR(cad::FieldReal(*first.record(), 17, 0), 1045, 1e-9);
    for (const cad::Entity& e : b.doc->PaperSpace().Entities()) EXPECT_TRUE(IsMadeAs(e, kMarkPlan)) << e.Type();
    const auto labels = b.Paper("TEXT");
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(cad::Text(labels[0]).TextString(), "LAT-A2" + std::string(24, ' '));
    // The second label is built whole, the first through the setters: alike.
    for (const cad::Entity& e : labels) {
        const cad::Text t(e);
        EXPECT_EQ(t.Layer(), "Pview");
        EXPECT_EQ(t.Color(), 3);
        EXPECT_DOUBLE_EQ(t.Height(), 0.6);
        EXPECT_EQ(t.StyleName(), cad::Text(labels[0]).StyleName());
        EXPECT_EQ(t.Rotation(), 0);
    }
    const auto arrows = b.Paper("INSERT");
    ASSERT_EQ(arrows.size(), 2u);
    for (const cad::Entity& e : arrows) {   // the second built whole, as the first
        EXPECT_EQ(cad::BlockReference(e).Name(), "North");
        EXPECT_EQ(e.Color(), 3);
        EXPECT_EQ(e.Layer(), "Pview");
    }
    EXPECT_EQ(b.doc->ActiveSpace(), cad::ActiveSpaceKind::PaperSpace);
    // The band values the plotter goes on with.
    EXPECT_NEAR(b.band.x, 8.4 + 27, 1e-5);
    EXPECT_DOUBLE_EQ(b.band.startX, 8.4);
    EXPECT_EQ(b.band.selectionBandY, 30);

    b.doc->SetActiveSpace(cad::ActiveSpaceKind::PaperSpace);
    const auto file = testing::TempDir("strip") / "strip.dxf";
    b.doc->SaveAs(file);
    std::string report;
    EXPECT_EQ(testing::CheckDxf(file, report, "--expect-type VIEWPORT=2"), 0) << report;
}

// The strips of one command share the mark, the layer and the batch: from
// the second strip on even the first label and arrow are built whole. The
// drawing must come out as when every strip made its own.
TEST(ScrPlan, StripsSharingTheirMemoDrawAsStripsOnTheirOwn) {
    std::string saved[2];
    for (int shared = 0; shared < 2; ++shared) {
        StripBench b;
        PlanStripMemo memo;
        for (int strip = 0; strip < 3; ++strip) {
            b.band.insert = {100, 200 + 90.0 * strip, 0};
            const PlanStripResult r = b.Run(shared ? &memo : nullptr);
            ASSERT_FALSE(r.failed);
            EXPECT_EQ(r.viewports, 2);
        }
        for (const cad::Entity& e : b.doc->PaperSpace().Entities()) EXPECT_TRUE(IsMadeAs(e, kMarkPlan)) << e.Type();
        const auto file = testing::TempDir("strip-memo") / (std::to_string(shared) + ".dxf");
        b.doc->SaveAs(file);
        saved[shared] = testing::ReadFile(file);
    }
    EXPECT_GT(saved[0].size(), 1000u);
    EXPECT_TRUE(saved[0] == saved[1]);
}

TEST(ScrPlan, AWideGroupIsSplitAndTheNextBeginsTwoOn) {
    StripBench b(true);
    ASSERT_EQ(b.Run().viewports, 2);
    const auto vps = b.Paper("VIEWPORT");
    // Lines 1 and 2 (20.6 units each) end by the fit rule; line 3 starts 2 units
    // on, so the two viewports abut.
    EXPECT_NEAR(cad::Viewport(vps[0]).Width(), 2 + 20.6 + 20.6, 1e-5);
    EXPECT_NEAR(cad::Viewport(vps[1]).Center().x - cad::Viewport(vps[0]).Center().x,
                (cad::Viewport(vps[0]).Width() + cad::Viewport(vps[1]).Width()) / 2, 1e-6);
}

// A group fits while its plan, turned from its first point towards the end
// of its last line, is no wider than the strip (175 units here): a long
// straight diagonal fits though its box does not; a diamond whose box is
// narrower than the strip either way does not once it turns diagonally, and
// the line that widens it ends the group.
TEST(ScrPlan, AGroupFitsByItsWidthAcrossWhereItHeads) {
    struct Case {
        const char* what;
        std::vector<std::array<double, 4>> lines;   // one path, in position order
        int viewports;
    };
    const Case cases[] = {
        {"diagonal", {{0, 0, 100, 100}, {100, 100, 200, 200}, {200, 200, 300, 300}, {300, 300, 400, 400}}, 1},
        {"diamond", {{0, 0, -80, 80}, {-80, 80, 80, -80}, {80, -80, 10, 10}, {10, 10, 20, 20}}, 2},
        {"short", {{0, 0, 60, 0}, {60, 0, 60, 60}, {60, 60, 0, 60}, {0, 60, 0, 10}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutputBench b;
        const std::int32_t n = static_cast<std::int32_t>(c.lines.size());
        for (const auto& l : c.lines) b.AddLine(l[0], l[1], l[2], l[3]);
        b.data.PathTable.assign(2, {});
        b.data.PathTable[1].End = n;
        for (std::int32_t l = 1; l <= n; ++l) {
            b.data.LineLinks[static_cast<std::size_t>(l)].Path = 1;
            b.data.LineLinks[static_cast<std::size_t>(n + 1 - l)].PosLine = l;
        }
        PlanBand band;
        band.planDraw = true;
        band.plotMode = 4;
        PlanStripServices s{b.doc, b.reporter, b.prompter, b.esc, [&] { CfgPlot(*b.doc, b.data, 0, 0, b.prompter); }, nullptr, {}};
        const PlanStripResult r = ScrPlan(b.data, band, n, 1, s);
        ASSERT_FALSE(r.failed);
        EXPECT_EQ(r.viewports, c.viewports);
    }
}

TEST(ScrPlan, OtherModesAndNoPlanDraw) {
    StripBench screen;
    screen.band.plotMode = 1;
    EXPECT_EQ(screen.Run().viewports, 0);
    EXPECT_EQ(screen.doc->PaperSpace().Count(), 0u);
    EXPECT_NEAR(screen.band.x, 35.4, 1e-5);   // the band values still follow

    StripBench off;
    off.band.planDraw = false;
    off.band.x = 77;
    EXPECT_EQ(off.Run().viewports, 0);
    EXPECT_EQ(off.band.x, 77);

    StripBench esc;
    esc.esc = cad::ScriptedEscPoll(1);
    EXPECT_TRUE(esc.Run().cancelled);
    EXPECT_EQ(esc.reporter.status, "Ready");
    EXPECT_TRUE(esc.reporter.logLines.empty()) << "the plot that called it says the stop";
    EXPECT_EQ(esc.doc->PaperSpace().Count(), 0u);
}

TEST(ScrPlan, PositionsThatNameNoLineAreSkipped) {
    StripBench b;
    b.data.LineLinks[2].PosLine = 99;
    EXPECT_FALSE(b.Run().failed);
    PlanStripServices s{b.doc, b.reporter, b.prompter, b.esc, {}, nullptr, {}};
    EXPECT_EQ(ScrPlan(b.data, b.band, 40, 30, s).viewports, 0);
}

}  // namespace
}  // namespace talvo::profile::output
