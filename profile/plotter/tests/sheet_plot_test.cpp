// The sheet plot on the recording target: the worked examples of the band
// layout, level base, pipe and canal lines, axis line, row texts,
// continuations and labels; Esc, missing format blocks, output failures;
// and that a plot changes nothing of the records or the configuration but
// the lines' profile x.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <streambuf>

#include "common/format.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "profile/plotter/dxf_target.h"
#include "profile/plotter/sheet_plotter.h"
#include "profile/plotter/tests/plot_fixture.h"

namespace talvo::profile::plotter {
namespace {

using testing::LineDef;
using testing::Profile;
using K = RecordedCall::Kind;

// The matches come back as copies in drawing order, so front() is the earliest such line drawn,
// and the result stays valid after the target's calls are cleared or grow.
std::vector<RecordedCall> LinesWhere(const RecordingTarget& r, const std::function<bool(const RecordedCall&)>& f) {
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : r.calls)
        if (c.kind == K::Line && f(c)) out.push_back(c);
    return out;
}

// Gives the first text that equals the wanted one exactly, blanks included, or null. The pointer
// leads into r.calls, so clearing that list or plotting again onto the target invalidates it.
const RecordedCall* FindText(const RecordingTarget& r, std::string_view text) {
    for (const RecordedCall& c : r.calls)
        if (c.kind == K::Text && c.text == text) return &c;
    return nullptr;
}

// Everything but length and manhole names keeps the LineDef defaults, and several tests rest on
// them: the diameter text "300" and the slope text "5%o" are expected although no test line there
// sets them.
LineDef Def(float len, std::string st1 = "A", std::string st2 = "B") {
    LineDef d;
    d.len = len;
    d.st1 = std::move(st1);
    d.st2 = std::move(st2);
    return d;
}

// The number forms keep the texts of values met lately: whatever the
// order, each call must give what the Str form writes for its own value and
// precision (neighbouring bits, a value asked in both precisions, -0, and
// forms too long to keep).
TEST(NumberForms, AsTheStrFormWhateverWasAskedBefore) {
    std::vector<double> values = {0.0, -0.0, 1.0, -1.5, 0.25, 300.0, 12.345678901234567, 1e300, -2.5e-300,
                                  0.1, 0.30000000000000004, 1234567.125, std::nextafter(0.1, 1.0)};
    for (int i = 0; i < 600; ++i) values.push_back(0.1 * i);   // more than the kept texts
    // Adding 0.0 turns -0 into +0 and leaves other values alone, so the expected text of -0 is
    // that of plain zero.
    const auto strForm = [](double v, bool single) {
        char buf[48];
        return std::string(buf, common::WriteStrForm(buf, v + 0.0, single ? common::Precision::Single
                                                                            : common::Precision::Double));
    };
    // The second round asks the same values backwards, so a text kept from the first round is met
    // with different neighbours. A kept text returned for the wrong value or precision then shows
    // up.
    for (int round = 0; round < 2; ++round)
        for (std::size_t k = 0; k < values.size(); ++k) {
            const double v = values[round ? values.size() - 1 - k : k];
            for (const bool single : {false, true}) {
                const std::string want = strForm(v, single);
                EXPECT_EQ(detail::Plain(v, single), want) << v << " single " << single;
                // The Str form puts a blank where a minus sign would stand. Only that blank may
                // go: " 300" becomes "300", while "-1.5" keeps its first character.
                EXPECT_EQ(detail::PlainNoBlank(v, single), want[0] == ' ' ? want.substr(1) : want) << v;
                EXPECT_EQ(std::string_view(detail::PrefixedPlain("DRL1=", v, single)),
                          "DRL1=" + (want[0] == ' ' ? want.substr(1) : want)) << v;
            }
        }
}

TEST(NumberForms, FixedNumberAsFormatNumber) {
    // The values are picked for their edges: negative zero, a negative that rounds to zero at two
    // decimals, 99.995 whose rounding can carry into the tens, and 2147483.647, which with three
    // decimals is 2147483647 thousandths, the largest signed 32-bit integer.
    for (const double v : {0.0, -0.0, 12.345, -0.25, -0.001, 2147483.647, 1234.5, -7.126, 99.995})
        for (int d = 0; d <= 3; ++d) {
            const std::string want = common::FormatNumber(v, d);
            EXPECT_EQ(std::string_view(detail::FixedNumber(v, d)), want) << v << ", " << d;
            EXPECT_EQ(detail::FixedNumber(v, d).NoBlank(), detail::Trim(want)) << v << ", " << d;
        }
    // 3e9 exceeds the signed 32-bit maximum of 2147483647 even with no decimals, and must throw
    // rather than give a wrapped number.
    EXPECT_THROW(detail::FixedNumber(3e9, 0), common::OverflowError);
}

// Lengths run at 10 m to the unit from x = 8.4. The 100 m line takes 10 units, so the next starts
// at 18.4; its 50 m end at 23.4, and a gap of 5 units puts the following path at 28.4.
TEST(SheetLayout, LinesEndToEndWithAGapAfterEachPath) {
    Profile p;
    const auto next = p.AddPath({Def(30)});                    // position 1
    const auto path = p.AddPath({Def(100), Def(50)});          // positions 3 (head) and 2 (end)
    // Positions must not depend on whether anything is drawn, so the mode without output and the
    // picture are held to the same three values.
    for (int mode : {kPlotNone, kPlotPicture}) {
        p.v.PlotMode = mode;
        const PlotOutcome out = p.PlotLower(1, 3);
        EXPECT_TRUE(out.completed);
        EXPECT_FLOAT_EQ(p.Result(path[0]).ProfX, 8.4f);
        EXPECT_FLOAT_EQ(p.Result(path[1]).ProfX, 18.4f);
        EXPECT_FLOAT_EQ(p.Result(next[0]).ProfX, 28.4f);
    }
    // Positions only: the same places, nothing drawn, the mode kept.
    p.rec.calls.clear();
    p.v.PlotMode = kPlotNone;
    p.PlotLower(1, 3);
    EXPECT_TRUE(p.rec.calls.empty());
    EXPECT_EQ(p.v.PlotMode, kPlotNone);
}

// A band given as 0, 0 is skipped. With both skipped the plot still counts as completed and still
// sets the mode back from DXF to the picture.
TEST(SheetLayout, NoBandsDrawsNothingAndReturnsToThePicture) {
    Profile p;
    p.AddPath({Def(30)});
    p.v.PlotMode = kPlotDxf;
    const PlotOutcome out = PlotSheet(p.ctx, 0, 0, 0, 0);
    EXPECT_TRUE(out.completed);
    EXPECT_TRUE(p.rec.calls.empty());
    EXPECT_EQ(p.v.PlotMode, kPlotPicture);
}

// PlotSheet leaves the base of the band it plotted last in BandBase, so each band is plotted by
// itself and read back. The first pair of positions is the upper band, the second the lower one.
TEST(SheetLayout, BandBaseOfEachBand) {
    struct Case {
        bool planDraw, mono;
        int step;
        double upper;
    };
    // The plain sheet gives 58.2. Plan drawing and one height step together raise it by 24 to
    // 82.2. A mono sheet keeps the 77.0 set beforehand.
    for (const Case& c : std::vector<Case>{{false, false, 0, 58.2}, {true, false, 1, 16 + 48.2 + 8 + 10},
                                           {false, true, 2, 77.0}}) {
        Profile p;
        p.AddPath({Def(30)});
        p.v.PlanDraw = c.planDraw, p.v.MonoSheet = c.mono, p.v.ProfileHeightStep = c.step, p.v.BandBase = 77.0;
        PlotSheet(p.ctx, 1, 1, 0, 0);
        EXPECT_NEAR(p.v.BandBase, c.upper, 1e-9);
        PlotSheet(p.ctx, 0, 0, 1, 1);
        // The lower base is 22 plus 4 units per height step: 22, 26 and 30 for the three cases.
        // The last is a mono sheet, so the preset 77.0 holds for the upper band only.
        EXPECT_NEAR(p.v.BandBase, c.step * 4 + 22, 1e-9);
    }
}

// Ground rising 2.6 m along the connected run: the profile is lowered by
// Fix(2.6) + 2 = 4 units; a rise of exactly 1 m keeps the path's value.
TEST(LevelBase, LookAheadLowersTheProfileUnderTheHighestGround) {
    // For 2.6 the ground line must start at 22 + 0.6 - 4 = 18.6, for 1.0 at the band base, 22. The
    // second value sits on the limit, where a comparison that includes equality would wrongly
    // lower the profile.
    for (double rise : {2.6, 1.0}) {
        Profile p;
        LineDef l = Def(50), m = Def(50);
        l.grUp = 100, l.grDown = 101;
        m.grUp = 101, m.grDown = static_cast<float>(100 + rise);
        p.AddPath({l, m});
        p.PlotLower(1, 2);   // BandBase 22
        const auto ground = LinesWhere(p.rec, [](const RecordedCall& c) { return c.colour == 2; });
        ASSERT_FALSE(ground.empty());
        const double expected = rise == 2.6 ? 22 + 0.6 - 4 : 22;
        EXPECT_NEAR(ground.front().y1, expected, 1e-4) << rise;
        EXPECT_NEAR(ground.front().x1, 8.4, 1e-12);
    }
}

TEST(LevelBase, LevelScaleFromTheGroundDown) {
    Profile p;
    LineDef l = Def(40);
    // Heights run at one unit to the metre, unlike lengths, so the labels 125 and 123 must stand
    // exactly 2 units apart. Their leading blank is the sign place of the number form.
    l.grUp = 123.45f, l.grDown = 123.3f, l.invUp = 121.5f, l.invDown = 121.3f;
    p.AddPath({l});
    p.PlotLower(1, 1);
    const RecordedCall* top = FindText(p.rec, " 125");
    const RecordedCall* at = FindText(p.rec, " 123");
    ASSERT_TRUE(top && at);
    EXPECT_NEAR(top->y1, 22 + 2.2, 1e-9);
    EXPECT_NEAR(at->y1, 22 + 0.2, 1e-9);
    EXPECT_NEAR(at->height, 0.4 - 0.05, 1e-9);   // picture, annotated profile: base height 0.4
}

// The band is plotted from its highest position down, so the order is 3, 2, 1. The line at
// position 2 is too deep and stops the band before the other path is reached.
TEST(LevelBase, OutOfRangeEndsTheBand) {
    Profile p;
    const auto a = p.AddPath({Def(40, "A", "B")});   // position 1
    LineDef deep = Def(60, "C", "D");
    deep.invDown = 87.5f;                           // 12.5 m under its upstream ground
    const auto b = p.AddPath({Def(30, "E", "C"), deep});   // positions 3, 2
    p.PlotLower(1, 3);
    const RecordedCall* note = FindText(p.rec, "Out of Range");
    ASSERT_NE(note, nullptr);
    // The note is set around the middle of the offending line: 60 m are 6 units, so half is 3,
    // less 1 unit to the left. That line has therefore already been given its profile x.
    EXPECT_NEAR(note->x1, p.Result(b[1]).ProfX + 60 / 20.0 - 1, 1e-6);
    EXPECT_NEAR(note->y1, 22 - 1, 1e-9);
    EXPECT_FLOAT_EQ(p.Result(a[0]).ProfX, 0.0f);   // never reached
}

// A hilly sheet: in each band a step leaves one line deeper than the level
// window. The note stands at that line; neither it nor the lines after it
// in its band are drawn, and the plot tells its caller which they are,
// band by band, whatever its target.
TEST(LevelBase, OutOfRangeTellsTheCallerWhatItLeftOut) {
    Profile p;
    const auto step = [](std::string st1, std::string st2, float grUp) {
        LineDef l = Def(40, std::move(st1), std::move(st2));
        l.grUp = grUp;
        return l;
    };
    // Upper band, positions 4 down to 1: N2 lies on a step 13 m deep.
    const auto upper = p.AddPath({step("N0", "N1", 100), step("N1", "N2", 110.5f), step("N2", "N3", 100),
                                  step("N3", "N4", 100)});
    // Lower band, positions 7 down to 5: the last line alone is too deep.
    const auto lower = p.AddPath({step("M0", "M1", 100), step("M1", "M2", 100), step("M2", "M3", 112)});
    for (const int mode : {kPlotNone, kPlotPicture, kPlotDxf}) {
        SCOPED_TRACE(mode);
        p.rec.calls.clear();
        // A value no plot assigns marks every line as untouched, so a line that still holds -1
        // afterwards was never placed. It is set again for each mode so that no run leans on the
        // one before.
        for (model::LineResult& r : p.d.LineResults) r.ProfX = -1;
        p.v.PlotMode = mode;
        const PlotOutcome out = PlotSheet(p.ctx, 1, 4, 5, 7);
        EXPECT_TRUE(out.completed);
        ASSERT_EQ(out.cuts.size(), 2u);
        // A cut names lines by their record index, as AddPath returns them, not by plot position,
        // and lists those after it in plotting order.
        EXPECT_EQ(out.cuts[0].line, upper[1]);
        EXPECT_EQ(out.cuts[0].after, (std::vector<std::int32_t>{upper[2], upper[3]}));
        // The depth reported is 110.5 - 97.75 = 12.75 m, which is over the window of 12.
        EXPECT_NEAR(out.cuts[0].depth, 110.5 - 97.75, 1e-4);
        EXPECT_EQ(out.cuts[0].window, 12);
        EXPECT_EQ(out.cuts[1].line, lower[2]);
        EXPECT_TRUE(out.cuts[1].after.empty());
        // What the caller is told is what the target never got.
        for (const std::int32_t i : {upper[2], upper[3]}) EXPECT_EQ(p.Result(i).ProfX, -1) << i;
        // Without output there are no texts to look for, yet the cuts above had to be reported all
        // the same.
        if (mode == kPlotNone) continue;
        EXPECT_EQ(p.rec.TextsEqual("Out of Range").size(), 2u);
        // A manhole name is written with the line that ends there. N1, M1 and M2 end lines before
        // the cuts; N2 and M3 end the cut lines themselves and so are missing as well.
        for (const char* drawn : {"N1", "M1", "M2"}) EXPECT_FALSE(p.rec.TextsEqual(drawn).empty()) << drawn;
        for (const char* left : {"N2", "N3", "N4", "M3"}) EXPECT_TRUE(p.rec.TextsEqual(left).empty()) << left;
    }
}

TEST(ProfileLines, PipeWallsCrownAndInvert) {
    Profile p;
    LineDef l = Def(50);
    l.dia = 300, l.slope = 0.005f;
    p.AddPath({l});
    p.PlotLower(1, 1);
    const PlotState& s = p.ctx.state;
    // With lengths at 10 m and heights at 1 m to the unit, a slope of 0.005 is drawn as 0.05. The
    // 0.3 m bore is measured square to the pipe, so its vertical height is 0.3 divided by the
    // cosine of that drawn angle.
    const double crown = 0.3 / std::cos(std::atan(0.05));
    EXPECT_NEAR(s.CrownY - s.InvertY, crown, 1e-6);
    // The 50 m line runs from 8.4 to 13.4. The wall stands 0.1 right of its start, while the
    // invert is shifted 0.1 to the left at both ends, from 8.3 to 13.3.
    const auto wall = LinesWhere(p.rec, [](const RecordedCall& c) {
        return c.colour == 4 && std::abs(c.x1 - 8.5) < 1e-9 && std::abs(c.x2 - 8.5) < 1e-9;
    });
    ASSERT_FALSE(wall.empty());
    EXPECT_NEAR(wall.front().y2, s.CrownY - 0.01, 1e-6);
    const auto invert = LinesWhere(p.rec, [](const RecordedCall& c) { return c.colour == 4 && std::abs(c.x1 - 8.3) < 1e-9; });
    ASSERT_EQ(invert.size(), 1u);
    EXPECT_NEAR(invert[0].x2, 13.4 - 0.1, 1e-9);
    // At an outlet the drop line has no length.
    const auto drop = LinesWhere(p.rec, [&](const RecordedCall& c) {
        return c.colour == 4 && std::abs(c.x1 - 13.3) < 1e-9 && std::abs(c.x2 - 13.3) < 1e-9 && c.y1 == s.InvertYEnd;
    });
    ASSERT_EQ(drop.size(), 1u);
    EXPECT_EQ(drop[0].y2, drop[0].y1);
}

// One canal and the bed expected of it. With no segments firstEndX is not checked, since there is
// no first segment to measure.
struct CanalCase {
    float grDown, invUp, spacing;
    int segments;        // sloped bed segments
    double firstEndX;    // x where the first bed segment ends
};

TEST(ProfileLines, CanalBedWithDrops) {
    // 100 m, S = 30: three segments of 3 units with a drop after each; ground
    // falling 0.5 m faster than the bed with 0.2 m spare: a first segment of 4 units;
    // spare depth lasting past the line's end: no early drop.
    for (const CanalCase& c : std::vector<CanalCase>{{99.9f, 98.0f, 30, 3, 11.4}, {99.4f, 98.8f, 30, 3, 12.4},
                                                     {99.9f, 98.0f, 0, 0, 8.4}, {98.9f, 98.0f, 30, 3, 11.4}}) {
        Profile p;
        LineDef l = Def(100);
        l.conduit = "R", l.dia = 2, l.slope = 0.001f;
        l.grUp = 100, l.grDown = c.grDown, l.invUp = c.invUp, l.invDown = c.invUp - 0.3f;
        const auto line = p.AddPath({l});
        p.Line(line[0]).Drop = 0.1f;
        p.Result(line[0]).DropSpacing = c.spacing;
        p.PlotLower(1, 1);
        const PlotState& s = p.ctx.state;
        // Requiring x2 beyond x1 leaves out the vertical drop lines, and the range from InvertY
        // down to one unit below it leaves out the lines higher up, so what remains are the sloped
        // bed pieces.
        const auto bed = LinesWhere(p.rec, [&](const RecordedCall& x) {
            return x.colour == 4 && x.x2 > x.x1 && x.y1 <= s.InvertY + 1e-9 && x.y1 > s.InvertY - 1;
        });
        // The long message lists every line drawn with its colour. The lambda runs only when the
        // count is wrong, as the test library evaluates streamed text on failure alone.
        EXPECT_EQ(static_cast<int>(bed.size()), c.segments) << c.spacing << [&] { std::string all; for (auto& x : p.rec.calls) if (x.kind == K::Line) all += " (" + std::to_string(x.x1) + "," + std::to_string(x.y1) + ")-(" + std::to_string(x.x2) + "," + std::to_string(x.y2) + ")c" + std::to_string(x.colour); return all + " invY " + std::to_string(s.InvertY); }();
        if (c.segments > 0) {
            EXPECT_NEAR(bed.front().x2, c.firstEndX, 1e-4);
        }
        // The canal ends at 8.4 + 10 = 18.4, and exactly one vertical stands 0.02 before that in
        // every case, even with no drop spacing.
        const auto endDrop = LinesWhere(p.rec, [](const RecordedCall& x) {
            return x.colour == 4 && std::abs(x.x1 - (18.4 - 0.02)) < 1e-9 && x.x1 == x.x2;
        });
        EXPECT_EQ(endDrop.size(), 1u);
    }
}

TEST(AxisLine, SpansTheBandTable) {
    for (int type : {1, 2}) {
        Profile p;
        p.AddPath({Def(40)});
        // The mono sheet makes the plot keep the given base of 60, so the expected ends are plain
        // offsets from it: 4 above and 13 below for type 1, 2 above and 10 below for type 2.
        p.v.MonoSheet = true, p.v.BandBase = 60, p.v.ProfileHeightStep = -1, p.v.ProfileType = type;
        PlotSheet(p.ctx, 1, 1, 0, 0);
        const auto axis = LinesWhere(p.rec, [](const RecordedCall& c) { return c.colour == 50 && c.x1 == 8.4; });
        ASSERT_EQ(axis.size(), 1u);
        EXPECT_NEAR(axis[0].y1, type == 2 ? 62 : 64, 1e-9);
        EXPECT_NEAR(axis[0].y2, type == 2 ? 50 : 47, 1e-9);
    }
}

TEST(TableProfile, RowTextsPlacedByTheirRows) {
    Profile p;
    LineDef l = Def(123, "MH11", "MH12");
    l.invDown = 97.4f;
    p.AddPath({l});
    p.v.ProfileType = 2;
    p.PlotLower(1, 1);
    // The line is 12.3 units long, so its middle lies 6.15 from the start. Centred texts start 0.1
    // per character before it, less half the text height: "300" at 14.1, and " 123", whose sign
    // blank counts as a fourth character, at 14.0.
    const double h = 0.3, mid = 12.3 / 2;
    const RecordedCall* dia = FindText(p.rec, "300");
    const RecordedCall* len = FindText(p.rec, " 123");
    const RecordedCall* name = FindText(p.rec, "MH12");
    ASSERT_TRUE(dia && len && name);
    EXPECT_NEAR(dia->x1, 8.4 + mid - 0.1 * 3 - h / 2, 1e-9);   // "M0", centred
    EXPECT_NEAR(len->x1, 8.4 + mid - 0.4 - h / 2, 1e-9);
    EXPECT_NEAR(name->x1, 8.4 + 12.3 - 0.4, 1e-9);
    // Row 1's line 17 units under BandBase + 2; its value 0.2 above it.
    EXPECT_NEAR(name->y1, 22 + 2 - 17 + 0.2, 1e-6);
    // The row names stand left of the band's first line.
    const RecordedCall* rowName = FindText(p.rec, "Diameter       ");
    ASSERT_NE(rowName, nullptr);
    EXPECT_NEAR(rowName->x1, 8.4 - 3 - h, 1e-9);
    EXPECT_NEAR(rowName->height, 0.35, 1e-12);
}

TEST(Continuations, BandStartStubAndOrigin) {
    Profile p;
    LineDef u = Def(40, "MH-7", "MH-8");
    u.invDown = 98.3f;
    LineDef l = Def(50, "MH-8", "MH-9");
    const auto lines = p.AddPath({u, l});   // positions: 1 = l, 2 = u
    p.Result(lines[0]).Sheet = 3;
    // Only l is plotted. Its upstream line u lies outside the band and on sheet 3, so the band
    // must open with a stub that tells the origin, the sheet and the slope of u.
    p.PlotLower(1, 1);
    const PlotState& s = p.ctx.state;
    ASSERT_NE(FindText(p.rec, "FROM MH-7"), nullptr);
    ASSERT_NE(FindText(p.rec, "DWG#(3)"), nullptr);
    ASSERT_NE(FindText(p.rec, "5%o"), nullptr);
    // u arrives 0.3 m above the invert at which the band starts, so a vertical of 0.3 must rise
    // from InvertY, 0.1 left of the line's start. Other verticals may share that x, hence the
    // search for one that fits.
    const auto drop = LinesWhere(p.rec, [](const RecordedCall& c) {
        return c.colour == 4 && std::abs(c.x1 - 8.3) < 1e-9 && c.x2 == c.x1 && c.y2 > c.y1;
    });
    bool found = false;
    for (const RecordedCall& c : drop) found |= std::abs(c.y2 - c.y1 - 0.3) < 1e-4 && std::abs(c.y1 - s.InvertY) < 1e-9;
    EXPECT_TRUE(found);
}

TEST(Continuations, BandEndStubAndDestination) {
    Profile p;
    LineDef d = Def(50, "MH11", "MH12");
    d.status = "f";
    const auto lines = p.AddPath({Def(40, "MH10", "MH11"), d});   // positions 1 = d, 2 = head
    p.Result(lines[1]).Sheet = 4;
    p.v.ShowPathNumbers = 1;
    // Only the head line is plotted, so d becomes the continuation at the band's end. The texts
    // come from d: its far manhole, the path number because ShowPathNumbers is set, its sheet, and
    // the pump note from its status letter.
    p.PlotLower(2, 2);
    EXPECT_NE(FindText(p.rec, "TO MH12    (1)"), nullptr);
    EXPECT_NE(FindText(p.rec, "DWG# 4"), nullptr);
    const RecordedCall* pump = FindText(p.rec, "Pump St.");
    ASSERT_NE(pump, nullptr);
    EXPECT_EQ(pump->colour, 14);
    EXPECT_EQ(pump->rotation, 90);
}

TEST(JunctionLabels, OtherLinesEndingAtTheManhole) {
    Profile p;
    const auto main = p.AddPath({Def(40, "MH1", "MH2"), Def(50, "MH2", "MH3")});   // positions 1, 2
    LineDef side = Def(30, "MH9", "MH2");
    side.slope = 0.0035f;
    const auto a = p.AddPath({side}, main[1]);
    const auto b = p.AddPath({Def(30, "MH8", "MH2")}, main[1]);
    // The other lines at a manhole are found through the links of the plotted line that ends
    // there, so Up2 and Up3 are set on main[0], which ends at MH2.
    p.Link(main[0]).Up2 = a[0];
    p.Link(main[0]).Up3 = b[0];
    p.PlotLower(1, 2);
    // A label gives origin, diameter and slope in per mille: 0.0035 is written as 3.5.
    const RecordedCall* first = FindText(p.rec, "FROM MH9 300- 3.5");
    const RecordedCall* second = FindText(p.rec, "FROM MH8 300- 5");
    ASSERT_TRUE(first && second);
    const double x = p.Result(main[0]).ProfX + 4;   // MH2
    EXPECT_NEAR(first->x1, x + 1.8 - 0.1, 1e-5);
    EXPECT_NEAR(second->x1, x - 0.7 - 0.1, 1e-5);
    // Both pointers lead into the same calls list, so their order is the drawing order: the Up2
    // label comes before the Up3 label.
    EXPECT_LT(first - p.rec.calls.data(), second - p.rec.calls.data());
}

TEST(Prefixes, DiameterPrefixOfTheTarget) {
    struct Case {
        std::string conduit;
        int mode;
        std::string prefix;
    };
    // Conduit "R" gets the same prefix on the picture and in DXF, while "R2" is treated like a
    // round pipe. "%%c" is the AutoCAD code for the diameter sign, so it belongs in drawing output
    // and is left out on the picture.
    for (const Case& c : std::vector<Case>{{"R", kPlotPicture, "U "}, {"R", kPlotDxf, "U "}, {"R2", kPlotDxf, "%%c"},
                                           {"", kPlotPicture, ""}, {"", kPlotLineText, "%%c"}}) {
        Profile p;
        LineDef l = Def(40);
        l.conduit = c.conduit;
        p.AddPath({l});
        p.v.PlotMode = c.mode;
        p.PlotLower(1, 1);
        EXPECT_EQ(p.v.DiaPrefix, c.prefix) << c.conduit << " " << c.mode;
    }
}

TEST(Plot, EscAtABandStartLeavesTheRestUndrawn) {
    Profile p;
    p.AddPath({Def(40)});
    // The scripted poll reports Esc at the first asking, which falls at the start of the first
    // band. Neither band may then leave a call on the target, although both were requested.
    p.esc = cad::ScriptedEscPoll(1);
    p.v.PlotMode = kPlotDxf;
    const PlotOutcome out = PlotSheet(p.ctx, 1, 1, 1, 1);
    EXPECT_TRUE(out.cancelled);
    EXPECT_FALSE(out.completed);
    EXPECT_TRUE(p.rec.calls.empty());
    EXPECT_EQ(p.reporter.status, "Ready");
    // Whoever ran the plot says the stop, once: the plot only says where.
    EXPECT_EQ(out.escStop, "at the start of the band of profile positions 1 to 1");
    EXPECT_TRUE(p.reporter.logLines.empty()) << p.reporter.log;
    EXPECT_EQ(p.v.PlotMode, kPlotPicture);
}

TEST(Plot, MissingFormatBlocksAreDefinedOnce) {
    for (bool defines : {true, false}) {
        Profile p;
        for (std::int32_t i : p.AddPath({Def(40), Def(50)})) p.Line(i).WaterDepth = 0.1f;
        p.v.PlotMode = kPlotBlockAttrib;
        for (const char* name : {"TITLE", "RL", "TABLE", "KEYPLAN", "DIABLOCK", "TEXT1", "TEXT2", "KADR"})
            p.rec.undefinedBlocks.insert(name);
        int calls = 0;
        // The hook is counted because it must run once whether or not it helps. When the blocks
        // stay undefined the plot goes on, counts errors and inserts none, instead of asking again
        // for each block.
        p.ctx.hooks.defineFormatBlocks = [&] {
            ++calls;
            if (defines) p.rec.undefinedBlocks.clear();
        };
        // Block plotting asks the target where a drawn line ends; the recorder has no drawing to
        // look in, so each line gets the same two points.
        p.rec.lineEnds = [](std::uint64_t) { return std::array<PlanPoint, 2>{PlanPoint{0, 0, 0}, PlanPoint{10, 0, 0}}; };
        std::vector<std::string> shown;
        p.ctx.hooks.showError = [&](std::string_view t) { shown.emplace_back(t); };
        const PlotOutcome out = PlotSheet(p.ctx, 1, 2, 0, 0);
        EXPECT_TRUE(out.completed);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(p.v.PlotMode, kPlotPicture);
        const auto blocks = p.rec.Of(K::Block);
        if (defines) {
            EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown.front());
            EXPECT_GE(blocks.size(), 10u);
        } else {
            EXPECT_TRUE(blocks.empty());
            EXPECT_GT(out.errors, 0);
        }
    }
}

