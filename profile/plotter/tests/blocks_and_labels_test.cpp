// Worked examples of the key plan, the sheet-index labels, the inflow
// labels' two layouts, and the format blocks of the block output with the
// texts their attributes receive.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "common/format.h"
#include "profile/plotter/sheet_plotter.h"
#include "profile/plotter/tests/plot_fixture.h"

namespace talvo::profile::plotter {
namespace {

using testing::LineDef;
using testing::Profile;
using K = RecordedCall::Kind;

LineDef Def(float len, std::string st1 = "A", std::string st2 = "B") {
    LineDef d;
    d.len = len;
    d.st1 = std::move(st1);
    d.st2 = std::move(st2);
    return d;
}

// Attributes of every inserted block named `name`, in insertion order.
std::vector<std::map<std::string, std::string>> AttributesOf(const RecordingTarget& r, std::string_view name) {
    std::vector<std::map<std::string, std::string>> out;
    std::map<std::uint64_t, std::size_t> index;
    for (const RecordedCall& c : r.calls) {
        if (c.kind == K::Block && c.text == name) {
            index[c.block] = out.size();
            out.emplace_back();
        } else if (c.kind == K::Attribute && index.count(c.block)) {
            out[index[c.block]][c.text] = c.value;
        }
    }
    return out;
}

const RecordedCall* BlockNamed(const RecordingTarget& r, std::string_view name) {
    for (const RecordedCall& c : r.calls)
        if (c.kind == K::Block && c.text == name) return &c;
    return nullptr;
}

TEST(KeyPlan, LinesReducedByTheScale) {
    Profile p;
    const auto l = p.AddPath({Def(50)});
    p.Line(l[0]).X1 = 1000, p.Line(l[0]).Y1 = 2000, p.Line(l[0]).X2 = 1500, p.Line(l[0]).Y2 = 2000;
    p.v.KeyPlanScale = 100;
    p.v.KeyPlanTracking = true;
    p.PlotLower(1, 1);
    const auto lines = p.rec.Of(K::Line);
    ASSERT_GE(lines.size(), 5u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)].colour, 5);   // frame while picking
    const RecordedCall& key = lines[4];
    EXPECT_EQ(key.colour, 4);
    EXPECT_DOUBLE_EQ(key.x1, 10);
    EXPECT_DOUBLE_EQ(key.y1, 20);
    EXPECT_DOUBLE_EQ(key.x2, 15);
    EXPECT_DOUBLE_EQ(key.y2, 20);
}

TEST(SheetIndex, LabelsBesideBandStartsAndPathHeads) {
    Profile p;
    const auto a = p.AddPath({Def(40)});
    const auto b = p.AddPath({Def(50)});
    for (std::int32_t i : {a[0], b[0]}) p.Result(i).Sheet = 3;
    p.v.FirstSheetNo = 10;
    p.v.PlotMode = kPlotBlockAttrib;
    // Drawn straight up in the plan.
    p.rec.lineEnds = [](std::uint64_t) { return std::array<PlanPoint, 2>{PlanPoint{0, 0, 0}, PlanPoint{0, 10, 0}}; };
    PlotSheet(p.ctx, 1, 2, 0, 0);
    const auto labels = p.rec.Of(K::PlanText);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, "Prf-13-(1)");
    EXPECT_EQ(labels[1].text, "Prf-13-(2)");
    EXPECT_NEAR(labels[0].x1, 6, 1e-3);   // six units right of the midpoint
    EXPECT_NEAR(labels[0].y1, 5, 1e-2);
    EXPECT_NEAR(labels[0].rotation, 90 * 3.14159 / 180, 1e-9);
    EXPECT_EQ(labels[0].layer, "sheet-index");
    EXPECT_EQ(p.rec.Of(K::PlanLine).size(), 2u);
    // The lateral name in the key plan goes to the drawing as a text.
    EXPECT_GE(p.rec.TextsEqual(std::string("LAT") + std::string(27, ' ')).size(), 2u);
}

struct InflowCase {
    double room;
    int sheetFormat;
    double leaderTop;   // relative to Y
    double blockY;      // relative to Y
};

