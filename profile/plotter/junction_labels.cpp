// Labels at the manholes where a band's run of lines meets other lines:
// the diameter prefix and slope suffix of the target, the inflow labels of
// the other lines ending at a junction, and the stubs and labels where a
// band starts inside a path or breaks off.

#include <cmath>

#include "common/format.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "model/sheeting.h"
#include "profile/plotter/sheet_plotter.h"

namespace talvo::profile::plotter::detail {

namespace {
// Only the text is raised to upper case, so the letter must be passed as a capital; a small letter
// would find nothing.
bool HasLetter(std::string_view text, char letter) { return Upper(text).find(letter) != std::string::npos; }
}  // namespace

// The texts follow the current line L_. Output modes above the picture get the CAD diameter code
// %%c, and the picture gets no sign; conduit "R" gets "U " in both. A mode below the picture keeps
// the DiaPrefix it had, while SlopeSuffix is set in every mode. BandStart and BandEnd build their
// labels from both values, so this must have run for the line first.
void SheetPlotter::Prefixes() {
    const bool canal = Line(L_).Conduit.Content() == "R";
    if (mode() == kPlotPicture)
        v_.DiaPrefix = canal ? "U " : "";
    else if (mode() > kPlotPicture)
        v_.DiaPrefix = canal ? "U " : "%%c";
    s_.SlopeSuffix = mode() == kPlotPicture ? "%o" : " o/oo";
}

void SheetPlotter::InflowLabels() {
    const model::LineLink& link = Link(L_);
    // Positions fall in the downstream direction, so p_ - 1 is the next line down. Inflows are
    // labelled here only where the band runs on into this line's own downstream line. A third
    // upstream line is also passed over when there is no second.
    if (!(link.Up2 > 0 && PosLine(p_ - 1) == link.Down)) return;
    const double lb = s_.LevelBase;
    const std::int32_t up2 = link.Up2, up3 = link.Up3;
    // A line out of range leaves no label at its level.
    if (!OutOfRange(up2)) Step([&] { InflowLabel(up2, L_, s_.RunXEnd, Line(up2).InvDown - lb, 1.8); });
    // The third line's leader bends to the other side (-0.7 against 1.8), which keeps the two
    // labels apart at one manhole.
    if (up3 > 0 && !OutOfRange(up3)) Step([&] { InflowLabel(up3, L_, s_.RunXEnd, Line(up3).InvDown - lb, -0.7); });
}

// The label of line `ffrom` where it ends at the downstream manhole of
// `j2`: a leader from its end invert, its origin, size and slope, its end
// invert and, in block output, the "FROM" block.
void SheetPlotter::InflowLabel(std::int32_t ffrom, std::int32_t j2, double X, double Y, double D) {
    // The match in InflowLabels does not itself rule out a Down of 0, so a line with no downstream
    // line is turned away here.
    if (Link(j2).Down == 0) return;
    const model::SewerLine& F = Line(ffrom);
    const model::SewerLine& J = Line(j2);
    const double H = v_.BandBase, h = s_.BaseTextHeight;
    const int format = model::SheetFormat(d_);
    const double e = (format == 1 || format == 3) ? 0 : 1.2;
    const int rowc = Colour(22);
    const bool lp = v_.ShowPathNumbers == 1;
    const std::string lateral = "L" + PlainNoBlank(PathOf(ffrom));

    Tx(X - 0.075, Y, s_.NoteColour, h, 0, "0");
    // With more than 5 units between the end invert and the band base the leader goes up,
    // otherwise it goes down. Going up, its height r is the room, at most 15: with H 20 and Y 8 it
    // ends at Y + 12, which is H, plus e.
    const double room = H - Y;
    double s = 0, r = 0;
    if (room > 5) {
        s = 2.2;
        r = room < 15 ? room : 15;
        Ln(X, Y, X + D, Y + 2, rowc, "");
        Ln(X + D, Y + 2, X + D, Y + r + e, rowc, "");
        if (lp) {
            Tx(X + D + 0.3, Y + s - 1.2, 60, h + 0.1, 90, lateral);
            if (mode() == kPlotBlockAttrib) FixedTx(kPlotLineText, X + D + 0.3, Y + s - 1.2, 3, h + 0.1, 90, lateral);
        }
    } else {
        // Here s is normally negative, as the label stands below the invert. Dia is divided by
        // 1000 to match the levels: inverts 10.0 (J) and 10.5 (F) with Dia 300 give -4.8, and e of
        // 1.2 makes it -6. The cast rounds everything except e to single precision.
        s = static_cast<float>(static_cast<double>(J.InvDown) - F.InvDown - J.Dia / 1000.0 - 4) - e;
        r = s + 5;
        if (Y - s > H - 15) {
            // This puts the label's foot 12.5 below the band base whatever the invert: with H 20
            // and Y 18, s is -10.5, the foot is at 7.5 and r becomes -5.5.
            s = H - 12.5 - Y;
            r = s + 5;
        }
        Ln(X, Y, X + D, Y - 2, rowc, "");
        Ln(X + D, Y - 2, X + D, Y + s, rowc, "");
        if (lp) {
            Tx(X + D + 0.1, Y + s - 1.2, 60, h + 0.1, 90, lateral);
            if (mode() == kPlotBlockAttrib) FixedTx(kPlotLineText, X + D + 0.1, Y + s - 1.2, 3, h + 0.1, 90, lateral);
        }
    }
    const std::string sign = mode() > kPlotPicture ? " %%C" : " ";
    // The slope is shown per thousand with one decimal: 0.01234 becomes 123.4, rounds to 123 and
    // prints as 12.3.
    const std::string label = "FROM " + std::string(F.St1.Content()) + sign + PlainNoBlank(F.Dia, true) + "-" +
                              Plain(common::RoundHalfEven(static_cast<double>(F.Slope) * 10000) / 10);
    Tx(X + D - 0.1, Y + s, rowc, h - 0.05, 90, label);
    Step([&] {
        std::string level = "I.E. " + common::FormatNumber(F.InvDown, 2);
        // The sheet that shows a line of another package is not ours to name.
        if (v_.SheetRefLabels && F.Package == J.Package) {
            // The index is tested while still a double, before the cast, and the throw comes ahead
            // of the Tx, so a line without a listed sheet gets no level text. Its "FROM" label is
            // already drawn by then.
            const double idx = common::RoundHalfEven(Result(ffrom).Sheet);
            if (idx < 0 || idx >= static_cast<double>(d_.SheetList.size()))
                throw std::out_of_range("Subscript out of range (sheet of line " + std::to_string(ffrom) + ")");
            level += Plain(d_.SheetList[static_cast<std::size_t>(idx)].SheetNo + v_.FirstSheetNo);
        }
        Tx(X + D + 0.4, Y + s, rowc, h - 0.05, 90, level);
    });
    if (mode() != kPlotBlockAttrib) return;

    const PlotBlock b = Insert("FROM", X + D, Y + r - 1);
    // The layer is named by its colour number and gets that colour before the PaperText below uses
    // the name. Without a block target there is nothing to set.
    Step([&] {
        if (PlotTarget* t = c_.targets.For(kPlotBlockAttrib)) t->SetLayerColour(std::to_string(rowc), rowc);
    });
    Step([&] { PaperText(X - 0.075, Y, "0", 0.25, 0, 256, std::to_string(rowc)); });
    // Esc is looked at after the block is inserted and before its attributes are filled, so a stop
    // here leaves the block standing with its values unset, which the note records.
    if (c_.esc.EscPressed()) {
        c_.reporter.SetProgress(0);
        NoteEsc("at the inflow label of profile position " + std::to_string(p_) + ", whose values are not filled in");
        return;
    }
    Att(b, "MH", "From " + Stored(F.St1));
    Att(b, "DIAS", "%%C" + PlainNoBlank(F.Dia, true) + "-" + common::FormatNumber(F.Slope * 1000.0, 1) + " o/oo");
    Att(b, "INV", "I.E." + common::FormatNumber(F.InvDown, 2));
    Att(b, "LATRAL", TrimView(F.LatName.View()));
    Att(b, "PACK", std::to_string(F.Package));
    Att(b, "DWG", "(DWG#" + Plain(v_.FirstSheetNo + Result(ffrom).Sheet) + ")");
}

void SheetPlotter::BandStart() {
    // BandLast is the upstream end of the band. Elsewhere, or with nothing upstream, only a head
    // line gets its manhole labels.
    if (!(p_ == s_.BandLast && Link(L_).Up > 0)) {
        if (IsHead(L_)) UpstreamManholeLabels();
        return;
    }
    // The stub and label of an upstream line out of range would stand at
    // its levels: it is left off whole.
    if (OutOfRange(Link(L_).Up)) {
        UpstreamManholeLabels();
        return;
    }
    const model::SewerLine& L = Line(L_);
    const std::int32_t u = Link(L_).Up;
    const model::SewerLine& U = Line(u);
    const double a = std::atan(10.0 * U.Slope);
    const double dd = static_cast<double>(U.InvDown) - L.InvUp;
    // The stub is one unit long and rises 10 x Slope over it, on top of the step dd between the
    // two inverts: slope 0.005, InvDown 10.2 and InvUp 10.0 put yi 0.25 above InvertY. Dividing
    // the diameter by cos(a) gives the sloping pipe's upright thickness.
    const double yi = s_.InvertY + 10.0 * U.Slope + dd;
    const double yc = yi + U.Dia / 1000.0 / std::cos(a);
    const bool right = s_.Direction != 2;
    const double tx = right ? s_.RunX - 1.8 : s_.RunX + 1.8;
    const double w = s_.WallOffset, t = s_.BaseTextHeight, x = s_.RunX;
    const double stubX = right ? x - 1 : x + 1;
    const double wallTop = s_.InvertY + dd + U.Dia / 1000.0;
    if (Visible(20)) {
        const int c = Colour(20);
        const std::string_view lty = Row(20).Style.View();
        // The wall is drawn in two pieces, this one and the last of the four, leaving it open
        // between the incoming pipe's invert and crown.
        Ln(x - w, s_.GroundY, x - w, wallTop, c, lty);
        Ln(x - w, s_.InvertY + dd, stubX, yi, c, lty);
        Ln(x - w, wallTop, stubX, yc, c, lty);
        Ln(x - w, s_.InvertY, x - w, s_.InvertY + dd, c, lty);
    }
    const std::string slope = PlainNoBlank(RoundTo(1000.0 * U.Slope, 1));
    if (Visible(1)) Tx(tx, yi - 0.6 + t / 2, s_.NoteColour, t - 0.05, 0, "FROM " + Trim(U.St1.View()));
    if (Visible(7)) Tx(tx, yc + 1 - t, Colour(7), t - 0.05, 0, v_.DiaPrefix + PlainNoBlank(U.Dia, true));
    if (Visible(8)) Tx(tx, yc + 0.4 - t, Colour(8), t - 0.05, 0, slope + s_.SlopeSuffix);
    if (v_.SheetRefLabels && Visible(1))
        Tx(tx, yi - 1 - t, s_.NoteColour, t - 0.05, 0, "DWG#(" + PlainNoBlank(Result(u).Sheet) + ")");
    if (mode() == kPlotBlockAttrib) {
        Step([&] {
            const PlotBlock b = Insert("NEXT-LAST", x - 2, yc);
            Att(b, "MH", "From" + Stored(U.St1));
            Att(b, "DIA", Plain(U.Dia, true));
            Att(b, "SLOPE", Plain(RoundTo(1000.0 * U.Slope, 1)) + "  O/OO");
            Att(b, "DWG", "DWG# " + PlainNoBlank(Result(u).Sheet));
        });
    }
    UpstreamManholeLabels();
}

void SheetPlotter::BandEnd() {
    const model::LineLink& link = Link(L_);
    // A band ends at its first position, or earlier where the next position holds some other line
    // and OutDown is 0. While the band continues, nothing below runs, including the BandX0 step at
    // the end.
    if (!(p_ == s_.BandFirst || (PosLine(p_ - 1) != link.Down && link.OutDown == 0))) return;
    const model::SewerLine& L = Line(L_);
    const double t = s_.BaseTextHeight, xe = s_.RunXEnd;
    // AxisLine takes no arguments, so the place of the axis is set beforehand.
    s_.AxisX = xe;
    AxisLine();
    // The stub and label of a downstream line out of range would stand at
    // its levels: it is left off whole.
    if (link.Down > 0 && !OutOfRange(link.Down)) {
        const std::int32_t dn = link.Down;
        const model::SewerLine& D = Line(dn);
        const double a = std::atan(10.0 * D.Slope);
        // An "F" in the downstream line's status, in either case, marks it as pumped: its stub
        // invert stays level instead of falling by 10 x Slope, and outside block output it also
        // gets the "Pump St." text.
        const bool pumped = HasLetter(D.Status.View(), 'F');
        const double yi = pumped ? s_.NextInvertY : s_.NextInvertY - 10.0 * D.Slope;
        const double wall = D.Dia / 1000.0 / std::cos(a);
        const double yc = yi + wall;
        const double ys = s_.NextInvertY + wall - 2.0 * D.Slope;
        const double tx = xe + 0.5 + t / 2;
        const double w = s_.WallOffset;
        const double stubX = s_.Direction != 2 ? xe + 1 : xe - 1;
        if (Visible(20)) {
            const int c = Colour(20);
            const std::string_view lty = Row(20).Style.View();
            Ln(xe - w, s_.NextInvertY, stubX, yi, c, lty);
            Ln(xe + w, ys, stubX, yc, c, lty);
        }
        const std::string slope = PlainNoBlank(RoundTo(1000.0 * D.Slope, 1));
        // Block output carries these values as attributes of one block instead of separate texts.
        if (mode() != kPlotBlockAttrib) {
            if (Visible(1)) {
                std::string name = Stored(D.St2);
                if (v_.ShowPathNumbers == 1) name += "(" + PlainNoBlank(PathOf(dn)) + ")";
                Tx(tx, yi - 0.7, s_.NoteColour, t, 0, "TO " + Trim(name));
            }
            if (Visible(7)) Tx(tx, yc + 1, Colour(7), t, 0, v_.DiaPrefix + PlainNoBlank(D.Dia, true));
            if (Visible(8)) Tx(tx, yc + 0.5, Colour(8), t, 0, slope + s_.SlopeSuffix);
            if (pumped && Visible(1)) Tx(xe - 0.3 - t, s_.CrownYEnd + 0.2, 14, t, 90, "Pump St.");
            if (v_.SheetRefLabels && Visible(1))
                Tx(tx, yi - 1.3, s_.NoteColour, t, 0, "DWG# " + PlainNoBlank(Result(dn).Sheet));
        } else {
            Step([&] {
                const PlotBlock b = Insert("NEXT-Last", xe, yc);
                Att(b, "MH", "TO " + Trim(D.St2.View()));
                Att(b, "DIA", "%%C" + common::PlainForm(D.Dia, common::Precision::Single));
                Att(b, "SLOPE", slope + "  O/OO");
                Att(b, "DWG", "DWG# " + PlainNoBlank(Result(dn).Sheet));
            });
        }
    }
    // The chainage of the line's downstream end: a path end's is kept for
    // later band ends; a band that ends inside a path shows its own.
    const std::string chainage = common::FormatStation(static_cast<double>(Result(L_).CumLen) - L.Len);
    // CumLen counts up to the line's upstream end, so taking off Len gives the downstream end: 350
    // less 50 is 300.
    if (IsPathEnd(L_)) v_.PathEndChainage = chainage;
    // Profile type 1 writes the chainage upright above the band base, type 2 puts it in row 6, and
    // other types show none. The row offset grows by a fifth of the text height per character: 8
    // characters at height 0.5 give -0.8.
    if (Visible(6)) {
        if (v_.ProfileType == 1)
            Tx(xe + 0.4 + t / 2, v_.BandBase + 2.2 + t, Colour(6), t, 90, chainage);
        else if (v_.ProfileType == 2)
            RowText(xe, -static_cast<double>(chainage.size()) * t / 5, 6, chainage);
    }
    s_.BandX0 += 5;
}

}  // namespace talvo::profile::plotter::detail