TEST(Plot, PipeBillOfTheFrameBlock) {
    Profile p;
    LineDef a = Def(41.1f), b = Def(41.1f), c = Def(41.2f), d = Def(60), e = Def(50);
    a.dia = b.dia = c.dia = 200;
    d.dia = e.dia = 300;
    // This line stays outside the plotted positions 2 to 6. Were its 10 m counted with the 300
    // pipes, LEN2 would read 120 instead of 110.
    const auto beyond = p.AddPath({Def(10)});   // position 1, not in the band
    p.AddPath({a, b, c, d, e}, beyond[0]);        // positions 2..6
    p.v.PlotMode = kPlotBlockAttrib;
    PlotSheet(p.ctx, 2, 6, 0, 0);
    std::uint64_t kadr = 0;
    for (const RecordedCall& x : p.rec.Of(K::Block))
        if (x.text == "kadr") kadr = x.block;
    ASSERT_NE(kadr, 0u);
    // Attributes are recorded as separate calls that carry the number of their block, so only
    // those with the kadr block's number are gathered; other blocks may use the same tags.
    std::map<std::string, std::string> att;
    for (const RecordedCall& x : p.rec.Of(K::Attribute))
        if (x.block == kadr) att[x.text] = x.value;
    EXPECT_EQ(att["DIA1"], "200");
    EXPECT_EQ(att["MH1"], "3");
    // 41.1 + 41.1 + 41.2 = 123.4 m is written as 123, and MH1 is the number of lines of that
    // diameter, 3.
    EXPECT_EQ(att["LEN1"], "123");
    EXPECT_EQ(att["DIA2"], "300");
    EXPECT_EQ(att["MH2"], "2");
    EXPECT_EQ(att["LEN2"], "110");
    // count is used because operator[] would itself create the entry. With two diameters in the
    // band, no third row may be filled.
    EXPECT_EQ(att.count("DIA3"), 0u);
    EXPECT_EQ(att["DWG"], "DWG#0");
}

