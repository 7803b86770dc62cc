/*
 * Plots one profile sheet as up to two bands, the upper one first, and reports how it ended. Each
 * band is walked twice from its highest position to its lowest: a layout pass tallies the pipes
 * and marks the selection, then Position draws each line through a fixed chain of steps. The steps
 * hand values to each other through the shared plot state, which is cleared at the start of a run,
 * so their order matters. Cancelling and stopping travel as exceptions up to Run, which turns them
 * into the outcome. The number and trimming helpers at the top supply the texts, and the free
 * functions at the end serve the editor boxes, line types and sheet list.
 */
#include "profile/plotter/sheet_plot.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "cad/cad_errors.h"
#include "common/format.h"
#include "common/leading_number.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "profile/plotter/sheet_plotter.h"

namespace talvo::profile::plotter {

namespace detail {

// Strips blanks and NULs from both ends without copying: the result points into the caller's
// characters and must not outlive them.
std::string_view TrimView(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

// Removes blanks only, unlike TrimView, and leaves the right end alone. It suits numbers from
// Plain, which start with a blank when they are not negative.
std::string TrimLeft(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return std::string(s);
}

std::string Upper(std::string_view s) {
    std::string r(s);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

namespace {

// The numbers of a sheet repeat (diameters, flows and velocities to a
// decimal, depth ratios): the Str forms of the values met lately, by their
// bits, so that each is written once while it keeps turning up.
class StrForms {
public:
    // Looks the value up in its one slot and writes its form there on a miss. The returned view
    // points into that slot and stays good only until another value lands there, so copy it before
    // the next call. An empty view means the form was too long to keep.
    std::string_view Of(double v, bool single) {
        v += 0.0;   // -0 as 0
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        // Multiplying mixes the bits and the shift keeps the top 8, giving a slot from 0 to 255.
        // Two values can share a slot, so the test below compares the full bits and the precision;
        // the newcomer replaces the old one.
        Slot& s = slots_[((bits ^ (bits >> 29) ^ std::uint64_t{single}) * 0x9E3779B97F4A7C15ull) >> (64 - kBits)];
        if (s.size == 0 || s.bits != bits || s.single != single) {
            char buf[48];
            const char* end = common::WriteStrForm(buf, v, single ? common::Precision::Single : common::Precision::Double);
            const auto n = static_cast<std::size_t>(end - buf);
            if (n > sizeof s.text) return {};   // none as long as that: written each time
            // The slot is touched only after the length test, so a form that is too long leaves
            // the value kept there intact.
            s.bits = bits;
            s.single = single;
            s.size = static_cast<unsigned char>(n);
            std::memcpy(s.text, buf, n);
        }
        return {s.text, s.size};
    }

private:
    static constexpr int kBits = 8;
    struct Slot {
        std::uint64_t bits = 0;
        bool single = false;
        unsigned char size = 0;   // 0: empty (a Str form has a sign place at least)
        char text[30];
    };
    std::array<Slot, std::size_t{1} << kBits> slots_{};
};

// The result lies either in this thread's cache or in room, so the caller must keep room alive and
// use the text before asking for another number. The cache is thread_local and therefore needs no
// lock.
std::string_view StrForm(double v, bool single, char (&room)[48]) {
    thread_local StrForms forms;
    if (const std::string_view kept = forms.Of(v, single); !kept.empty()) return kept;
    const char* end = common::WriteStrForm(room, v + 0.0, single ? common::Precision::Single : common::Precision::Double);
    return {room, static_cast<std::size_t>(end - room)};
}

// The Str form without the blank before a non-negative number: it holds no
// other blank or NUL.
std::string_view NoBlankForm(double v, bool single, char (&room)[48]) {
    std::string_view s = StrForm(v, single, room);
    if (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

}  // namespace

// Keeps the sign place: 5 gives " 5" and -5 gives "-5". PlainNoBlank gives "5" for the first.
std::string Plain(double v, bool single) {
    char room[48];
    return std::string(StrForm(v, single, room));
}

std::string PlainNoBlank(double v, bool single) {
    char room[48];
    return std::string(NoBlankForm(v, single, room));
}

PrefixedPlain::PrefixedPlain(std::string_view prefix, double v, bool single) {
    // Bounds the joined text at 16 + 47 = 63 characters, since the copies below do not check the
    // room in text_. "D=" with 300 becomes "D=300".
    if (prefix.size() > 16) throw std::length_error("PrefixedPlain: prefix over 16 chars");
    char room[48];
    const std::string_view s = NoBlankForm(v, single, room);
    std::memcpy(text_, prefix.data(), prefix.size());
    std::memcpy(text_ + prefix.size(), s.data(), s.size());   // a Str form is at most 47 chars
    size_ = prefix.size() + s.size();
}

double RoundTo(double v, int decimals) { return common::RoundToDecimals(v, decimals); }

SheetPlotter::SheetPlotter(PlotContext& c) : c_(c), d_(c.data), v_(c.view), s_(c.state) {}

// Index 0 passes the test, so a caller that got 0 from PosLine or from a link reads row 0 here
// instead of getting an exception.
const model::SewerLine& SheetPlotter::Line(std::int64_t i) const {
    if (i < 0 || i >= static_cast<std::int64_t>(d_.SewerLines.size())) throw std::out_of_range("Subscript out of range");
    return d_.SewerLines[static_cast<std::size_t>(i)];
}

const model::LineLink& SheetPlotter::Link(std::int64_t i) const {
    if (i < 0 || i >= static_cast<std::int64_t>(d_.LineLinks.size())) throw std::out_of_range("Subscript out of range");
    return d_.LineLinks[static_cast<std::size_t>(i)];
}

model::LineResult& SheetPlotter::Result(std::int64_t i) {
    if (i < 0 || i >= static_cast<std::int64_t>(d_.LineResults.size())) throw std::out_of_range("Subscript out of range");
    return d_.LineResults[static_cast<std::size_t>(i)];
}

std::int32_t SheetPlotter::PosLine(std::int64_t p) const {
    // Position 0 and positions past the list show no line.
    if (p < 0 || p >= static_cast<std::int64_t>(d_.LineLinks.size())) return 0;
    return d_.LineLinks[static_cast<std::size_t>(p)].PosLine;
}

// An index outside the table yields a default row shared by all callers instead of throwing, so
// callers can read its fields without a test.
const model::PathRow& SheetPlotter::Path(std::int64_t k) const {
    static const model::PathRow kNone{};
    if (k < 0 || k >= static_cast<std::int64_t>(d_.PathTable.size())) return kNone;
    return d_.PathTable[static_cast<std::size_t>(k)];
}

const model::ProfileRow& SheetPlotter::Row(int r) const {
    if (r < 0 || r >= model::kProfileRowCount) throw std::out_of_range("Subscript out of range");
    return d_.ProfileRows[static_cast<std::size_t>(r)];
}

bool SheetPlotter::Visible(int r) const { return Row(r).Visible.View() == "Y"; }

std::string SheetPlotter::RowStyle(int r) const { return Trim(Row(r).Style.View()); }

// The selection may have been made in either direction: SelStart 7 and SelEnd 3 select positions 3
// to 7, both included.
bool SheetPlotter::Selected(std::int32_t p) const {
    const std::int32_t lo = std::min(v_.SelStart, v_.SelEnd), hi = std::max(v_.SelStart, v_.SelEnd);
    return lo <= p && p <= hi;
}

// Gives a text height in sheet units that covers 32 * h pixels whatever the zoom. For h = 0.3, a
// ScaleHeight of 90 and 900 pixels it is 0.96, or 9.6 pixels.
double SheetPlotter::ScreenFixedHeight(double h) const {
    const double pixels = v_.PicturePixelHeight > 0 ? v_.PicturePixelHeight : 900;
    return 32 * h * v_.ScaleHeight / pixels;
}

// Counts the error in the outcome and goes on. The hook, when set, takes the message in place of
// the log.
void SheetPlotter::ShowError(std::string_view description) {
    ++out_.errors;
    const std::string text = "Err#" + std::string(description);
    if (c_.hooks.showError)
        c_.hooks.showError(text);
    else
        c_.reporter.LogMessage(text);
}

// Without a block target this returns an empty block, which callers test before using it directly.
// A missing definition is handled by defining the formats and inserting once more.
PlotBlock SheetPlotter::Insert(std::string_view name, double x, double y, double xScale, double yScale) {
    PlotTarget* t = c_.targets.For(kPlotBlockAttrib);
    if (!t) return {};
    try {
        return t->InsertBlock(name, x, y, xScale, yScale, 0.0);
    } catch (const cad::BlockNotDefined&) {
        // Define the formats once per plot; a block still missing after that
        // is a failure of this step.
        if (formatsDefined_ || !c_.hooks.defineFormatBlocks) throw;
        // Set before the hook runs, so a hook that throws is not called again for the next block.
        formatsDefined_ = true;
        c_.hooks.defineFormatBlocks();
        return t->InsertBlock(name, x, y, xScale, yScale, 0.0);
    }
}

void SheetPlotter::PaperText(double x, double y, std::string_view text, double height, double rot, int colour,
                             std::string_view layer) {
    if (PlotTarget* t = c_.targets.For(kPlotBlockAttrib)) t->PaperText(x, y, text, height, rot, colour, layer);
}

// Called at the start of a band. It puts the progress display back to rest before throwing,
// because Run's handler for PlotCancelled only sets the flag.
void SheetPlotter::EscCheck() {
    if (!c_.esc.EscPressed()) return;
    c_.reporter.SetProgress(0);
    c_.reporter.SetPercentText("");
    c_.reporter.SetStatus("Ready");
    NoteEsc("at the start of the band of profile positions " + std::to_string(s_.BandLast) + " to " +
            std::to_string(s_.BandFirst));
    throw PlotCancelled{};
}

// The first place noted wins; later calls leave it as it is.
void SheetPlotter::NoteEsc(std::string where) {
    if (s_.EscStop.empty()) s_.EscStop = std::move(where);
}

// Plots positions gno to lno as the upper band and kno to mno as the lower one; a band whose first
// position is 0 or less is skipped. The state is cleared first, so nothing from an earlier plot
// carries over in it.
PlotOutcome SheetPlotter::Run(std::int32_t gno, std::int32_t lno, std::int32_t kno, std::int32_t mno) {
    // However the plot ends, the next redraw goes to the picture again.
    struct ModeReset {
        ProfileView& v;
        ~ModeReset() {
            if (v.PlotMode > kPlotPicture) v.PlotMode = kPlotPicture;
        }
    } reset{v_};

    try {
        c_.esc.Open();
        v_.PathShift = 0;
        s_ = PlotState{};
        s_.NoteColour = Colour(24);
        Step([&] { EditorBoxes(); });
        s_.BaseTextHeight = (mode() == kPlotPicture && v_.ProfileType == 1) ? 0.4 : 0.3;
        if (mode() == kPlotLineText) {
            // In this mode the style of row 1 can set the text height, if it reads as a number
            // strictly between 0 and 0.5: "0.35" is taken, while "0.5" or a word keeps 0.3.
            const double v = common::ReadLeadingNumber(Row(1).Style.View());
            if (v > 0 && v < 0.5) s_.BaseTextHeight = v;
        }
        c_.reporter.SetProgress(0);
        // Finds the highest RowY among the visible rows 1 to 16, and never less than 0. Band uses
        // it to make room above the profile.
        s_.RowTop = 0;
        for (int r = 1; r <= 16; ++r)
            if (Upper(Row(r).Visible.View()) == "Y")
                s_.RowTop = std::max(s_.RowTop, common::ReadLeadingNumber(Row(r).RowY.View()));
        s_.SheetLabelCount = 0;
        // One more than the table's diameters, because index 0 takes the lines that match none. A
        // negative count is treated as 0.
        const std::size_t diaRows = static_cast<std::size_t>(std::max(0, d_.DiaCount)) + 1;

        if (gno > 0) {
            s_.BandLast = lno;
            s_.BandFirst = gno;
            s_.BandDiaLength.assign(diaRows, 0.0);
            s_.BandDiaCount.assign(diaRows, 0);
            // With h() = 2 and a plan 20 high the base is 24 + 48.2 + 10 + 10 = 92.2; without the
            // plan it is 16 + 48.2 + 10 = 74.2. A mono sheet keeps the base already in the view.
            if (v_.PlanDraw && !v_.MonoSheet)
                v_.BandBase = (h() + 1) * 8 + 48.2 + v_.PlanHeight / 2 + 10;
            else if (!v_.PlanDraw && !v_.MonoSheet)
                v_.BandBase = h() * 8 + 48.2 + 10;
            Band();
            if (mode() == kPlotBlockAttrib) {
                Step([&] {
                    if (c_.hooks.drawPlanStrip) c_.hooks.drawPlanStrip(c_, s_.BandLast, s_.BandFirst);
                });
                // The frame comes after Band because it reads the band's extents and the diameter
                // tallies, which Band fills.
                Step([&] { FrameBlock(1); });
            }
        }
        if (kno > 0) {
            s_.BandLast = mno;
            s_.BandFirst = kno;
            v_.BandBase = h() * 4 + 22;
            // The tallies start again here, so that the second frame bills only its own band.
            s_.BandDiaLength.assign(diaRows, 0.0);
            s_.BandDiaCount.assign(diaRows, 0);
            // The labels name the upper band's last line: a sheet without an
            // upper band (mono sheets, the last of an odd count) has none.
            if (v_.SheetRefLabels && gno > 0 && lno > 0) Step([&] { ReferenceLabels(lno); });
            Band();
            Step([&] {
                if (c_.hooks.drawPlanStrip) c_.hooks.drawPlanStrip(c_, s_.BandLast, s_.BandFirst);
            });
            if (mode() == kPlotBlockAttrib) Step([&] { FrameBlock(2); });
        }
        out_.completed = true;
    } catch (const PlotCancelled&) {
        out_.cancelled = true;
    } catch (const PlotStopped& e) {
        out_.stopped = true;
        out_.failure = e.message;
        c_.reporter.LogMessage("Profile plot stopped: " + e.message);
    }

    out_.escStop = s_.EscStop;
    // ModeReset acts only when Run returns, so mode() still selects the target just plotted into.
    // A failed target overrides the completed flag set above.
    PlotTarget* target = c_.targets.For(mode());
    if (target && target->Failed()) {
        out_.completed = false;
        out_.outputFailed = true;
        out_.failure = target->FailureText();
        c_.reporter.LogMessage(out_.failure);
    }
    return out_;
}

void SheetPlotter::Band() {
    EscCheck();
    const std::int32_t first = s_.BandFirst, last = s_.BandLast;
    // Positions outside the position list would show no line: say so once.
    const auto positions = static_cast<std::int64_t>(d_.LineLinks.size()) - 1;
    // Index 0 is no position, so the valid range is 1 to size - 1. The size is made signed first:
    // an empty list gives -1 and is reported here instead of wrapping round to a huge number.
    if (first < 1 || last > positions) {
        ShowError("Subscript out of range (profile positions " + std::to_string(first) + " to " +
                  std::to_string(last) + ")");
        return;
    }
    // The path of the band's last position sets the direction for the whole band: from 83.4
    // leftwards for option 2, otherwise from 8.4 rightwards.
    s_.Direction = Path(PathOf(PosLine(last))).DrawOption == 2 ? 2 : 1;
    s_.BandX0 = s_.Direction == 2 ? 83.4 : 8.4;
    s_.RunX = s_.BandX0;
    // Runs before anything else of the band is drawn, so the selection box is sent to the target
    // ahead of the lines that lie over it.
    LayoutPass();
    s_.BandX0 = s_.Direction == 2 ? 83.4 : 8.4;
    if (s_.BaseTextHeight > 0.5) s_.BaseTextHeight = 0.5;
    if (s_.RowTop > 26 && v_.ProfileType == 2 && v_.BandBase > 40) v_.BandBase = v_.BandBase + s_.RowTop - 22;
    Step([&] { KeyPlanFrame(); });

    // Before the band's first line nothing has been drawn: a shift there
    // stands at the band's start and has no upstream invert to mark.
    s_.RunXEnd = s_.BandX0;
    s_.BandLeft = s_.BandRight = s_.BandX0;
    s_.InvertYEnd = std::numeric_limits<double>::lowest();
    for (std::int32_t p = last; p >= first; --p) {
        try {
            // BandEnded stops only this band; Run goes on with its plan strip and frame.
            // PlotCancelled and PlotStopped are not caught here and end the whole plot.
            Position(p);
        } catch (const BandEnded&) {
            break;
        }
        PlotTarget* t = c_.targets.For(mode());
        if (t && t->Failed()) break;   // nothing more can be written
    }
}

void SheetPlotter::LayoutPass() {
    const double sign = s_.Direction == 2 ? -1.0 : 1.0;
    for (std::int32_t p = s_.BandLast; p >= s_.BandFirst; --p) {
        Step([&] {
            const std::int32_t L = PosLine(p);
            const model::SewerLine& line = Line(L);
            // A diameter with no table row, or with a row beyond the tallies, is counted under 0.
            std::size_t k = static_cast<std::size_t>(std::max(0, model::FindDiaRow(d_, line.Dia)));
            if (k >= s_.BandDiaCount.size()) k = 0;
            s_.BandDiaCount[k] += 1;
            // The sum is rounded to a whole number at each line: 10.4 and then 10.4 give 10 and
            // then 20.
            s_.BandDiaLength[k] = common::RoundHalfEven(s_.BandDiaLength[k] + line.Len);
            // A line with nothing downstream adds one more, as it has a manhole at both ends:
            // three lines in a row that end there count 4.
            if (Link(L).Down == 0) s_.BandDiaCount[k] += 1;
            // Ten units of length make one on the sheet: a line of 45 runs from 8.4 to 12.9, or
            // from 83.4 to 78.9 when drawn leftwards.
            s_.RunXEnd = s_.RunX + sign * line.Len / 10;
            if (Selected(p)) {
                if (mode() == kPlotPicture)
                    if (PlotTarget* t = c_.targets.For(kPlotPicture)) {
                        // The colour is read as a number from row 0's style and clamped to
                        // 0xFFFFFF, since converting an out-of-range double to an integer is
                        // undefined.
                        const double colour = common::ReadLeadingNumber(Row(0).Style.View());
                        t->FilledBox(s_.RunX, v_.BandBase + 4.5, s_.RunXEnd, v_.BandBase - (h() * 4 + 14),
                                     static_cast<std::uint32_t>(std::clamp(colour, 0.0, 16777215.0)));
                    }
                v_.BandRef = v_.BandBase;
            }
            s_.RunX = s_.RunXEnd;
            // Leaves a gap of 5 before the next path.
            if (IsPathEnd(L)) s_.RunX += sign * 5;
        });
    }
}

// Draws one position. It starts where the previous one ended (BandX0) and passes its own end on
// the same way. A position without a line is reported and skipped, leaving the start where it was.
void SheetPlotter::Position(std::int32_t p) {
    p_ = s_.PlotPos = p;
    L_ = s_.PlotLine = PosLine(p);
    if (L_ < 1 || L_ > d_.LineCount) {
        ShowError("Subscript out of range (no line at profile position " + std::to_string(p) + ")");
        return;
    }
    v_.PathShift = Path(PathOf(L_)).StepCount;
    s_.RunX = s_.BandX0;

    Step([&] { KeyPlanLine(); });
    Step([&] { SheetIndexLabel(); });
    Step([&] { LevelBase(); });
    Step([&] { PathFrame(); });
    Step([&] { RangeCheck(); });   // may end the band
    Step([&] { Shifts(); });
    Step([&] { SheetValues(); });
    // Widens the band's extents by both ends of this line and its frame, for FrameBlock to compare
    // with the block's span. Minimum and maximum take both ends, so a leftward run works too.
    s_.BandLeft = std::min({s_.BandLeft, s_.RunX, s_.RunXEnd, s_.FrameLeft});
    s_.BandRight = std::max({s_.BandRight, s_.RunX, s_.RunXEnd, s_.FrameRight});
    Step([&] { WedgeAndSectionBlock(); });
    Step([&] { Prefixes(); });
    Step([&] { InflowLabels(); });
    // Hands the end over as the next start. RunX itself stays at this line's start, because later
    // steps such as AttributeBlocks still take the middle from RunX and RunXEnd.
    s_.BandX0 = s_.RunXEnd;
    Step([&] { BandStart(); });
    Step([&] { BandEnd(); });
    Step([&] { LineTexts(); });
    Step([&] { AttributeBlocks(); });
    Step([&] { HydraulicInfo(); });
    // The next position's ground starts where this one ends.
    s_.GroundY = s_.GroundYEnd;
}

void SheetPlotter::EditorBoxes() { FillEditorBoxes(d_, v_); }

}  // namespace detail

// Shows the line at SelEnd in the editor boxes. If the position or its line is out of range it
// returns early and the boxes keep their contents.
void FillEditorBoxes(const model::ProjectData& data, ProfileView& view) {
    using detail::Upper;
    const std::int64_t p = view.SelEnd;
    if (p < 0 || p >= static_cast<std::int64_t>(data.LineLinks.size())) return;
    const std::int32_t L = data.LineLinks[static_cast<std::size_t>(p)].PosLine;
    if (L < 0 || L >= static_cast<std::int32_t>(data.SewerLines.size()) ||
        L >= static_cast<std::int32_t>(data.LineResults.size()))
        return;
    const model::SewerLine& s = data.SewerLines[static_cast<std::size_t>(L)];
    const model::LineResult& r = data.LineResults[static_cast<std::size_t>(L)];
    const bool canal = Upper(s.Conduit.Content()) == "R";
    // Label10 is written for canals only. The count is of drops between equal stretches: 100 long
    // at a spacing of 25 is 4 stretches, so n=3.
    view.DropControlsEnabled = canal;
    // A canal without drop spacing (of no length) has no drops; the count
    // of the line shown before is not left standing for it.
    if (canal && r.DropSpacing > 0)
        view.Label10 = "Drop: n=" + common::PlainForm(common::RoundHalfEven(s.Len / r.DropSpacing) - 1);
    else if (canal)
        view.Label10 = "Drop: n=0";
    view.Text8d = common::PlainForm(detail::RoundTo(s.Drop, 2));
    view.Text2 = common::PlainForm(common::RoundHalfEven(static_cast<double>(s.Slope) * 10000) / 10);
    view.Text3 = common::PlainForm(detail::RoundTo(s.Mindep, 2));
}

// Measures from the higher ground level to the lower invert, whichever ends they are at: grounds
// 105 and 104 with inverts 102 and 101 give 4.
double LevelSpan(const model::SewerLine& line) {
    return std::max<double>(line.GrUp, line.GrDown) - std::min<double>(line.InvUp, line.InvDown);
}

std::vector<std::string> SheetLineTypes(const model::ProjectData& data) {
    // The rows whose style the lines take, and how: trimmed (RowStyle), as
    // stored, or both (the project line's grid lines take it trimmed).
    struct Use {
        int row;
        bool trimmed, stored;
    };
    // This table must follow the drawing code: a row whose style is drawn in another form needs
    // its flag changed here. Row 20 has both, as the key plan passes its style untrimmed.
    static constexpr Use kUses[] = {{17, true, false}, {18, false, true}, {19, true, false}, {20, true, true}};
    std::vector<std::string> names;
    const auto add = [&](std::string_view form) {
        std::string name = NormaliseLineType(form);
        // Compared after normalising, so forms that come out the same are listed once, in the
        // order first met; empty names are dropped.
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    };
    for (const Use& u : kUses) {
        const std::string_view style = data.ProfileRows[static_cast<std::size_t>(u.row)].Style.View();
        if (u.trimmed) add(detail::TrimView(style));
        if (u.stored) add(style);
    }
    return names;
}

PlotOutcome PlotSheet(PlotContext& ctx, std::int32_t firstA, std::int32_t lastA, std::int32_t firstB,
                      std::int32_t lastB) {
    detail::SheetPlotter plotter(ctx);
    return plotter.Run(firstA, lastA, firstB, lastB);
}

PlotOutcome PlotSheetAt(PlotContext& ctx, std::int32_t sheet) {
    if (sheet < 0 || sheet >= static_cast<std::int32_t>(ctx.data.SheetList.size())) {
        // Run is not reached on this way out, so its ModeReset cannot bring the mode back to the
        // picture and it is done here.
        if (ctx.view.PlotMode > kPlotPicture) ctx.view.PlotMode = kPlotPicture;
        PlotOutcome none;
        none.failure = "No profile sheet " + std::to_string(SheetNumber(ctx.view, sheet));
        return none;
    }
    const model::ProfileSheet& s = ctx.data.SheetList[static_cast<std::size_t>(sheet)];
    return PlotSheet(ctx, s.FirstA, s.LastA, s.FirstB, s.LastB);
}

}  // namespace talvo::profile::plotter
