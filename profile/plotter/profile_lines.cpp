// The path frame with its level grid, and the lines of one position: the
// ground, the manhole walls, crown, invert and drop of a pipe, or the
// stepped bed of an open canal.

#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "model/sheeting.h"
#include "profile/plotter/line_hydraulics.h"
#include "profile/plotter/sheet_plotter.h"

namespace talvo::profile::plotter::detail {

void SheetPlotter::PathFrame() {
    const int hs = h();
    const double bb = v_.BandBase;
    const double foot = bb - (4.0 * hs + 14);
    if (mode() == kPlotBlockAttrib && L_ == PosLine(s_.BandLast))
        Step([&] { Insert("TITLE", s_.RunX - 1 - Row(17).DivideLen, foot); });
    if (!(p_ == s_.BandLast || IsHead(L_))) return;

    const std::int32_t F = PosLine(s_.BandFirst);
    const model::LineResult& rl = Result(L_);
    const double profX = rl.ProfX;
    if (PathOf(F) == PathOf(L_) && !IsPathEnd(F))
        s_.FrameRight = (rl.CumLen - Result(F).CumLen + Line(F).Len) / 10.0 + profX + 2;
    else
        s_.FrameRight = rl.CumLen / 10.0 + profX + 2;
    s_.FrameLeft = profX - 1;
    const double fl = s_.FrameLeft, fr = s_.FrameRight;

    Ln(fl, bb + 2, fr, bb + 2, Colour(23), RowStyle(17));
    const bool grid = Visible(17);
    const int last = 4 * hs + 14;
    for (int k = 0; k <= last; k += 2) {
        if (k == last && model::SheetFormat(d_) == 2) break;
        if (grid) Ln(fl, bb - k, fr, bb - k, Colour(17), RowStyle(20));
        if (mode() == kPlotBlockAttrib) Step([&] { Insert("RL", fl, bb - k); });
    }
    if (grid) {
        Ln(fl, bb + 2, fl, foot, Colour(23), "");
        Ln(fr, bb + 2, fr, foot, Colour(23), "");
    }
    if (v_.ProfileType == 2 && mode() != kPlotBlockAttrib && grid) Ln(fl, foot, fr, foot, Colour(20), "");
    if (mode() == kPlotBlockAttrib) {
        // A frame of no width has no table to stretch (the drawing refuses
        // a block of width 0).
        const double width = fr - profX + 1;
        if (grid && width != 0 && std::isfinite(width)) Step([&] { Insert("TABLE", fl, foot, width, 1); });
        Step([&] { Insert("rl", fl, foot); });
    }
}

void SheetPlotter::SheetValues() {
    const model::SewerLine& L = Line(L_);
    const double lb = s_.LevelBase;
    s_.SlopeAngle = std::atan(10.0 * L.Slope);
    if (s_.Direction == 2) {
        s_.RunXEnd = s_.RunX - L.Len / 10.0;
        s_.WallOffset = -0.1;
    } else {
        s_.RunXEnd = s_.RunX + L.Len / 10.0;
        s_.WallOffset = 0.1;
    }
    s_.GroundYEnd = L.GrDown - lb;
    s_.InvertY = L.InvUp - lb;
    s_.InvertYEnd = L.InvDown - lb;
    const double wall = L.Dia / 1000.0 / std::cos(s_.SlopeAngle);
    s_.CrownY = s_.InvertY + wall;
    s_.CrownYEnd = s_.InvertYEnd + wall;
    // No drop into a line out of range: it is left off whole.
    const std::int32_t down = Link(L_).Down;
    s_.NextInvertY = down < 1 || OutOfRange(down) ? s_.InvertYEnd : Line(down).InvUp - lb;
    s_.FirstDrop = 0;
    if (IsOpenCanal(L))
        CanalBed();
    else
        PipeLines();
}

void SheetPlotter::PipeLines() {
    const model::SewerLine& L = Line(L_);
    const double d = s_.WallOffset;
    const int c20 = Colour(20), c18 = Colour(18);
    const std::string_view t20 = Row(20).Style.View(), t18 = Row(18).Style.View();
    Ln(s_.RunX + d, s_.GroundY, s_.RunX + d, s_.CrownY - 2 * L.Slope, c20, t20);
    Ln(s_.RunXEnd - d, s_.GroundYEnd, s_.RunXEnd - d, s_.CrownYEnd, c20, t20);
    Ln(s_.RunX, s_.GroundY, s_.RunXEnd, s_.GroundYEnd, c18, t18);
    Ln(s_.RunXEnd - d, s_.InvertYEnd, s_.RunXEnd - d, s_.NextInvertY, c20, t20);
    Ln(s_.RunX + d, s_.CrownY - 2 * L.Slope, s_.RunXEnd - d, s_.CrownYEnd, c20, t20);
    Ln(s_.RunX - d, s_.InvertY, s_.RunXEnd - d, s_.InvertYEnd, c20, t20);
}

void SheetPlotter::CanalBed() {
    const model::SewerLine& L = Line(L_);
    const double S = Result(L_).DropSpacing;
    const double len = L.Len, slope = L.Slope, drop = L.Drop;
    const int c20 = Colour(20);
    const std::string_view t20 = Row(20).Style.View();
    const bool right = s_.Direction != 2;

    std::size_t k = static_cast<std::size_t>(std::max(0, model::FindCanalRow(d_, L.Dia)));
    if (k >= d_.CanalTable.size()) k = 0;
    const double spare = RoundTo(static_cast<double>(L.GrUp) - L.InvUp - d_.CanalTable[k].MinDepth, 2);
    double f = 0;
    if (len > 0) {
        const double fall = (static_cast<double>(L.GrUp) - L.GrDown) / len - slope;
        if (fall > 0) f = spare / fall;
    }
    if (f < S) f = 0;
    s_.FirstDrop = f;
    // Spare depth that lasts past the line's end needs no early drop here;
    // a first segment that long would leave the line.
    if (f >= len) f = 0;

    double x = s_.RunX, y = s_.InvertY;
    const double n = (S > 0 && len > S) ? len / S : 1;
    if (n > 1 && f > S) {
        const double y2 = y - f * slope;
        const double x2 = right ? x + f / 10 : x - f / 10;
        s_.InvertYEnd = y2;
        Ln(x, y, x2, y2, c20, t20);
        x = x2;
        y = y2;
    }
    // n is at most the length over a positive spacing; the cap keeps a
    // spacing of a few millimetres from drawing without end.
    constexpr int kMaxSteps = 100000;
    for (int i = 1; i <= n && i <= kMaxSteps; ++i) {
        const double y2 = n > 1 ? y - S * slope : s_.InvertYEnd;
        double x2 = right ? x + S / 10 : x - S / 10;
        if (right && x2 > s_.RunXEnd) x2 = s_.RunXEnd;
        Ln(x, y, x2, y2, c20, t20);
        x = x2;
        y = y2 - drop;
        if (i < n) Ln(x2, y2 - drop, x2, y2, c20, t20);
        if (right && x > s_.RunXEnd) x = s_.RunXEnd;
    }
    Ln(s_.RunX, s_.GroundY, s_.RunXEnd, s_.GroundYEnd, Colour(18), Row(18).Style.View());
    Ln(s_.RunXEnd - 0.02, s_.InvertYEnd, s_.RunXEnd - 0.02, s_.NextInvertY, c20, t20);
}

}  // namespace talvo::profile::plotter::detail