TEST(InflowLabel, AboveOrBelowTheInvert) {
    const double H = 40;
    const std::vector<InflowCase> cases = {
        {20, 0, 15 + 1.2, 14},   // rises 15 + e
        {8, 0, 8 + 1.2, 7},      // ends at H + e
        {5.01, 1, 5.01, 4.01},
        {5, 1, 0, 0},            // below: label at H - 12.5, block at H - 8.5
    };
    for (const InflowCase& c : cases) {
        Profile p;
        const auto main = p.AddPath({Def(40, "MH1", "MH2"), Def(50, "MH2", "MH3")});
        LineDef side = Def(30, "MH12", "MH2");
        side.slope = 0.0035f;
        const auto s = p.AddPath({side}, main[1]);
        p.d.ProfileRows[model::kSheetOptionRow].Colour = static_cast<float>(c.sheetFormat);
        p.v.BandBase = H;
        p.v.PlotMode = kPlotBlockAttrib;
        RecordingTarget text;
        p.ctx.targets.byMode[kPlotLineText] = &text;
        detail::SheetPlotter plotter(p.ctx);
        p.ctx.state.BaseTextHeight = 0.3;
        const double X = 10, Y = H - c.room;
        plotter.InflowLabel(s[0], main[0], X, Y, 1.8);
        const auto lines = p.rec.Of(K::Line);
        ASSERT_EQ(lines.size(), 2u) << c.room;
        if (c.room > 5) {
            EXPECT_NEAR(lines[1].y2 - Y, c.leaderTop, 1e-9) << c.room;
        } else {
            EXPECT_NEAR(lines[1].y2, H - 12.5, 1e-9) << c.room;
        }
        const RecordedCall* block = BlockNamed(p.rec, "FROM");
        ASSERT_NE(block, nullptr);
        EXPECT_NEAR(block->x1, X + 1.8, 1e-9);
        if (c.room > 5)
            EXPECT_NEAR(block->y1 - Y, c.blockY, 1e-9) << c.room;
        else
            EXPECT_NEAR(block->y1, H - 8.5, 1e-9) << c.room;
        const auto att = AttributesOf(p.rec, "FROM").front();
        EXPECT_EQ(att.at("MH"), "From MH12    ");
        EXPECT_EQ(att.at("DIAS"), "%%C300- 3.5 o/oo");
        EXPECT_EQ(att.at("INV"), "I.E. 97.75");
        EXPECT_EQ(att.at("DWG"), "(DWG# 0)");
        // The zero text is laid into the drawing on the row colour's layer.
        const auto zero = p.rec.Of(K::PaperText);
        ASSERT_EQ(zero.size(), 1u);
        EXPECT_EQ(zero[0].layer, "3");
        EXPECT_NEAR(zero[0].height, 0.25, 1e-12);
    }
}

TEST(InflowLabel, LabelOnThePictureAndSheetReference) {
    Profile p;
    const auto main = p.AddPath({Def(40, "MH1", "MH2"), Def(50, "MH2", "MH3")});
    LineDef side = Def(30, "MH12", "MH2");
    side.slope = 0.0008f;
    const auto s = p.AddPath({side}, main[1]);
    p.d.SheetList.resize(6);
    p.d.SheetList[5].SheetNo = 6;
    p.Result(s[0]).Sheet = 5;
    p.v.FirstSheetNo = 1;
    p.v.BandBase = 40;
    detail::SheetPlotter plotter(p.ctx);
    p.ctx.state.BaseTextHeight = 0.3;
    plotter.InflowLabel(s[0], main[0], 10, 20, -0.7);
    EXPECT_FALSE(p.rec.TextsEqual("FROM MH12 300- .8").empty());
    EXPECT_FALSE(p.rec.TextsEqual("I.E.  97.75 7").empty());   // the level keeps its own blank
    // No downstream line: nothing at all.
    p.rec.calls.clear();
    plotter.InflowLabel(s[0], main[1], 10, 20, 1.8);
    EXPECT_TRUE(p.rec.calls.empty());
}

