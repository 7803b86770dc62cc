#pragma once
// The control panel as plain state: which controls are enabled, what each box
// lists and shows. The Qt panel only shows this state and forwards the
// user's clicks and choices; commands and tests drive it directly.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/panel/controls.h"

namespace talvo::app {

struct BoxState {
    std::vector<std::string> items;
    int chosen = -1;              // index into items, -1 when nothing is chosen
    std::string text;             // what the box shows (its edit text)
};

// The commands that work on the loaded records (and their results).
inline constexpr Control kRecordCommands[] = {
    Control::Solve, Control::Qsolve, Control::Latral, Control::Sewer, Control::View, Control::Output,
    Control::SetData, Control::OutToFile, Control::DsBlock, Control::Main, Control::InvertColour,
    Control::LargePipes, Control::SetDataBlock, Control::ColorZone};

class ControlPanel {
public:
    // The state right after the panel's initialisation: the enabled state of
    // program start, the option lists filled and their first choices made.
    ControlPanel();

    bool IsEnabled(Control c) const { return enabled_[IndexOf(c)]; }
    void SetEnabled(Control c, bool on);

    const BoxState& Box(Control box) const { return boxes_[IndexOf(box)]; }
    const std::string& Text(Control box) const { return Box(box).text; }
    // The chosen item's text, or empty when nothing is chosen.
    std::string ChosenItem(Control box) const;

    void ClearItems(Control box);
    // The sewer layer box keeps its list sorted (without regard to case).
    void AddItem(Control box, std::string item);
    void SetText(Control box, std::string text);
    // A choice made by the user or from code: shows the item and then runs the
    // box's choice handling. An index outside the list leaves no choice and
    // runs nothing.
    void Choose(Control box, int index);
    // Shows an item without running the choice handling (the loader's display
    // of the diameter selection class).
    void ShowChoice(Control box, int index);

    // Transitions of the enabling table.
    void ApplyStartEnabling();        // Start's step that opens the commands
    void ApplyCaptureCommand();       // Edit, Match, Set-lateral, Gelv, Elv-set, Region
    void ApplyLoadCompleted();        // end of Get Data or Project
    void ApplySolveCompleted();       // Solve whose network pass left no "Error"
    void ApplyQsolveCompleted();      // Qsolve that ran to its end
    void ApplyPackageScanCompleted(); // ">>" that was not cancelled
    // The loaded records no longer belong to the bound drawing: the
    // commands that work on them close, and the panel keeps the state each
    // had for the records' return.
    void ApplyRecordsReleased();
    // The drawing of the records is bound again: the commands that work on
    // them take back the state they had when released.
    void ApplyRecordsReturned();
    // A load replaced the records: what was kept for their return is void.
    void ApplyRecordsReplaced();
    // Whether the record commands are closed while the records' drawing is not bound.
    bool RecordsReleased() const { return heldRecordCommands_.has_value(); }

    // Called after any change of a control's state, so that a view can follow.
    std::function<void(Control)> onChanged;
    // The choice handling of the boxes (Dia Select, System, Active Document,
    // package); set by whoever binds the panel to the program's data.
    std::function<void(Control, int)> onChoice;
    // Asks the view to give the keyboard focus to a control.
    std::function<void(Control)> onFocus;

    void Focus(Control c) { if (onFocus) onFocus(c); }

private:
    void Changed(Control c) { if (onChanged) onChanged(c); }
    BoxState& MutableBox(Control box) { return boxes_[IndexOf(box)]; }

    std::array<bool, kControlCount> enabled_{};
    std::array<BoxState, kControlCount> boxes_{};
    // The record commands enabled when the records were released.
    std::optional<std::vector<Control>> heldRecordCommands_;
};

// The status bar along the panel's foot, twips.
inline constexpr int kStatusBarTwips = 372;

// Heights in twips of the main window, the panel, the log and the progress
// bar, by the panel's layout rules; the Text Window button toggles the log.
struct PanelLayout {
    int windowHeight = 0;
    int panelHeight = 0;
    int logHeight = 0;
    int progressTop = 0;
    int progressLeft = 2600;
    bool logVisible = true;
    int shownWindowHeight = 0;   // the height to return to when the log shows again

    static int PanelHeightForWindow(int windowHeight);
    static int LogHeightForPanel(int panelHeight);
    // The least window height that keeps every control above the status bar.
    static int WindowHeightForControls();
    // Applies the window rule and then the panel rule.
    void SetWindowHeight(int height);
    // Hides or shows the log and returns the window height the panel asks its
    // host for; the host's resize then runs SetWindowHeight.
    int ToggleTextWindow();
};

}  // namespace talvo::app