// A path with a junction, a canal, code letters and hydraulic notes,
// plotted in every mode: only the lines' profile x may change.
TEST(Plot, ChangesNothingButProfileX) {
    Profile p;
    LineDef canal = Def(80, "C1", "C2");
    canal.conduit = "r1";
    canal.status = "sd";
    const auto main = p.AddPath({Def(40, "M1", "M2"), canal, Def(50, "M3", "M4")});
    const auto side = p.AddPath({Def(30, "S1", "M3")}, main[2]);
    p.Link(main[1]).Up2 = side[0];
    p.Result(main[1]).DropSpacing = 20;
    p.Line(main[1]).WaterDepth = 0.4f;
    p.v.HydraulicInfo = 1;
    p.Row(21).HSpace = "3";
    p.Row(21).Middle = 6;
    p.Row(20).Style = "dot ";
    // The copy must be taken after the last setup line, or the test's own settings would count as
    // changes. One copy serves all ten plots, so a change made by an early one is still seen at
    // the end.
    const model::ProjectData before = p.d;
    for (int mode = 0; mode <= 4; ++mode)
        for (int type : {1, 2}) {
            p.v.PlotMode = mode;
            p.v.ProfileType = type;
            // Splitting the four lines into two bands cuts the main path, so the continuation
            // texts are exercised along with the rest.
            PlotSheet(p.ctx, 1, 2, 3, 4);
        }
    EXPECT_EQ(p.d.SewerLines, before.SewerLines);
    EXPECT_EQ(p.d.LineLinks, before.LineLinks);
    EXPECT_EQ(p.d.PathTable, before.PathTable);
    EXPECT_EQ(p.d.ProfileRows, before.ProfileRows);
    EXPECT_EQ(p.d.DiaTable, before.DiaTable);
    EXPECT_EQ(p.d.CanalTable, before.CanalTable);
    for (std::size_t i = 0; i < p.d.LineResults.size(); ++i) {
        model::LineResult r = p.d.LineResults[i];
        // ProfX is overwritten with its old value first, so the comparison of the whole record
        // covers every other field it compares without naming them.
        r.ProfX = before.LineResults[i].ProfX;
        EXPECT_EQ(r, before.LineResults[i]) << i;
    }
}