// The reference labels under the upper band name the sheet and package of
// its last line; a sheet without an upper band writes none (no "DWG#(0)"
// from position 0, no package text of a blank record).
TEST(SheetReference, LabelsOnlyForAnUpperBandTheSheetHolds) {
    struct Case {
        const char* what;
        std::int32_t gno, lno, kno, mno;
        bool labels;
    };
    const Case cases[] = {
        {"two bands", 1, 2, 3, 4, true},
        {"lower band only (mono sheet, last of an odd count)", 0, 0, 3, 4, false},
        {"upper band only", 1, 2, 0, 0, false},
    };
    for (const int mode : {kPlotPicture, kPlotDxf, kPlotLineText}) {
        for (const Case& c : cases) {
            Profile p;
            const auto upper = p.AddPath({Def(40, "MH1", "MH2"), Def(50, "MH2", "MH3")});   // positions 1, 2
            p.AddPath({Def(40, "MH7", "MH8"), Def(50, "MH8", "MH9")});                      // positions 3, 4
            p.Result(upper[0]).Sheet = 4;   // the line at position 2
            p.Line(upper[0]).Package = 7;
            p.v.FirstSheetNo = 1;
            p.v.SheetRefLabels = 1;
            p.v.PlotMode = mode;
            PlotSheet(p.ctx, c.gno, c.lno, c.kno, c.mno);
            std::vector<std::string> labels;
            for (const RecordedCall& call : p.rec.calls)
                if (call.kind == K::Text && call.x1 == 5 && (call.y1 == -3 || call.y1 == -6)) labels.push_back(call.text);
            if (c.labels)
                EXPECT_EQ(labels, (std::vector<std::string>{"DWG#(5)", " 7"})) << c.what << ", mode " << mode;
            else
                EXPECT_TRUE(labels.empty()) << c.what << ", mode " << mode << ": " << labels.front();
            for (const RecordedCall& call : p.rec.calls)
                EXPECT_NE(call.text, "DWG#(0)") << c.what << ", mode " << mode;
        }
    }
}

TEST(FormatBlocks, PipeSectionBlockTexts) {
    struct Case {
        float len, drop;
        bool block;
        bool dropText;
    };
    for (const Case& c : std::vector<Case>{{10, 0.1f, false, false}, {10.01f, 0.099f, true, false}, {40, 0.1f, true, true}}) {
        Profile p;
        LineDef l = Def(c.len);
        l.dia = 300;
        const auto line = p.AddPath({l});
        p.Line(line[0]).WaterDepth = 0.171f;
        p.Line(line[0]).Drop = c.drop;
        p.Result(line[0]).Qd = 12.34f;
        p.Result(line[0]).Vd = 0.86f;
        p.v.PlotMode = kPlotBlockAttrib;
        p.PlotLower(1, 1);
        const auto blocks = AttributesOf(p.rec, "DIABLOCK");
        ASSERT_EQ(blocks.size(), c.block ? 1u : 0u) << c.len;
        if (!c.block) continue;
        const auto& a = blocks[0];
        EXPECT_EQ(a.at("DIA"), "D=300");
        EXPECT_EQ(a.at("H/D"), "H/D=.57");
        EXPECT_EQ(a.at("H"), "H=.17");
        EXPECT_EQ(a.at("Q"), "Q=12.3");
        EXPECT_EQ(a.at("V"), "v=.9");
        EXPECT_EQ(a.count("DROP"), c.dropText ? 1u : 0u);
        if (c.dropText) {
            EXPECT_EQ(a.at("DROP"), "DRP=.1");
        }
    }
}

