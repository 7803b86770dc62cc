#pragma once
// The design edits of the profile window on the line records: slope, cover,
// drop, size, code letters and conduit kind of the selected lines. Each
// edit that re-designs runs the engine from the first selected line
// downstream (SolveFrom) and logs the criteria those lines break, as Solve
// does; the drawing changes only when the results are written to the plan.
//
// A selection is a run of profile positions `end`..`start` (end <= start);
// the first selected line F is the line at `start`. Positions that name no
// line are skipped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services.h"
#include "model/project_data.h"
#include "model/sheeting.h"

namespace talvo::profile::editor {

struct ProfileSelection {
    std::int32_t start = 0;   // SelStart: the first (upstream) position
    std::int32_t end = 0;     // SelEnd: the last (downstream) position
};

// The line at profile position p, 0 when no sheet holds p.
using model::LineAtPosition;
// The lines of the selection, from `start` down to `end`.
std::vector<std::int32_t> SelectedLines(const model::ProjectData& d, const ProfileSelection& sel);

// Code letters in SewerLine.Status.
bool HasCodeLetter(const model::SewerLine& s, char letter);   // either case
// "S", "L", "E": the letter before the first six characters (leading blanks
// removed); "D": before the whole code, the last character lost.
void AddCodeLetter(model::SewerLine& s, char letter);
// The first occurrence (either case) becomes a blank.
void RemoveCodeLetter(model::SewerLine& s, char letter);

// What an edit ended with; `message` is a message box text, empty for none.
struct EditOutcome {
    bool changed = false;       // a record changed
    bool redesigned = false;    // SolveFrom ran
    std::string message;
};

class DesignEditor {
public:
    DesignEditor(model::ProjectData& data, engine::Services& services) : d_(data), sv_(services) {}

    // SolveFrom(F) on a fresh engine; nothing for line 0.
    void Redesign(std::int32_t line);

    // Every selected line gets `slope` (m/m); re-design from F.
    EditOutcome SetSlope(const ProfileSelection& sel, double slope);
    // F alone gets `slope` (leaving the slope box).
    EditOutcome SetSlopeOfFirst(const ProfileSelection& sel, double slope);
    // Adds `delta` (m/m) to every selected line's slope; re-design when asked.
    EditOutcome AddToSlope(const ProfileSelection& sel, double delta, bool redesign);
    EditOutcome SetCover(const ProfileSelection& sel, double mindep, bool redesign = true);
    EditOutcome AddToCover(const ProfileSelection& sel, double delta, bool redesign);
    // The drop is held within 0..1 m.
    EditOutcome AddToDrop(const ProfileSelection& sel, double delta, bool redesign);
    EditOutcome SetDrop(const ProfileSelection& sel, double drop);
    // Length-weighted mean slope of the selection, rounded to 0.0001; a
    // selection without length is refused with a message.
    EditOutcome MeanSlope(const ProfileSelection& sel);

    EditOutcome ToggleSdf(const ProfileSelection& sel);     // "SDF", key S
    EditOutcome ToggleDdf(const ProfileSelection& sel);     // "DDF", key D
    EditOutcome ToggleLift(const ProfileSelection& sel);    // "Lift"
    EditOutcome ToggleExist(const ProfileSelection& sel);   // "Exist"
    EditOutcome StepSizeUp(const ProfileSelection& sel);    // F2
    EditOutcome StepSizeDown(const ProfileSelection& sel);  // Alt+F2
    EditOutcome DiaMinus(const ProfileSelection& sel);      // "Dia -"
    EditOutcome DiaPlus(const ProfileSelection& sel);       // "Dia+"
    EditOutcome ToggleConduit(const ProfileSelection& sel); // "R/C"
    EditOutcome RedesignFirst(const ProfileSelection& sel); // the diameter-selection slider

private:
    // A slope an edit gave a line, as stored.
    struct GivenSlope {
        std::int32_t line;
        float slope;
    };
    void SayWhenSlopesDoNotHold(const std::vector<GivenSlope>& given);
    model::SewerLine& Line(std::int32_t i) { return d_.SewerLines[static_cast<std::size_t>(d_.IsLine(i) ? i : 0)]; }
    model::ProjectData& d_;
    engine::Services& sv_;
};

}  // namespace talvo::profile::editor