TEST(Plot, WindowOnlyTextsStayOnThePicture) {
    Profile p;
    LineDef l = Def(40);
    l.status = "D";
    const auto lines = p.AddPath({l});
    p.Line(lines[0]).WaterDepth = 0.1f;
    p.Result(lines[0]).Qd = 12.5f;
    p.Result(lines[0]).Vd = 1;
    RecordingTarget picture, file;
    // Targets are looked up by plot mode: slot 1 is the picture, slot 2 the DXF file, and the null
    // slots have no output. With two recorders, a DXF plot shows which texts went to which.
    p.ctx.targets.byMode = {nullptr, &picture, &file, nullptr, nullptr};
    p.v.HydraulicInfo = 1;
    p.v.SelStart = p.v.SelEnd = 1;
    p.v.PlotMode = kPlotDxf;
    p.PlotLower(1, 1);
    for (const char* text : {"DDF", "l= 40", "MinDep= 0.00", "Froud=0.60"}) {
        EXPECT_NE(FindText(picture, text), nullptr) << text << " among " << [&] { std::string all; for (auto& c : picture.calls) if (c.kind == K::Text) all += "[" + c.text + "]"; return all; }();
        EXPECT_EQ(FindText(file, text), nullptr) << text;
    }
    EXPECT_NE(FindText(file, "Qd=12.50"), nullptr);
    EXPECT_NE(FindText(file, "h=0.10"), nullptr);
}