// The table block stretched along a path frame's foot: as wide as the
// frame; a frame of no width (its lengths measured from the head, as the
// design leaves them, on a path that runs past the band) gets none, since
// the drawing refuses a block of width 0.
TEST(FormatBlocks, TableBlockAsWideAsThePathFrame) {
    struct Case {
        const char* what;
        std::vector<float> cumLen;   // head to end; empty: from the path's end, as the fixture builds it
        double width;                // 0: no table block
    };
    for (const Case& c : std::vector<Case>{{"lengths to the path's end", {}, 15.5},
                                           {"lengths from the head: no width", {34, 64, 125, 200}, 0}}) {
        Profile p;
        const auto lines = p.AddPath({Def(34), Def(30), Def(61), Def(75)});   // positions 4, 3, 2, 1
        for (std::size_t k = 0; k < c.cumLen.size(); ++k) p.Result(lines[k]).CumLen = c.cumLen[k];
        p.Row(17).Visible = "Y";
        p.rec.lineEnds = [](std::uint64_t) {
            return std::array<PlanPoint, 2>{PlanPoint{0, 0, 0}, PlanPoint{10, 0, 0}};
        };
        p.v.PlotMode = kPlotBlockAttrib;
        const PlotOutcome o = p.PlotLower(2, 4);   // the head down to the line before the path's end
        EXPECT_TRUE(o.completed) << c.what;
        EXPECT_EQ(o.errors, 0) << c.what;
        std::vector<double> widths;
        for (const RecordedCall& k : p.rec.Of(K::Block))
            if (k.text == "TABLE") widths.push_back(k.xScale);
        if (c.width == 0) {
            EXPECT_TRUE(widths.empty()) << c.what << ": " << widths.front();
        } else {
            ASSERT_EQ(widths.size(), 1u) << c.what;
            EXPECT_NEAR(widths[0], c.width, 1e-9) << c.what;
        }
    }
}

TEST(FormatBlocks, LineAndManholeColumns) {
    Profile p;
    LineDef shortLine = Def(3, "M1", "M2"), longLine = Def(40, "M2", "M3");
    shortLine.slope = 0.012f, longLine.slope = 0.0125f;
    const auto l = p.AddPath({shortLine, longLine});
    p.Result(l[1]).CumLen = 40;
    p.v.PlotMode = kPlotBlockAttrib;
    p.PlotLower(1, 2);
    const auto text1 = p.rec.Of(K::Block);
    std::vector<const RecordedCall*> manholes;
    for (const RecordedCall& c : p.rec.calls)
        if (c.kind == K::Block && c.text == "TEXT1") manholes.push_back(&c);
    // The path head's own column, then one at each line's downstream end:
    // the 3 m line's column moved 0.3 units towards its long neighbour.
    ASSERT_EQ(manholes.size(), 3u);
    EXPECT_NEAR(manholes[1]->x1, 8.4 + 0.3 + 0.3, 1e-6);
    EXPECT_NEAR(manholes[2]->x1, 8.4 + 0.3 + 4.0 - 0.3, 1e-6);
    const auto cols = AttributesOf(p.rec, "TEXT1");
    EXPECT_EQ(cols[1].at("KM"), "0+40");
    EXPECT_EQ(cols[2].at("KM"), "0+000");
    EXPECT_EQ(cols[2].at("MHNAME"), "M3");
    const auto lines = AttributesOf(p.rec, "text2");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].count("LATERAL"), 0u);   // 10 m or less
    EXPECT_EQ(lines[1].at("SLOPE"), " 12.5");
    EXPECT_EQ(lines[1].at("DIAMETER"), " 300");
    // The slope along the pipe: no suffix on a short line.
    bool plain12 = false, suffixed = false;
    for (const RecordedCall& c : p.rec.Of(K::PaperText)) {
        plain12 |= c.text == "12";
        suffixed |= c.text == "12.5 o/oo";
    }
    EXPECT_TRUE(plain12);
    EXPECT_TRUE(suffixed);
}

TEST(FormatBlocks, ContinuationBlocks) {
    Profile p;
    LineDef u = Def(40, "MH-7", "MH-8"), l = Def(50, "MH-8", "MH12"), d = Def(50, "MH12", "MH13");
    d.slope = 0.003f, d.dia = 400;
    const auto lines = p.AddPath({u, l, d});   // positions 1 = d, 2 = l, 3 = u
    p.Result(lines[0]).Sheet = 3;
    p.Result(lines[2]).Sheet = 5;
    p.v.PlotMode = kPlotBlockAttrib;
    PlotSheet(p.ctx, 2, 2, 0, 0);
    const auto start = AttributesOf(p.rec, "NEXT-LAST");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].at("MH"), "FromMH-7    ");
    EXPECT_EQ(start[0].at("DIA"), " 300");
    EXPECT_EQ(start[0].at("SLOPE"), " 5  O/OO");
    EXPECT_EQ(start[0].at("DWG"), "DWG# 3");
    const auto end = AttributesOf(p.rec, "NEXT-Last");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].at("MH"), "TO MH13");
    EXPECT_EQ(end[0].at("DIA"), "%%C400");
    EXPECT_EQ(end[0].at("SLOPE"), "3  O/OO");
    EXPECT_EQ(end[0].at("DWG"), "DWG# 5");
    // No loose texts in the block output but the key plan's lateral name.
    for (const RecordedCall& c : p.rec.Of(K::Text)) EXPECT_EQ(c.text.substr(0, 3), "LAT");
}

