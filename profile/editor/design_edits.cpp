/*
 * Changes slopes, covers, drops, sizes and code letters of the lines selected in the profile, and
 * has the engine design the network again from the edited line. A selection is a range of
 * positions, which is first turned into line numbers; slope edits may take the whole range, the
 * others the line at its start. The outcome returned says whether line data was edited, whether a
 * re-design ran, and what to tell the user. New values must be in the line before the re-design,
 * which may replace them, so slopes are compared again afterwards.
 */
#include "profile/editor/design_edits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/counted.h"
#include "common/rounding.h"
#include "common/text.h"
#include "engine/criteria_check.h"
#include "engine/engine.h"
#include "engine/line_design.h"
#include "engine/pipe_choice.h"
#include "engine/size_stepping.h"

namespace talvo::profile::editor {

// Goes from the start position down to the end, skipping positions without a line: start 7 and end
// 5 give the lines at 7, 6 and 5. GrowSelection extends downstream towards lower positions, so the
// front is the line furthest upstream, where the re-design begins. An end above the start gives an
// empty list.
std::vector<std::int32_t> SelectedLines(const model::ProjectData& d, const ProfileSelection& sel) {
    std::vector<std::int32_t> lines;
    const std::int64_t lo = std::max<std::int64_t>(sel.end, 1);
    const std::int64_t hi = std::min<std::int64_t>(sel.start, model::LastPosition(d));
    for (std::int64_t p = hi; p >= lo; --p)
        if (const std::int32_t line = LineAtPosition(d, p)) lines.push_back(line);
    return lines;
}

bool HasCodeLetter(const model::SewerLine& s, char letter) {
    return common::FindNoCase(s.Status.View(), std::string_view(&letter, 1)) != std::string_view::npos;
}

// Puts the letter at the front of the status without looking whether it is there already; callers
// test that first. For letters other than D, leading blanks are dropped and at most six characters
// kept, so the result has seven at most: 'L' on "  E" gives "LE".
void AddCodeLetter(model::SewerLine& s, char letter) {
    if (letter == 'D') {
        s.Status = std::string(1, letter) + std::string(s.Status.View());
        return;
    }
    const std::string_view rest = common::TrimLeft(s.Status.View());
    s.Status = std::string(1, letter) + std::string(rest.substr(0, std::min<std::size_t>(6, rest.size())));
}

void RemoveCodeLetter(model::SewerLine& s, char letter) {
    const std::size_t at = common::FindNoCase(s.Status.View(), std::string_view(&letter, 1));
    // A blank takes the letter's place, so the other letters keep their columns. One occurrence is
    // removed.
    if (at != std::string_view::npos) s.Status.chars[at] = ' ';
}

namespace {

// SolveFrom on `e`; the log says where the re-design could not keep a given
// size, and what the re-designed lines break, as after Solve.
void RedesignFrom(engine::Engine& e, std::int32_t line) {
    engine::SolveFrom(e, line);
    engine::ReportDroppedGivenSizes(e);
    engine::NameBreaksFrom(e, line);
}

}  // namespace

void DesignEditor::Redesign(std::int32_t line) {
    // A line number outside the network leaves the design untouched.
    if (!d_.IsLine(line)) return;
    engine::Engine e(d_, sv_);
    RedesignFrom(e, line);
}

namespace {

float Single(double v) { return static_cast<float>(v); }

}  // namespace

// Gives every selected line the same slope, then designs once from the first of them. Designing
// inside the loop would work with lines still waiting for their slope.
EditOutcome DesignEditor::SetSlope(const ProfileSelection& sel, double slope) {
    const std::vector<std::int32_t> lines = SelectedLines(d_, sel);
    if (lines.empty()) return {};
    std::vector<GivenSlope> given;
    for (std::int32_t l : lines) {
        Line(l).Slope = Single(slope);
        // The slope is read back after it was narrowed to float. Keeping the double would make an
        // unchanged slope look different in SayWhenSlopesDoNotHold.
        given.push_back({l, Line(l).Slope});
    }
    Redesign(lines.front());
    SayWhenSlopesDoNotHold(given);
    return {true, true, {}};
}

EditOutcome DesignEditor::SetSlopeOfFirst(const ProfileSelection& sel, double slope) {
    // Takes the line at the start position alone, however far the selection reaches.
    const std::int32_t f = LineAtPosition(d_, sel.start);
    if (f == 0) return {};
    Line(f).Slope = Single(slope);
    const GivenSlope given{f, Line(f).Slope};
    Redesign(f);
    SayWhenSlopesDoNotHold({given});
    return {true, true, {}};
}

// The design chooses the slope of a line without a fixed slope: an edit the
// re-design overrides would otherwise look as if it did nothing. The first
// such line is named; the others of the selection are counted.
void DesignEditor::SayWhenSlopesDoNotHold(const std::vector<GivenSlope>& given) {
    const GivenSlope* first = nullptr;
    std::size_t others = 0;
    for (const GivenSlope& g : given) {
        // An exact comparison is right here, as both sides are floats and the given one was copied
        // from the line itself.
        if (!d_.IsLine(g.line) || Line(g.line).Slope == g.slope) continue;
        if (first) ++others;
        else first = &g;
    }
    if (!first) return;
    engine::Engine e(d_, sv_);
    // An SDF line keeps its slope too, but never below the least slope of its size.
    const char* why = HasCodeLetter(Line(first->line), 'S')
                          ? "an SDF line keeps a given slope only from the least slope of its size up"
                          : "mark it SDF to keep a given slope";
    char text[200];
    // Slopes are stored as plain ratios, so 0.005 is shown as 5.0 per mille.
    std::snprintf(text, sizeof text, ": the design gives %.1f per mille in place of %.1f; %s",
                  static_cast<double>(Line(first->line).Slope) * 1000, static_cast<double>(first->slope) * 1000, why);
    std::string said = "Slope of " + engine::LineNames(e, first->line) + text;
    if (others > 0)
        said += " (" + common::Counted(static_cast<std::int64_t>(others), "more selected line", "more selected lines") +
                " did not keep the slope given either)";
    sv_.Log(said);
}

// Adds to each line's own slope, so differences between the selected lines remain until the design
// runs.
EditOutcome DesignEditor::AddToSlope(const ProfileSelection& sel, double delta, bool redesign) {
    const std::vector<std::int32_t> lines = SelectedLines(d_, sel);
    if (lines.empty()) return {};
    std::vector<GivenSlope> given;
    for (std::int32_t l : lines) {
        Line(l).Slope = Single(Line(l).Slope + delta);
        given.push_back({l, Line(l).Slope});
    }
    // Without a re-design nothing can have overridden the slopes yet, so there is nothing to
    // compare or report.
    if (!redesign) return {true, false, {}};
    Redesign(lines.front());
    SayWhenSlopesDoNotHold(given);
    return {true, true, {}};
}

EditOutcome DesignEditor::SetCover(const ProfileSelection& sel, double mindep, bool redesign) {
    const std::int32_t f = LineAtPosition(d_, sel.start);
    if (f == 0) return {};
    Line(f).Mindep = Single(mindep);
    if (redesign) Redesign(f);
    return {true, redesign, {}};
}

EditOutcome DesignEditor::AddToCover(const ProfileSelection& sel, double delta, bool redesign) {
    const std::int32_t f = LineAtPosition(d_, sel.start);
    if (f == 0) return {};
    // SetCover finds the same line again from the selection, so the sum belongs to the line it is
    // written to.
    return SetCover(sel, Line(f).Mindep + delta, redesign);
}

EditOutcome DesignEditor::AddToDrop(const ProfileSelection& sel, double delta, bool redesign) {
    const std::int32_t f = LineAtPosition(d_, sel.start);
    if (f == 0) return {};
    // The sum is held between 0 and 1: a drop of 0.95 with 0.1 added becomes 1.
    Line(f).Drop = Single(std::clamp(Line(f).Drop + delta, 0.0, 1.0));
    if (redesign) Redesign(f);
    return {true, redesign, {}};
}

EditOutcome DesignEditor::SetDrop(const ProfileSelection& sel, double drop) {
    const std::int32_t f = LineAtPosition(d_, sel.start);
    if (f == 0) return {};
    Line(f).Drop = Single(drop);
    Redesign(f);
    return {true, true, {}};
}

// Gives the selected lines one slope that keeps their total fall, apart from rounding: each slope
// is weighted by its line's length.
EditOutcome DesignEditor::MeanSlope(const ProfileSelection& sel) {
    const std::vector<std::int32_t> lines = SelectedLines(d_, sel);
    if (lines.empty()) return {};
    double sl = 0;
    double len = 0;
    for (std::int32_t l : lines) {
        sl += Single(static_cast<double>(Line(l).Len) * Line(l).Slope);
        len += Line(l).Len;
    }
    // Stops before the division when the total length is zero or not a number; no line has been
    // changed by then.
    if (!(len > 0)) {
        const model::SewerLine& f = Line(lines.front());
        return {false, false,
                "Mean slope: the selected lines from " + std::string(f.St1.Trimmed()) + " have no length"};
    }
    // Rounds to four decimals. Length 100 at 0.01 and length 50 at 0.02 give 2 / 150 = 0.01333,
    // stored as 0.0133.
    const double mean = common::RoundHalfEven(10000 * sl / len) / 10000;
    std::vector<GivenSlope> given;
    for (std::int32_t l : lines) {
        Line(l).Slope = Single(mean);
        given.push_back({l, Line(l).Slope});
    }
    Redesign(lines.front());
    SayWhenSlopesDoNotHold(given);
    return {true, true, {}};
}

EditOutcome DesignEditor::ToggleSdf(const ProfileSelection& sel) {
    const std::int32_t f = LineAtPosition(d_, sel.start);
    if (f == 0) return {};
    if (HasCodeLetter(Line(f), 'S')) RemoveCodeLetter(Line(f), 'S');
    else AddCodeLetter(Line(f), 'S');
    // Changing this mark does not run the design; the outcome says so, and the slope stays as it
    // is for now.
    return {true, false, {}};
}

EditOutcome DesignEditor::ToggleDdf(const ProfileSelection& sel) {
    const std::int32_t f = LineAtPosition(d_, sel.start);
    if (f == 0) return {};
    if (HasCodeLetter(Line(f), 'D')) {
        RemoveCodeLetter(Line(f), 'D');
        // Taking the mark off designs at once, while putting it on leaves the present result
        // standing.
        Redesign(f);
        return {true, true, {}};
    }
    AddCodeLetter(Line(f), 'D');
    return {true, false, {}};
}

EditOutcome DesignEditor::ToggleLift(const ProfileSelection& sel) {
    const std::int32_t f = LineAtPosition(d_, sel.start);
    if (f == 0) return {};
    if (HasCodeLetter(Line(f), 'L')) RemoveCodeLetter(Line(f), 'L');
    else AddCodeLetter(Line(f), 'L');
    Redesign(f);
    return {true, true, {}};
}

EditOutcome DesignEditor::ToggleExist(const ProfileSelection& sel) {
    const std::int32_t f = LineAtPosition(d_, sel.start);
    if (f == 0) return {};
    model::SewerLine& s = Line(f);
    if (HasCodeLetter(s, 'E')) {
        // Brings back the slope put aside when the mark was set.
        s.Slope = s.SlopeIn;
        RemoveCodeLetter(s, 'E');
    } else {
        AddCodeLetter(s, 'E');
        s.SlopeIn = s.Slope;
        const std::int32_t up = d_.LineLinks[static_cast<std::size_t>(f)].Up;
        // Behind an upstream line that also has the mark, that line's slope is put aside instead:
        // with 0.004 here and 0.006 upstream, SlopeIn becomes 0.006, and taking the mark off later
        // gives 0.006.
        if (d_.IsLine(up) && HasCodeLetter(Line(up), 'E')) s.SlopeIn = Line(up).Slope;
    }
    Redesign(f);
    return {true, true, {}};
}

EditOutcome DesignEditor::StepSizeUp(const ProfileSelection& sel) {
    const std::int32_t f = LineAtPosition(d_, sel.start);
    if (f == 0) return {};
    engine::Engine e(d_, sv_);
    engine::StepLineSize(e, "F2", f);
    // The mark is added after the step and before the re-design, so the design sees the new size
    // together with its mark.
    if (Line(f).Status.View().find('D') == std::string_view::npos) AddCodeLetter(Line(f), 'D');
    RedesignFrom(e, f);
    return {true, true, {}};
}

EditOutcome DesignEditor::StepSizeDown(const ProfileSelection& sel) {
    const std::int32_t f = LineAtPosition(d_, sel.start);
    if (f == 0) return {};
    engine::Engine e(d_, sv_);
    engine::StepLineSize(e, "aF2", f);
    RedesignFrom(e, f);
    return {true, true, {}};
}

// Lets the line take a smaller pipe, with a slope to suit, unless its diameter equals the largest
// of those just upstream.
EditOutcome DesignEditor::DiaMinus(const ProfileSelection& sel) {
    const std::int32_t f = LineAtPosition(d_, sel.start);
    if (f == 0) return {};
    const auto& links = d_.LineLinks;
    const std::int32_t u = links[static_cast<std::size_t>(f)].Up;
    double b = 0;
    if (d_.IsLine(u)) {
        b = common::RoundHalfEven(Line(u).Dia);
        // The lines joined to the upstream one by Up2 and Up3 count too. With 250 upstream and 300
        // beside it the limit is 300, so a line of 300 is refused. Without an upstream line the
        // limit stays 0.
        for (std::int32_t other : {links[static_cast<std::size_t>(u)].Up2, links[static_cast<std::size_t>(u)].Up3})
            if (d_.IsLine(other) && Line(other).Dia > b) b = common::RoundHalfEven(Line(other).Dia);
    }
    if (Line(f).Dia == b) return {false, false, "Cannot Reduce Diameter"};
    engine::Engine e(d_, sv_);
    const engine::SmallerPipe smaller = engine::CalcSmallerPipeSlope(e, f);
    Line(f).Dia = Single(smaller.dia);
    // If no slope was worked out for the smaller pipe, 0 is used and a positive slope stays as it
    // is.
    const double s = smaller.slopeWritten ? smaller.slope : 0;
    // A slope that is too flat is lifted to 0.001 above the one needed: 0.003 where 0.004 is
    // needed becomes 0.005.
    if (Line(f).Slope < s) Line(f).Slope = Single(s + 0.001);
    RedesignFrom(e, f);
    return {true, true, {}};
}

EditOutcome DesignEditor::DiaPlus(const ProfileSelection& sel) {
    const std::int32_t f = LineAtPosition(d_, sel.start);
    if (f == 0) return {};
    Redesign(f);
    // No line value is set here, so the outcome reports a re-design without an edit.
    EditOutcome out{false, true, {}};
    if (Line(f).Status.View().find('S') != std::string_view::npos) out.message = "SDF Line\nCannot Change Slope";
    return out;
}

EditOutcome DesignEditor::ToggleConduit(const ProfileSelection& sel) {
    const std::int32_t f = LineAtPosition(d_, sel.start);
    if (f == 0) return {};
    model::SewerLine& s = Line(f);
    // Upper case first, so that "r" counts as "R" and turns into "C". Any other content, an empty
    // one included, becomes "R".
    s.Conduit = common::ToUpper(s.Conduit.View());
    s.Conduit = s.Conduit.Content() == "R" ? "C" : "R";
    Redesign(f);
    return {true, true, {}};
}

// Runs the design again from the first selected line with its values as they stand, so the outcome
// reports no edit.
EditOutcome DesignEditor::RedesignFirst(const ProfileSelection& sel) {
    const std::int32_t f = LineAtPosition(d_, sel.start);
    if (f == 0) return {};
    Redesign(f);
    return {false, true, {}};
}

}  // namespace talvo::profile::editor
