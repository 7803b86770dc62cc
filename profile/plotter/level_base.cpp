// Level base of each position, the range check, the profile shifts where
// the ground or the inverts would leave the band's level window, the
// station axis line and the level scale.

#include <algorithm>
#include <cmath>

#include "common/format.h"
#include "profile/plotter/sheet_plotter.h"

namespace talvo::profile::plotter::detail {

void SheetPlotter::LevelBase() {
    const model::SewerLine& L = Line(L_);
    const int hs = h();
    double top = L.GrUp, low = L.InvUp;
    if (Link(L_).Up == 0 || p_ == s_.BandLast) {
        // Look ahead along the connected run for the highest ground.
        for (std::int32_t q = p_; q >= s_.BandFirst; --q) {
            const std::int32_t M = PosLine(q);
            if (OutOfRange(M)) break;   // the band ends there: its levels are not drawn
            const model::SewerLine& m = Line(M);
            top = std::max<double>(top, m.GrDown);
            low = std::min<double>(low, m.InvDown);
            if (L.InvUp - low > 12) {
                top = L.GrUp;
                break;
            }
            if (Link(M).Down != PosLine(q - 1)) break;
        }
        const double rise = top - L.GrUp;
        if (!(rise <= 1 || rise > 4.0 * hs + 9)) v_.PathShift = static_cast<std::int32_t>(std::trunc(rise)) + 2;
    }
    if (p_ == s_.BandLast || IsHead(L_)) {
        s_.GroundY = v_.BandBase - (std::trunc(top) - top) - v_.PathShift;
        Step([&] { LevelScale(L_, s_.RunX, false, v_.ShowPathNumbers); });
    }
    s_.LevelBase = L.GrUp - s_.GroundY;
    s_.AxisX = s_.RunX;
    Result(L_).ProfX = static_cast<float>(s_.RunX);
    AxisLine();
}

void SheetPlotter::AxisLine() {
    double yt = 0;
    if (v_.ProfileType == 1)
        yt = v_.BandBase + 4;
    else if (v_.ProfileType == 2)
        yt = v_.BandBase + 2;
    else
        return;
    if (!Visible(19)) return;
    const double o = Row(18).DivideLen;
    const double foot = v_.ProfileType == 2 ? yt - 16 - 4.0 * h() - o : yt - 21 - 4.0 * h() - o;
    Ln(s_.AxisX, yt + o, s_.AxisX, foot, Colour(19), RowStyle(19));
}

void SheetPlotter::LevelScale(std::int32_t j, double lg1, bool shiftScale, int lp) {
    const double gu = Line(j).GrUp;
    const double shz = s_.BaseTextHeight;
    const double baseh = v_.BandBase;
    const int last = static_cast<int>(std::trunc(4.0 * h() + 12));
    for (int i = -2; i <= last; i += 2) {
        const double v = std::trunc(gu) - i + v_.PathShift;
        const std::string t0 = common::FormatNumber(v, 0);
        // v is whole: its two-decimal form is t0 and ".00", unless too large
        // for that form, which then fails as it always did.
        const std::size_t width2 = std::fabs(v) < 2e7 ? t0.size() + 3 : common::FormatNumber(v, 2).size();
        const double half = shz * static_cast<double>(width2) / 2;
        if (i >= 0 && mode() == kPlotBlockAttrib)
            PaperText(lg1 - 2 - half, baseh - i + 0.2, t0, 0.4, 0, Colour(1), "");
        Tx(lg1 - 1.5 - half, baseh - i + 0.2, s_.NoteColour, shz - 0.05, 0, t0);
        if (shiftScale && i == 8) break;
    }
    const std::string lateral = "L" + std::to_string(PathOf(j));
    if (lp == 1) Tx(lg1 - 2.1, baseh + 1, 60, shz / 2 + 0.5, 0, lateral);
    if (mode() != kPlotBlockAttrib) return;
    if (lp == 1) PaperText(lg1 - 2.1, baseh + 1, lateral, 0.4, 0, PlotTarget::kKeepColour, "");
    const std::string t = common::FormatNumber(std::trunc(gu) - 14 + v_.PathShift, 2);
    PaperText(lg1 - 3 - shz * static_cast<double>(t.size()) / 2, baseh - 2.0 * h() - 14 + 0.2, t, 0.6, 0,
              PlotTarget::kKeepColour, "");
}

void SheetPlotter::RangeCheck() {
    const model::SewerLine& L = Line(L_);
    const double window = LevelWindow();
    if (!OutOfRange(L_)) return;
    Tx(s_.RunX + L.Len / 20.0 - 1, v_.BandBase - 1, s_.NoteColour, 0.15, 0, "Out of Range");
    if (Selected(p_)) v_.BandRef = v_.BandBase;
    s_.RunXEnd = s_.RunX + L.Len / 10.0;
    s_.RunX = s_.RunXEnd;
    // The caller names what the sheet leaves out.
    BandCut cut{L_, {}, LevelSpan(L), window};
    for (std::int32_t q = p_ - 1; q >= s_.BandFirst; --q) {
        const std::int32_t M = PosLine(q);
        if (M >= 1 && M <= d_.LineCount) cut.after.push_back(M);
    }
    out_.cuts.push_back(std::move(cut));
    throw BandEnded{};
}

void SheetPlotter::Shifts() {
    if (IsHead(L_)) return;
    const model::SewerLine& L = Line(L_);
    // A downstream line out of range is not drawn: its levels move nothing.
    std::int32_t down = Link(L_).Down;
    if (down > 0 && OutOfRange(down)) down = 0;
    const double g = down < 1 ? L.GrDown : Line(down).GrUp;
    if ((g - s_.LevelBase) - v_.BandBase > 8) Shift(true);
    const double inv = down < 1 ? L.InvDown : Line(down).InvUp;
    if (inv - s_.LevelBase < v_.BandBase - (4.0 * h() + 14)) Shift(false);
}

// A new level base at the upstream manhole of the current line: the first
// piece of the line at the old base, the scale of the new base, the last
// piece of the main upstream line at the new one, the walls and a filled
// mark. Lowering the profile (for rising ground) puts the ground 8 units
// lower than raising it (for falling inverts).
void SheetPlotter::Shift(bool lowerGround) {
    const std::int32_t j = L_;
    const model::SewerLine& J = Line(j);
    const double lg2 = s_.RunXEnd;   // still the previous line's end
    const double d0 = s_.LevelBase;
    const int row20 = Colour(20);
    const std::string lty20 = RowStyle(20);
    const bool marks = Visible(20);
    const int pipe = static_cast<int>(std::lround(Row(0).VSpace));
    auto thickness = [](const model::SewerLine& k) {
        return k.Dia / 1000.0 / std::cos(std::atan(10.0 * k.Slope));
    };
    const double tj = thickness(J);
    const double b1 = J.InvUp - d0, a1 = b1 - 7.0 * J.Slope, b2 = b1 + tj - 2.0 * J.Slope, a2 = a1 + tj;
    if (marks) Ln(lg2 + 0.1, s_.GroundY, lg2 + 0.1, b2, row20, lty20);
    Ln(lg2 - 0.1, b1, lg2 + 0.5, a1, pipe, "");
    Ln(lg2 + 0.1, b2, lg2 + 0.5, a2, pipe, "");

    const double gu = J.GrUp;
    s_.GroundY = v_.BandBase + (gu - std::trunc(gu)) - v_.PathShift - (lowerGround ? 8 : 0);
    s_.LevelBase = gu - s_.GroundY;
    s_.InvertY = J.InvUp - s_.LevelBase;
    LevelScale(j, s_.RunX, true, 0);

    // The end of an upstream line out of range is not drawn.
    if (OutOfRange(Link(j).Up)) return;
    const model::SewerLine& U = Line(Link(j).Up);
    const double tu = thickness(U);
    const double c1 = U.InvDown - s_.LevelBase, c2 = c1 + tu, e1 = c1 + 5.0 * U.Slope, e2 = e1 + tu;
    if (marks) {
        Ln(lg2 - 0.1, c1, lg2 - 0.1, s_.InvertY, row20, lty20);
        Ln(lg2 - 0.1, c2, lg2 - 0.1, s_.GroundY, row20, lty20);
    }
    Ln(lg2 - 0.1, c1, lg2 - 0.5, e1, pipe, "");
    Ln(lg2 - 0.1, c2, lg2 - 0.5, e2, pipe, "");
    const double hti1 = s_.InvertYEnd;
    if (hti1 > c1)
        SolidPlot(c_, 10 * lg2 - 1, 10 * lg2 - 1, 10 * lg2 + 0.5, 10 * lg2 + 0.5, 10 * hti1, 10 * c1,
                  10 * c1 - 15 * U.Slope, 10 * c1 - 15 * U.Slope, mode());
}

}  // namespace talvo::profile::plotter::detail