TEST(ManholeLabels, DropManholeShowsBothInverts) {
    for (float step : {0.02f, 0.005f}) {
        Profile p;
        LineDef u = Def(40, "MH1", "MH2"), l = Def(50, "MH2", "MH3");
        u.invDown = 98.0f + step;
        const auto lines = p.AddPath({u, l});
        p.PlotLower(1, 1);
        const double t = 0.4;
        const RecordedCall* in = nullptr;
        const RecordedCall* out = nullptr;
        const auto texts = p.rec.Of(K::Text);   // the pointers below point into it
        for (const RecordedCall& c : texts) {
            if (c.text == "I.E. " + common::FormatNumber(98.0f + step, 2).substr(1) && c.x1 < 9) in = &c;
            if (c.text == "I.E. 98.00" && c.x1 < 10) out = &c;
        }
        if (step > 0.01f) {
            ASSERT_TRUE(in && out);
            EXPECT_NEAR(in->x1, 8.4 + 0.3 + t / 2, 1e-9);
            EXPECT_NEAR(out->x1, 8.4 + 0.8 + t / 1.5, 1e-9);
        } else {
            ASSERT_NE(out, nullptr);
            EXPECT_NEAR(out->x1, 8.4 + 0.3 + t / 2, 1e-9);
        }
        (void)lines;
    }
}

}  // namespace
}  // namespace talvo::profile::plotter

namespace talvo::profile::plotter {
namespace {

// A ground level of 123.45 under a band base of 60: raising the profile
// puts the ground at 60.45 on a base of 63, lowering it at 52.45 on 71.
TEST(ProfileShift, NewLevelBaseAtTheManhole) {
    for (bool lower : {false, true}) {
        Profile p;
        LineDef u = Def(40, "M1", "M2"), l = Def(50, "M2", "M3");
        u.invDown = 100, l.grUp = 123.45f, l.invUp = 99.5f;
        const auto lines = p.AddPath({u, l});
        p.v.BandBase = 60;
        p.v.PlotMode = kPlotLineText;
        detail::SheetPlotter plotter(p.ctx);
        plotter.L_ = lines[1];
        p.ctx.state.LevelBase = 70;
        p.ctx.state.RunX = p.ctx.state.RunXEnd = 20;
        p.ctx.state.InvertYEnd = 100 - 70.0;   // the upstream line's end invert at the old base
        plotter.Shift(lower);
        EXPECT_NEAR(p.ctx.state.GroundY, lower ? 52.45 : 60.45, 1e-5);
        EXPECT_NEAR(p.ctx.state.LevelBase, lower ? 71 : 63, 1e-5);
        EXPECT_NEAR(p.ctx.state.InvertY, 99.5 - (lower ? 71 : 63), 1e-5);
        // The filled mark only where the old base's end invert stands above
        // the upstream line's end at the new base.
        EXPECT_EQ(p.rec.Of(K::Solid).size(), lower ? 1u : 0u);
        // The short scale of the new base stops 8 below the anchor.
        EXPECT_FALSE(p.rec.TextsEqual(" 115").empty());
        EXPECT_TRUE(p.rec.TextsEqual(" 113").empty());
    }
}

TEST(Plot, PositionsOnlyDrawNothingAnywhere) {
    Profile p;
    LineDef l = Def(40);
    l.status = "SD";
    p.AddPath({l});
    RecordingTarget picture;
    p.ctx.targets.byMode = {nullptr, &picture, nullptr, nullptr, nullptr};
    p.v.HydraulicInfo = 1;
    p.v.PlotMode = kPlotNone;
    p.PlotLower(1, 1);
    EXPECT_TRUE(picture.calls.empty());
}

}  // namespace
}  // namespace talvo::profile::plotter
