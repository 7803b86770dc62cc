// The texts of a line: prepared once per position, then written as free
// texts along the profile (annotated profile) or as values in the band rows
// (table profile); the labels of a path's or band's upstream manhole; and
// the hydraulic notes.

#include <cmath>

#include "common/format.h"
#include "common/leading_number.h"
#include "common/rounding.h"
#include "profile/plotter/line_hydraulics.h"
#include "profile/plotter/sheet_plotter.h"

namespace talvo::profile::plotter::detail {

namespace {
// The letter must be passed in upper case, because the text is converted before the search.
bool HasLetter(std::string_view text, char letter) { return Upper(text).find(letter) != std::string::npos; }
double Num(std::string_view s) { return common::ReadLeadingNumber(s); }
std::string NoBlanks(std::string_view s) {
    std::string r;
    for (char c : s)
        if (c != ' ') r += c;
    return r;
}
}  // namespace

// Fills the texts of the line's downstream manhole and the slope angle in the shared state, then
// hands over to the writer of the current profile type. Both writers read those fields, so they
// rely on being called from here, after the fields are set.
void SheetPlotter::LineTexts() {
    const model::SewerLine& L = Line(L_);
    const std::int32_t down = Link(L_).Down;
    s_.MhNameText = Trim(L.St2.View());
    s_.GroundText = FixedNumber(L.GrDown, 2).NoBlank();
    s_.InvertText = FixedNumber(L.InvDown, 2).NoBlank();
    s_.NextInvertText.clear();
    // A downstream line out of range is left off whole, its level too.
    if (down > 0 && !OutOfRange(down)) {
        // A step of 1 cm or less counts as the same level, and the second invert text stays empty.
        // Inverts of 98.20 and 98.15 differ by 0.05, so both are written.
        const float step = static_cast<float>(static_cast<double>(Line(down).InvUp) - L.InvDown);
        if (std::fabs(step) > 0.01f) s_.NextInvertText = FixedNumber(Line(down).InvUp, 2).NoBlank();
    }
    // One unit across stands for 10 m and one unit up for 1 m, hence the factor 10. A slope of
    // 0.01 is drawn at atan(0.1) = 5.71 degrees, giving 354.29 so that the text runs downhill with
    // the pipe.
    s_.SlopeTextAngle = 360 - std::atan(10.0 * L.Slope) * 180 / common::kPi;
    if (v_.ProfileType == 1)
        AnnotatedTexts();
    else if (v_.ProfileType == 2)
        TableRows();
}

void SheetPlotter::TableRows() {
    const model::SewerLine& L = Line(L_);
    const model::LineResult& R = Result(L_);
    const std::int32_t down = Link(L_).Down;
    if (!DrawsRowTexts()) return;
    const double h = s_.BaseTextHeight, x = s_.RunX, xe = s_.RunXEnd;
    const auto n = [](const std::string& t) { return static_cast<double>(t.size()); };
    // Slope per thousand, rounded to one decimal: 0.01234 becomes 123.4, rounds to 123 and gives
    // 12.3.
    const std::string slopeText = PlainNoBlank(common::RoundHalfEven(static_cast<double>(L.Slope) * 10000) / 10);
    std::string diaText = PlainNoBlank(L.Dia, true);
    if (HasLetter(L.Status.View(), 'E')) diaText += " (Exist)";

    if (Visible(10)) {
        RowText(xe, -0.1 - h / 2, 10, common::FormatNumber(L.X2, 2));
        RowText(xe, h + 0.3, 10, common::FormatNumber(L.Y2, 2));
    }
    if (Visible(9)) {
        const std::string depth = common::FormatNumber(static_cast<double>(L.GrDown) - L.InvDown, 2);
        RowText(xe, -0.1 - h / 2, 9, depth);
        if (down > 0 && !OutOfRange(down)) {
            const std::string next = common::FormatNumber(static_cast<double>(L.GrDown) - Line(down).InvUp, 2);
            // The depths are compared as printed, not as stored, so the choice agrees with what
            // the reader sees. Depths of 2.50 and 2.58 are both written; 2.50 and 2.54 give only
            // the first.
            if (std::fabs(Num(depth) - Num(next)) > 0.05) RowText(xe, h + 0.3, 9, next);
        }
    }
    if (Visible(2)) RowText(xe, -0.1 - h / 2, 2, s_.GroundText);
    if (Visible(3)) {
        RowText(xe, -0.1 - h / 2, 3, s_.InvertText);
        // Called even when the second invert is empty; RowText then still handles the row's line
        // and divider.
        RowText(xe, h + 0.3, 3, s_.NextInvertText);
    }
    if (Visible(4)) RowText(x, h + 0.3, 4, std::string(L.LatName.Content()));
    if (Visible(5)) {
        const std::string t = common::FormatNumber(L.Len, 0);
        // Shifts the text back by 0.1 per character to centre it roughly on its place: "125" moves
        // by 0.3 plus half a text height.
        RowText(x, -0.1 * n(t) - h / 2, 5, t);
    }
    if (Visible(6)) {
        const std::string t = common::FormatStation(R.CumLen);
        RowText(x, Row(6).Middle == 1 ? -n(t) * h / 3.8 : 0, 6, t);
    }
    if (Visible(7)) RowText(x, Row(7).Middle == 1 ? -0.1 * n(diaText) - h / 2 : 0, 7, diaText);
    if (Visible(8)) RowText(x, -0.07 * n(slopeText) - h / 2, 8, slopeText);
    if (Visible(1)) RowText(xe, -0.1 * n(s_.MhNameText), 1, s_.MhNameText);
    // Rows 11, 14 and 15 carry no value of their own: they repeat the text
    // current before them (the slope, the velocity), as they always have.
    // The velocity of a line without a size stays empty.
    std::string text = slopeText;
    // The text is updated before visibility is tested, so hiding row 12 or 13 does not change what
    // the rows after it repeat. Moving the assignments behind the Visible test would break that.
    for (int r = 11; r <= 15; ++r) {
        if (r == 12) text = common::FormatNumber(R.Qd, 1);
        if (r == 13) text = HasSize(L) ? common::FormatNumber(R.Vd, 2) : std::string();
        const std::string shown = NoBlanks(text);
        const double off = Row(r).Middle == 1 ? -0.1 * n(shown) : 0;
        if (Visible(r)) RowText(x, off, r, shown);
    }
}

// Writes the texts directly in sheet coordinates. The slope and the diameter follow the pipe at
// its middle, while names and levels stand upright at the manholes. InvertY and CrownY must
// already belong to the current line.
void SheetPlotter::AnnotatedTexts() {
    const model::SewerLine& L = Line(L_);
    const double h = s_.BaseTextHeight, d = s_.WallOffset;
    const double mid = (s_.RunX + s_.RunXEnd) / 2, xe = s_.RunXEnd, bb = v_.BandBase;
    const double len = L.Len, slope = L.Slope;
    const std::string slopeText =
        PlainNoBlank(common::RoundHalfEven(static_cast<double>(L.Slope) * 10000) / 10) + s_.SlopeSuffix;
    const std::string diaText = v_.DiaPrefix + PlainNoBlank(L.Dia, true);
    const double yl = bb - (4.0 * v_.ProfileHeightStep + 17) - h;

    // InvertY is the level at the upstream end, so half the line's fall is taken off to reach the
    // middle: 50 m at 0.01 lowers the text by 0.25. The further 0.3 and the text height keep it
    // below the invert.
    Tx(mid - 0.4 - h / 2, s_.InvertY - 0.3 - (len / 2) * slope - h, Colour(8), h, s_.SlopeTextAngle, slopeText);
    // In picture mode the name is written whether or not row 1 is visible, with a height adapted
    // to the screen. The next condition covers only the modes above it, so the name is not written
    // twice.
    if (mode() == kPlotPicture) Tx(xe - d, bb + 2.2 + h, Colour(1), ScreenFixedHeight(h), 90, s_.MhNameText);
    if (Visible(1) && mode() > kPlotPicture) Tx(xe - d, bb + 2.2 + h, Colour(1), h, 90, s_.MhNameText);
    if (Visible(2)) Tx(xe - d, yl, Colour(2), h, 90, "G.E. " + s_.GroundText);
    if (Visible(3)) Tx(xe + 0.3 + h / 2, yl, Colour(3), h, 90, "I.E. " + s_.InvertText);
    if (Visible(3) && !s_.NextInvertText.empty()) Tx(xe + 0.8 + h / 1.5, yl, Colour(3), h, 90, "I.E. " + s_.NextInvertText);
    if (Visible(4)) Tx(xe + 0.8 + h / 1.5, yl, Colour(4), h, 90, "I.E. " + s_.NextInvertText);
    if (Visible(5)) Tx(s_.RunX + 0.3 + h / 2, bb + 2 + h, Colour(5), h, 90, common::FormatStation(Result(L_).CumLen));
    Tx(mid - 0.4 - h / 2, s_.CrownY + 0.2 - (len / 2 - 4) * slope, Colour(7), h, s_.SlopeTextAngle, diaText);
    const std::string status = Upper(L.Status.View());
    if (status.find('L') != std::string::npos) Tx(s_.RunX + 0.2, s_.GroundY + 0.5, 14, h, 0, "LIFT  ST.");
    const bool e = status.find('E') != std::string::npos, sd = status.find('S') != std::string::npos,
               dd = status.find('D') != std::string::npos;
    const double mx = mid - 0.8 - h / 2, my = bb + 2.3;
    // E takes precedence over S and D, so a status of "ED" reads "Exist". S and D together have
    // their own text, and a status with none of the three letters writes nothing here.
    if (e)
        Tx(mx, my, 12, h, 0, "Exist");
    else if (dd && !sd)
        FixedTx(kPlotPicture, mx, my, 12, h, 0, "DDF");
    else if (sd && !dd)
        FixedTx(kPlotPicture, mx, my, 12, h, 0, "SDF");
    else if (sd && dd)
        FixedTx(kPlotPicture, mx, my, 12, h, 0, "S,D");
}

// Writes one value into a band row together with the row's ruling. The divider stands at anchorX
// itself; offsetX and the row's own shift move only the value. A row with two values at a manhole
// is passed through here twice.
void SheetPlotter::RowText(double anchorX, double offsetX, int r, std::string_view value) {
    const model::ProfileRow& row = Row(r);
    if (!DrawsRowTexts()) return;
    const std::string hspace = Upper(row.HSpace.View());
    if (hspace.find('M') != std::string::npos)
        s_.RowShiftX = Num(row.HSpace.View().substr(1)) + (s_.RunXEnd - s_.RunX) / 2;
    else
        s_.RowShiftX = Num(row.HSpace.View());
    // RowY counts downwards, and each height step moves the rows down by 4 units. With BandBase
    // 100, RowY 3 and a step of 2 the row line lies at 100 + 2 - 3 - 8 = 91.
    const double lineY = v_.BandBase + 2 - Num(row.RowY.View()) - 4.0 * h();
    const int c23 = Colour(23);
    // Block attribute mode leaves out the ruling, but the value and the row name are still
    // plotted.
    const bool draws = mode() != kPlotBlockAttrib;
    if (draws) Ln(s_.FrameLeft, lineY, s_.FrameRight, lineY, c23, "");
    if (row.DivideLen > 0 && draws) Ln(anchorX, lineY + row.DivideLen, anchorX, lineY, c23, "");
    TxtPlot(c_, anchorX + s_.RowShiftX + offsetX, lineY + row.VSpace, Colour(r), Num(row.TextHeight.View()),
            row.Rotation, RowStyle(r), value, mode());
    // Positions fall towards the downstream end while x grows, so BandLast is the left edge of the
    // band. The row name is written only there, left of the first line.
    if (L_ == PosLine(s_.BandLast))
        TxtPlot(c_, s_.RunX - 3 - s_.BaseTextHeight, lineY + row.VSpace, Colour(r), 0.35, 0, Stored(row.Style),
                Stored(row.Name), mode());
    // The last line of a band or path has no neighbour to draw the divider at its right end, so it
    // is closed here.
    if ((L_ == PosLine(s_.BandFirst) || IsPathEnd(L_)) && row.DivideLen > 0 && draws)
        Ln(s_.RunXEnd, lineY + row.DivideLen, s_.RunXEnd, lineY - row.VSpace, c23, "");
}

// Labels the upstream end of the current line, which no line before it has labelled when a path or
// band begins. It overwrites the ground and invert texts that LineTexts sets for the downstream
// end, so these fields must not be carried from one method to the other.
void SheetPlotter::UpstreamManholeLabels() {
    const model::SewerLine& L = Line(L_);
    const std::int32_t u = Link(L_).Up;
    // Bound before u is tested; values of U reach the sheet only under drop or twoDepths, and both
    // require an upstream line within range.
    const model::SewerLine& U = Line(u);
    const double t = s_.BaseTextHeight, x = s_.RunX, bb = v_.BandBase;
    const int s = h();
    s_.GroundText = FixedNumber(L.GrUp, 2).NoBlank();
    s_.InvertText = FixedNumber(L.InvUp, 2).NoBlank();
    // An upstream line out of range is left off whole, its level too.
    const bool shown = u > 0 && !OutOfRange(u);
    const bool drop = shown && std::fabs(static_cast<float>(static_cast<double>(U.InvDown) - L.InvUp)) > 0.01f;
    if (drop) {
        // With a drop the incoming invert takes the first place and the line's own invert the
        // second, matching their order along the profile. An incoming 98.50 and an own 98.20 are
        // written in that order.
        s_.NextInvertText = s_.InvertText;
        s_.InvertText = FixedNumber(U.InvDown, 2).NoBlank();
    } else {
        s_.NextInvertText.clear();
    }
    const std::string name = TrimLeft(Stored(L.St1));
    const double gu = L.GrUp, iu = L.InvUp, dia = L.Dia / 1000.0;
    if (v_.ProfileType == 1) {
        const double yl = bb - (4.0 * s + 17) - t;
        if (Visible(2)) Tx(x - 0.1 - t / 2, yl, Colour(2), t, 90, "G.E. " + s_.GroundText);
        if (mode() == kPlotPicture) Tx(x - 0.2 - t / 2, bb + 2.2 + t, Colour(1), ScreenFixedHeight(t), 90, name);
        if (Visible(1) && mode() > kPlotPicture) Tx(x - 0.2 - t / 2, bb + 2.2 + t, Colour(1), t, 90, name);
        if (Visible(3)) Tx(x + 0.3 + t / 2, yl, Colour(3), t, 90, "I.E. " + s_.InvertText);
        if (Visible(3) && !s_.NextInvertText.empty())
            Tx(x + 0.8 + t / 1.5, yl, Colour(3), t, 90, "I.E. " + s_.NextInvertText);
    } else if (v_.ProfileType == 2) {
        const std::string depthOwn = common::FormatNumber(gu - iu, 2);
        const std::string depthIn = common::FormatNumber(gu - U.InvDown, 2);
        const bool twoDepths = shown && std::fabs(Num(depthIn) - Num(depthOwn)) > 0.05;
        if (Visible(2)) RowText(x, -0.1, 2, s_.GroundText);
        // Depth to the invert less the diameter: ground 100.00, invert 97.50 and a diameter of
        // 0.30 give 2.20.
        if (Visible(11)) RowText(x, 0.3, 11, common::FormatNumber(gu - iu - dia, 2));
        if (Visible(11) && twoDepths) RowText(x, -0.1 - t / 2, 11, common::FormatNumber(gu - U.InvDown - dia, 2));
        if (Visible(3)) RowText(x, -0.1, 3, s_.InvertText);
        if (Visible(3)) RowText(x, t + 0.3, 3, s_.NextInvertText);
        if (Visible(1)) RowText(x, 0.1 - 0.1 * static_cast<double>(L.St1.Trimmed().size()), 1, name);
        if (Visible(9)) RowText(x, t + 0.3, 9, depthOwn);
        if (Visible(9) && twoDepths) RowText(x, -0.1 - t / 2, 9, depthIn);
    }
    if (mode() != kPlotBlockAttrib) return;
    // From here on only block attribute mode applies. The block is placed before its attributes
    // because Att needs the reference that Insert returns.
    const PlotBlock b = Insert("TEXT1", x, bb - (4.0 * s + 14));
    // A cancel is noted with the profile position and leaves by exception, so none of the
    // attributes below are written.
    if (c_.esc.EscPressed()) {
        c_.reporter.SetProgress(0);
        NoteEsc("at the manhole label of profile position " + std::to_string(p_));
        throw PlotCancelled{};
    }
    // Rounds to whole centimetres with ties to even before the number is formatted: 1.234 becomes
    // 1.23.
    const auto cm = [](double v) { return common::RoundHalfEven(v * 100) / 100; };
    Att(b, "STATION", TrimView(L.St1.View()));
    Att(b, "MHNAME", TrimView(L.St1.View()));
    Att(b, "TYPE", Stored(L.Conduit));
    Att(b, "GR.EL", FixedNumber(gu, 2).NoBlank());
    Att(b, "INV.EL", FixedNumber(iu, 2).NoBlank());
    // The attributes ending in EL1, DEPTH1 and COVER1 are set only for a drop; otherwise this
    // method leaves them untouched.
    if (drop) Att(b, "INV.EL1", FixedNumber(U.InvDown, 2).NoBlank());
    Att(b, "KM", TrimLeft(common::FormatStation(Result(L_).CumLen)));
    Att(b, "DEPTH", FixedNumber(cm(gu - iu), 2));
    if (drop) Att(b, "DEPTH1", FixedNumber(cm(gu - U.InvDown), 2));
    Att(b, "CORDINATE", FixedNumber(L.X1, 1));
    Att(b, "CORDINATE1", FixedNumber(L.Y1, 1));
    Att(b, "COVER", FixedNumber(gu - iu - dia, 2));
    if (drop) Att(b, "COVER1", FixedNumber(cm(gu - U.InvDown - dia), 2));
}

// Works in two stages: depths, length and minimum depth for each line it is called on, then the
// flow values only for the line at the end of the selection or when row 21 is visible.
void SheetPlotter::HydraulicInfo() {
    if (v_.HydraulicInfo != 1) return;
    const model::SewerLine& L = Line(L_);
    const model::LineResult& R = Result(L_);
    const model::ProfileRow& row = Row(21);
    const std::int32_t u = Link(L_).Up, down = Link(L_).Down;
    const double t = s_.BaseTextHeight, d = s_.WallOffset, bb = v_.BandBase;
    const double x0 = s_.RunX + 0.5;
    const int s = h(), c = Colour(21);
    const double yd = bb - (4.0 * s + 12) + 0.1;
    const double gu = L.GrUp, iu = L.InvUp;

    Tx(s_.RunX + 0.3, yd, c, t - 0.05, 90, common::FormatNumber(gu - iu, 2));
    if (u > 0 && !OutOfRange(u)) {
        const double inDown = Line(u).InvDown;
        Tx(s_.RunX - d, yd, c, t - 0.05, 90, common::FormatNumber(gu - inDown, 2));
        // Height of the drop between the incoming and the own invert, placed 2 units above the
        // depth: 98.50 against 98.20 gives 0.30.
        Tx(s_.RunX - d, yd + 2, c, t - 0.05, 90, common::FormatNumber(inDown - iu, 2));
    }
    // Within a path the following line labels the shared manhole from its upstream side; at the
    // path's end the downstream depths have to be written here.
    if (IsPathEnd(L_)) {
        Tx(s_.RunXEnd - d, yd, c, t - 0.05, 90, common::FormatNumber(static_cast<double>(L.GrDown) - L.InvDown, 2));
        if (down > 0 && !OutOfRange(down))
            Tx(s_.RunXEnd + 0.3, yd, c, t - 0.05, 90,
               common::FormatNumber(static_cast<double>(L.GrDown) - Line(down).InvUp, 2));
    }
    // The spacing steps are used as their bounded values; the stored row is
    // left as the engineer configured it.
    double hs = Num(row.HSpace.View());
    // The two limits differ: hs is capped at 1, whereas m above 4 falls back to 1. A stored 6
    // therefore becomes 1, while 4 stays 4.
    if (hs > 1) hs = 1;
    double m = row.Middle;
    if (m > 4) m = 1;
    const double rot = row.Rotation;
    FixedTx(kPlotPicture, x0 + hs, bb + 3, c, t - 0.05, rot, "l=" + Plain(L.Len, true));
    FixedTx(kPlotPicture, x0 + 2 * hs, bb + 1.5, c, t - 0.05, rot, "MinDep=" + common::FormatNumber(L.Mindep, 2));
    if (!(PosLine(v_.SelEnd) == L_ || Visible(21))) return;
    const double th = Num(row.TextHeight.View());
    const auto two = [](double v) { return TrimLeft(common::FormatNumber(v, 2)); };
    // A line without a size shows its flow; velocity, depth and Froude
    // number need a size, and the Froude number a water surface.
    const bool sized = HasSize(L);
    Tx(x0, bb - 8.4 - 4.0 * s, c, th, rot, "Qd=" + two(R.Qd));
    if (sized) Tx(x0 + hs, bb - 9 - 4.0 * s + m, c, th, rot, "Vd=" + two(R.Vd));
    if (sized) Tx(x0 + 3 * hs, bb - 10.5 - 4.0 * s + 3 * m, c, th, rot, "h=" + two(L.WaterDepth));
    Tx(x0 + 3 * hs, bb - 11.5 - 4.0 * s + 3 * m, c, th, rot, "droplen=" + two(R.DropSpacing));
    // Without a Froude number the whole text is left out, its label included.
    if (const std::optional<double> froude = FroudeBySurface(L, R))
        FixedTx(kPlotPicture, x0 + 3 * hs, bb - 12.5 - 4.0 * s + 3 * m, c, th, rot, "Froud=" + two(*froude));
}

}  // namespace talvo::profile::plotter::detail
