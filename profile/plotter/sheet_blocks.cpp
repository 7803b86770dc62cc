// The key plan, the sheet-index labels in the plan, the drop wedges, and
// the format blocks of the block output: pipe sections, line and manhole
// columns, and the sheet frame with its pipe bill.

#include <algorithm>
#include <cmath>

#include "common/format.h"
#include "common/rounding.h"
#include "model/network_line_name.h"
#include "profile/plotter/line_hydraulics.h"
#include "profile/plotter/sheet_plotter.h"

namespace talvo::profile::plotter::detail {

namespace {
// A scale of 0 would divide by zero; the viewer's fallback applies.
double KeyScale(const ProfileView& v) { return v.KeyPlanScale > 0 ? v.KeyPlanScale : 400; }
}  // namespace

// Maps the drawing extents to sheet units: divide by the scale, then subtract the key plan offset.
// With ExtMinX 1000, scale 400 and KeyPlanX 2 the left edge is at 1000 / 400 - 2 = 0.5.
// KeyPlanLine and SheetIndexLabel use the same mapping, so all three must change together or lines
// and names leave the frame.
void SheetPlotter::KeyPlanFrame() {
    const double k = KeyScale(v_);
    const int c = v_.KeyPlanTracking ? 5 : 3;
    const double xa = v_.ExtMinX / k - v_.KeyPlanX, ya = v_.ExtMinY / k - v_.KeyPlanY;
    const double xb = v_.ExtMaxX / k - v_.KeyPlanX, yb = v_.ExtMaxY / k - v_.KeyPlanY;
    const std::string_view lty = Row(20).Style.View();
    Ln(xb, yb, xb, ya, c, lty);
    Ln(xa, yb, xa, ya, c, lty);
    Ln(xa, ya, xb, ya, c, lty);
    Ln(xa, yb, xb, yb, c, lty);
    if (mode() == kPlotBlockAttrib) {
        // The block is scaled by 1 / k to match the lines around it. Insert gives an empty block
        // when there is no block target, hence the test before colouring.
        const PlotBlock b = Insert("KEYPLAN", xa, ya, 1 / k, 1 / k);
        if (PlotTarget* t = c_.targets.For(kPlotBlockAttrib); t && b) t->SetBlockColour(b, 8);
    }
}

void SheetPlotter::KeyPlanLine() {
    const model::SewerLine& L = Line(L_);
    const double k = KeyScale(v_);
    Ln(L.X1 / k - v_.KeyPlanX, L.Y1 / k - v_.KeyPlanY, L.X2 / k - v_.KeyPlanX, L.Y2 / k - v_.KeyPlanY, Colour(20),
       Row(20).Style.View());
}

void SheetPlotter::SheetIndexLabel() {
    // Bands are plotted from BandLast downwards, so this picks the first line drawn in the band
    // and each head line.
    if (mode() != kPlotBlockAttrib || !(p_ == s_.BandLast || IsHead(L_))) return;
    const model::SewerLine& L = Line(L_);
    const double k = KeyScale(v_);
    FixedTx(kPlotLineText, L.X1 / k - v_.KeyPlanX, L.Y1 / k - v_.KeyPlanY, s_.NoteColour, 0.16, 0, Stored(L.LatName));
    PlotTarget* t = c_.targets.For(kPlotBlockAttrib);
    if (!t) return;
    const std::uint64_t handle =
        static_cast<std::size_t>(L_) < d_.LineEntities.size() ? d_.LineEntities[static_cast<std::size_t>(L_)] : 0;
    // The throw comes before SheetLabelCount goes up, so a line without plan ends uses up no label
    // number. Its name in the key plan is already drawn by then.
    const auto ends = t->PlanLineEnds(handle);
    if (!ends)
        throw std::runtime_error("No drawing line for line " + model::LineNamesText(L) +
                                 ": its sheet-index label is left out");
    const PlanPoint S = (*ends)[0], E = (*ends)[1];
    const common::SegmentAngle ang = common::CalcSegmentAngle(S.x, S.y, E.x, E.y);
    double a = ang.degrees;
    const double r = ang.radians;
    // Turns the text by half a turn, so 120 degrees becomes -60. The next test turns steep ones
    // back: 92 becomes -88 and then -268, which is the direction of 92 again.
    if (a > 90 && a < 360) a -= 180;
    if (a > -90 && a < -85) a -= 180;
    const double g = ((r > -1.48 && r < 0) || (r > 0 && r <= 1.571)) ? r + 3.14 : r;
    // The label point is the middle of the line, moved 6 plan units at right angles to it; g
    // decides the side. From (0, 0) to (100, 0), with r = 0, P is (50, 6).
    const PlanPoint P{(S.x + E.x) / 2 - 6 * std::sin(g), (S.y + E.y) / 2 + 6 * std::cos(g), 0};
    ++s_.SheetLabelCount;
    // Sheet 2 with FirstSheetNo 5 gives Prf-7-(1) for the first label. The plan and the paper get
    // the same string, so that one can be found from the other.
    const std::string label = "Prf-" + PlainNoBlank(Result(L_).Sheet + v_.FirstSheetNo) + "-(" +
                              std::to_string(s_.SheetLabelCount) + ")";
    Step([&] { t->PlanText(P, label, 2, a * common::kPi / 180, "sheet-index"); });
    Step([&] { t->PlanLine(S, P, "sheet-index"); });
    Step([&] { t->PaperText(s_.RunX, v_.BandBase + 2.3, label, 0.3, 0, PlotTarget::kKeepColour, ""); });
}

// Fills a wedge where the next invert is lower than this line's end, then, for block output and
// lines longer than 10, puts a section block halfway along the line. It relies on the run, crown
// and invert values that s_ holds for this position, so it cannot be moved ahead of the steps
// before it in Position.
void SheetPlotter::WedgeAndSectionBlock() {
    const model::SewerLine& L = Line(L_);
    const model::SewerLine& D = Line(Link(L_).Down);
    const double xe = s_.RunXEnd;
    if (s_.InvertYEnd > s_.NextInvertY) {
        // The wedge is 0.15 wide on the sheet, which is 1.5 of line length at a tenth, so this is
        // the next line's fall over that width. The last two corners coincide, which makes a
        // triangle.
        const double tipY = s_.NextInvertY - 1.5 * D.Slope;
        SolidPlot(c_, 10 * (xe - 0.1), 10 * (xe - 0.1), 10 * (xe + 0.05), 10 * (xe + 0.05), 10 * s_.InvertYEnd,
                  10 * s_.NextInvertY, 10 * tipY, 10 * tipY, mode());
    }
    if (mode() != kPlotBlockAttrib || !(L.Len > 10)) return;
    const model::LineResult& R = Result(L_);
    const bool canal = IsOpenCanal(L);
    const PlotBlock b = Insert(canal ? "BEDBLOCK" : "DIABLOCK", (s_.RunX + xe) / 2, s_.CrownYEnd - 3);
    const double wd = L.WaterDepth, f = s_.FirstDrop;
    // A line without a size shows its flow; the values that need a size
    // keep the block's empty texts.
    const bool sized = HasSize(L);
    Att(b, "BED", PrefixedPlain("B=", L.Dia, true));
    Att(b, "DIA", PrefixedPlain("D=", L.Dia, true));
    if (const std::optional<double> hd = DepthRatio(L)) Att(b, "H/D", PrefixedPlain("H/D=", RoundTo(*hd, 2)));
    if (sized) Att(b, "H", PrefixedPlain("H=", RoundTo(wd, 2)));
    Att(b, "Q", PrefixedPlain("Q=", RoundTo(R.Qd, 1)));
    if (sized) Att(b, "V", PrefixedPlain("v=", RoundTo(R.Vd, 1)));
    if (L.Drop >= 0.1f) Att(b, "DROP", PrefixedPlain("DRP=", L.Drop, true));
    if (f > 0 && f < L.Len) Att(b, "DROPLEN1", PrefixedPlain("DRL1=", RoundTo(f, 1)));
    // A spacing of 0 places no drops (a canal the design has not spaced).
    if (R.DropSpacing > 0 && R.DropSpacing < L.Len)
        Att(b, "DROPLEN", PrefixedPlain("DRL=", RoundTo(R.DropSpacing, 1)));
    if (const std::optional<double> fr = FroudeByDepth(L, R)) Att(b, "FR", PrefixedPlain("F=", RoundTo(*fr, 2)));
}

void SheetPlotter::AttributeBlocks() {
    if (mode() != kPlotBlockAttrib) return;
    const model::SewerLine& L = Line(L_);
    const model::LineResult& R = Result(L_);
    const std::int32_t down = Link(L_).Down, up = Link(L_).Up;
    const model::SewerLine& D = Line(down);
    const double h = s_.BaseTextHeight, mid = (s_.RunX + s_.RunXEnd) / 2;
    // With a base of 60 and a height step of 2 the columns stand at 60 - (8 + 14) = 38.
    const double tableTop = v_.BandBase - (4.0 * v_.ProfileHeightStep + 14);
    const auto whole = [](double v) { return common::RoundHalfEven(v); };
    const bool canal = IsOpenCanal(L);

    Step([&] {
        const PlotBlock b = Insert("text2", mid, tableTop);
        Att(b, "LINE#", Plain(L_));
        Att(b, "DIAMETER", Plain(L.Dia, true));
        if (L.Len > 10) Att(b, "LATERAL", L.LatName.Content());
        // The slope is written in per mille to one decimal: 0.00253 gives 25.3, which is rounded
        // to 25 and written as 2.5.
        Att(b, "SLOPE", FixedNumber(whole(10000.0 * L.Slope) / 10, 1));
        Att(b, "DIST", Plain(whole(L.Len)));
        Att(b, "QDESIGN", Plain(whole(10.0 * R.Qd) / 10));
        if (HasSize(L)) Att(b, "VDESIGN", FixedNumber(R.Vd, 2));
        Att(b, "AREA2", FixedNumber(L.AreaSub, 3));
        Att(b, "TAREA2", FixedNumber(R.AreaTotal, 2));
        if (canal && s_.FirstDrop <= L.Len) Att(b, "DROPLEN1", TrimLeft(Plain(whole(100 * s_.FirstDrop) / 100)));
        if (canal && R.DropSpacing > 0) Att(b, "DROPLEN", TrimLeft(Plain(whole(100.0 * R.DropSpacing) / 100)));
    });
    const double rot = s_.SlopeTextAngle * 3.14 / 180;
    Step([&] {
        const std::string t =
            PlainNoBlank(whole(10000.0 * L.Slope) / 10) + (L.Len > 15 ? " o/oo" : "");
        PaperText(mid - 0.4 - h / 2, s_.InvertY - 0.3 - (L.Len / 2.0) * L.Slope - h, t, 0.25, rot, Colour(8), "");
    });
    Step([&] {
        PaperText(mid - 0.4 - h / 2, s_.CrownY + 0.2 - (L.Len / 2.0 - 4) * L.Slope, PrefixedPlain("%%C", L.Dia, true),
                  0.25, rot, Colour(7), "");
    });
    double shift = 0;
    // Moves the end column of a very short line off the column before it. A line of length 3
    // covers 0.3 on the sheet; the shift of 0.6 - 0.3 = 0.3 leaves 0.6 between them when the run
    // goes to the right. A long line after such a short one gets the opposite shift, -0.3.
    if (L.Len < 4 && down > 0 && D.Len > 10) shift = 0.6 - L.Len / 10.0;
    if (L.Len > 10 && up > 0 && Line(up).Len < 4) shift = Line(up).Len / 10.0 - 0.6;
    Step([&] {
        const PlotBlock b = Insert("TEXT1", s_.RunXEnd + shift, tableTop);
        // The second invert and depth are filled in only when the two inverts differ by more than
        // 0.01: 102.50 against 102.30 is a step, 102.50 against 102.495 is not.
        const bool step = down > 0 && !OutOfRange(down) && std::fabs(static_cast<double>(D.InvUp) - L.InvDown) > 0.01;
        Att(b, "LATERAL", TrimView(L.LatName.View()));
        Att(b, "STATION", TrimView(L.St2.View()));
        Att(b, "MHNAME", TrimView(L.St2.View()));
        Att(b, "TYPE", TrimView(D.Conduit.View()));
        Att(b, "GR.EL", s_.GroundText);
        Att(b, "INV.EL", s_.InvertText);
        if (step) Att(b, "INV.EL1", FixedNumber(D.InvUp, 2).NoBlank());
        Att(b, "KM", IsPathEnd(L_) ? std::string("0+000") : Trim(common::FormatStation(Result(down).CumLen)));
        Att(b, "DEPTH", FixedNumber(whole(100.0 * (static_cast<double>(L.GrDown) - L.InvDown)) / 100, 2));
        if (step)
            Att(b, "DEPTH1", FixedNumber(whole(100.0 * (static_cast<double>(L.GrDown) - D.InvUp)) / 100, 2));
        Att(b, "CORDINATE", FixedNumber(L.X2, 1));
        Att(b, "CORDINATE1", FixedNumber(L.Y2, 1));
    });
}

void SheetPlotter::FrameBlock(int band) {
    const PlotBlock b = Insert("kadr", 0, v_.BandBase - (4.0 * h() + 14) - 10);
    // A band longer than its frame is drawn whole and named, not cut.
    if (PlotTarget* t = c_.targets.For(kPlotBlockAttrib); t && b)
        if (const std::optional<std::array<double, 2>> frame = t->BlockSpanX(b)) {
            // Keeps rounding in the summed lengths from reporting a band that just fits its frame.
            constexpr double kTolerance = 1e-6;
            if (s_.BandLeft < (*frame)[0] - kTolerance || s_.BandRight > (*frame)[1] + kTolerance)
                out_.pastFrame.push_back({band, s_.BandLeft, s_.BandRight, (*frame)[0], (*frame)[1]});
        }
    Att(b, "DWG", "DWG#" + PlainNoBlank(v_.FirstSheetNo + Result(PosLine(s_.BandLast)).Sheet));
    std::array<std::string, 3> dia, mh, len;
    int k = 0;
    const std::size_t rows = std::min<std::size_t>(s_.BandDiaCount.size(), static_cast<std::size_t>(d_.DiaCount) + 1);
    // Row 0 collects lines whose diameter has no row in the table (see LayoutPass), so the bill
    // starts at 1. It takes the first six diameters in use.
    for (std::size_t j = 1; j < rows && k < 6; ++j) {
        if (s_.BandDiaCount[j] <= 0) continue;
        // Six diameters share three slots: with 300, 400, 500 and 600 in use, the fourth goes back
        // to slot 0 and DIA1 reads "300 |600".
        const std::size_t slot = static_cast<std::size_t>(k % 3);
        const std::string sep = k >= 3 ? " |" : "";
        dia[slot] += sep + PlainNoBlank(d_.DiaTable[j].Dia, true);
        mh[slot] += sep + PlainNoBlank(s_.BandDiaCount[j]);
        len[slot] += sep + PlainNoBlank(s_.BandDiaLength[j]);
        ++k;
    }
    for (int i = 0; i < std::min(k, 3); ++i) {
        const std::string n = std::to_string(i + 1);
        Att(b, "DIA" + n, dia[static_cast<std::size_t>(i)]);
        Att(b, "MH" + n, mh[static_cast<std::size_t>(i)]);
        Att(b, "LEN" + n, len[static_cast<std::size_t>(i)]);
    }
}

// lno is a profile position, not a line number, so it goes through PosLine first. Run passes the
// last position of the upper band while it plots the lower one.
void SheetPlotter::ReferenceLabels(std::int32_t lno) {
    const std::int32_t line = PosLine(lno);
    TxtPlot(c_, 5, -3, s_.NoteColour, 0.4, -0.3, "",
            "DWG#(" + PlainNoBlank(v_.FirstSheetNo + Result(line).Sheet) + ")", mode());
    TxtPlot(c_, 5, -6, s_.NoteColour, 0.4, -0.3, "", Plain(Line(line).Package), mode());
}

}  // namespace talvo::profile::plotter::detail