// A stream that refuses every write after the first few bytes.
class FullDisk : public std::streambuf {
protected:
    // No buffer is ever set, so each character passes through here. The first 200 are accepted;
    // from then on eof makes the stream go bad, as a disk that fills up in the middle of a plot
    // would.
    int_type overflow(int_type c) override { return ++written_ > 200 ? traits_type::eof() : c; }
    int written_ = 0;
};

TEST(Plot, AFailedDxfWriteIsReported) {
    Profile p;
    p.AddPath({Def(40), Def(50)});
    FullDisk buf;
    std::ostream out(&buf);
    DxfTarget dxf(out, p.v);
    p.ctx.targets.byMode[kPlotDxf] = &dxf;
    p.v.PlotMode = kPlotDxf;
    // The stream itself throws nothing, so the failure must be carried to the caller by the
    // outcome and the log, and the mode must still return to the picture.
    const PlotOutcome o = PlotSheet(p.ctx, 1, 2, 0, 0);
    EXPECT_FALSE(o.completed);
    EXPECT_TRUE(o.outputFailed);
    EXPECT_EQ(p.v.PlotMode, kPlotPicture);
    EXPECT_NE(p.reporter.log.find("could not be written"), std::string::npos);
}

TEST(EditorBoxes, SelectedLineValues) {
    Profile p;
    LineDef l = Def(100);
    l.conduit = "r";
    l.slope = 0.0035f;
    const auto lines = p.AddPath({l});
    p.Line(lines[0]).Drop = 0.125f;
    p.Line(lines[0]).Mindep = 1.2f;
    p.Result(lines[0]).DropSpacing = 25;
    p.v.SelStart = p.v.SelEnd = 1;
    FillEditorBoxes(p.d, p.v);
    // 0.125 is exact in binary and so a true tie at two decimals; the even digit is expected, 0.12
    // and not 0.13.
    EXPECT_EQ(p.v.Text8d, "0.12");
    EXPECT_EQ(p.v.Text2, "3.5");
    EXPECT_EQ(p.v.Text3, "1.2");
    // 100 m at a spacing of 25 m make 4 segments but only 3 drops between them, at 25, 50 and 75
    // m.
    EXPECT_EQ(p.v.Label10, "Drop: n=3");
    EXPECT_TRUE(p.v.DropControlsEnabled);

    // A canal of no length has no drop spacing and no drops: the count of
    // the canal shown before is not left standing.
    p.Line(lines[0]).Len = 0;
    p.Result(lines[0]).DropSpacing = 0;
    FillEditorBoxes(p.d, p.v);
    EXPECT_EQ(p.v.Label10, "Drop: n=0");
}

}  // namespace
}  // namespace talvo::profile::plotter
