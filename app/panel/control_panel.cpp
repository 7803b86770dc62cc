/*
 * Keeps the panel's state apart from its widgets: which controls are enabled, what the boxes list
 * and show, and the heights of the panel's parts in twips. SetEnabled and the box methods report
 * through Changed, and the Apply methods use them to switch groups of controls as work moves from
 * start through load to design. Commands closed while their records are away wait in
 * heldRecordCommands_ until ApplyRecordsReturned reopens them or ApplyRecordsReplaced drops the
 * list. PanelLayout derives its measures from one window height.
 */
#include "app/panel/control_panel.h"

#include <algorithm>
#include <initializer_list>

#include "common/text.h"

namespace talvo::app {
namespace {

bool LessNoCase(const std::string& a, const std::string& b) {
    return common::ToUpper(a) < common::ToUpper(b);
}

template <std::size_t N>
std::vector<std::string> Items(const std::array<std::string_view, N>& list) {
    return {list.begin(), list.end()};
}

}  // namespace

// Writes the state directly rather than through SetEnabled or SetText, so no Changed is reported
// while the panel is being built.
ControlPanel::ControlPanel() {
    for (const ControlSpec& spec : ControlSpecs()) enabled_[IndexOf(spec.id)] = spec.enabledAtStart;

    MutableBox(Control::ValueBox).text = "20";
    MutableBox(Control::InvertBaseBox).text = "0";
    MutableBox(Control::DocumentBox).text = " ";

    // The system box shows its designed text until Start chooses an item.
    BoxState& system = MutableBox(Control::SystemBox);
    system.items = Items(kSystemItems);
    system.text = "Conventional";
    MutableBox(Control::DiaSelectBox).items = Items(kDiaSelectItems);
    BoxState& latname = MutableBox(Control::LatnameOptionBox);
    latname.items = Items(kLatnameItems);
    latname.chosen = 0;
    latname.text = latname.items[0];
    BoxState& mhname = MutableBox(Control::MhnameOptionBox);
    mhname.items = Items(kMhnameItems);
    mhname.chosen = 0;
    mhname.text = mhname.items[0];
    BoxState& package = MutableBox(Control::PackageBox);
    package.items = {"All"};
    package.chosen = 0;
    package.text = "All";
}

void ControlPanel::SetEnabled(Control c, bool on) {
    // An unchanged state reports nothing, so the Apply methods can be repeated without needless
    // updates.
    if (enabled_[IndexOf(c)] == on) return;
    enabled_[IndexOf(c)] = on;
    Changed(c);
}

// Gives an empty string when nothing is chosen. Text typed into a box is not a chosen item; Text
// returns that.
std::string ControlPanel::ChosenItem(Control box) const {
    const BoxState& b = Box(box);
    if (b.chosen < 0 || b.chosen >= static_cast<int>(b.items.size())) return {};
    return b.items[static_cast<std::size_t>(b.chosen)];
}

void ControlPanel::ClearItems(Control box) {
    BoxState& b = MutableBox(box);
    b.items.clear();
    b.chosen = -1;
    b.text.clear();
    Changed(box);
}

// Sewer layers are kept sorted without regard to case, other boxes in the order of adding.
// Duplicates are not filtered out.
void ControlPanel::AddItem(Control box, std::string item) {
    BoxState& b = MutableBox(box);
    if (box == Control::SewerLayerBox) {
        // upper_bound puts a name equal to an existing one after it. The position is taken before
        // the insert, which invalidates the iterator.
        auto at = std::upper_bound(b.items.begin(), b.items.end(), item, LessNoCase);
        const int pos = static_cast<int>(at - b.items.begin());
        b.items.insert(at, std::move(item));
        // The chosen index follows its item: with A and C listed and C chosen (1), adding b at
        // position 1 moves the choice to 2.
        if (b.chosen >= pos) ++b.chosen;
    } else {
        b.items.push_back(std::move(item));
    }
    Changed(box);
}

// Leaves the chosen index as it is, so text and chosen item may differ afterwards.
void ControlPanel::SetText(Control box, std::string text) {
    BoxState& b = MutableBox(box);
    b.text = std::move(text);
    Changed(box);
}

// Shows an item without calling onChoice, for choices the program makes itself.
void ControlPanel::ShowChoice(Control box, int index) {
    BoxState& b = MutableBox(box);
    if (index >= 0 && index < static_cast<int>(b.items.size())) {
        b.chosen = index;
        b.text = b.items[static_cast<std::size_t>(index)];
    } else {
        b.chosen = -1;
        // Only a drop-down list loses its text with its choice; a box of another kind keeps what
        // it shows.
        if (SpecOf(box).kind == ControlKind::DropDownList) b.text.clear();
    }
    Changed(box);
}

void ControlPanel::Choose(Control box, int index) {
    ShowChoice(box, index);
    // An index outside the list ends with chosen at -1 and so calls nothing. Choosing the same
    // item again does call onChoice.
    if (Box(box).chosen >= 0 && onChoice) onChoice(box, index);
}

void ControlPanel::ApplyStartEnabling() {
    for (Control c : {Control::Edit, Control::Match, Control::SetLateral, Control::Gelv, Control::Mhname,
                      Control::ElvSet, Control::Latname, Control::Region, Control::PackageScan,
                      Control::ErrDisplay, Control::Direct, Control::ColorReset, Control::DataReset,
                      Control::SetLength, Control::SetPackage, Control::GetMh, Control::UpdateDwg,
                      Control::SetSheet, Control::SetArea})
        SetEnabled(c, true);
    Choose(Control::PackageBox, 0);
    // The box stays closed on its first item until ApplyPackageScanCompleted opens it.
    SetEnabled(Control::PackageBox, false);
    for (Control c : {Control::GetData, Control::Project, Control::Diameter, Control::Canal, Control::ByLen})
        SetEnabled(c, true);
}

// Closes the commands that depend on a load or design. A completed load brings back Sewer, and
// Solve when all packages were read; View and Output return after Solve or Qsolve.
void ControlPanel::ApplyCaptureCommand() {
    for (Control c : {Control::Solve, Control::View, Control::Sewer, Control::Output}) SetEnabled(c, false);
}

void ControlPanel::ApplyLoadCompleted() {
    ApplyRecordsReplaced();
    // The package the load read: the box's text, chosen or typed.
    const bool all = common::SameName(Text(Control::PackageBox), "ALL");
    // Solve and the text window need every package. After loading a single one they are switched
    // off, while Sewer, Latral and Qsolve are opened either way.
    SetEnabled(Control::Solve, all);
    SetEnabled(Control::TextWindow, all);
    for (Control c : {Control::Sewer, Control::Latral, Control::Qsolve}) SetEnabled(c, true);
}

void ControlPanel::ApplySolveCompleted() {
    for (Control c : {Control::View, Control::Output, Control::SetData, Control::OutToFile, Control::DsBlock,
                      Control::Main, Control::InvertColour, Control::LargePipes, Control::SetDataBlock,
                      Control::ColorZone})
        SetEnabled(c, true);
}

// Opens the same controls as Solve except DsBlock, SetDataBlock and ColorZone, which keep the
// state they had.
void ControlPanel::ApplyQsolveCompleted() {
    for (Control c : {Control::View, Control::Output, Control::SetData, Control::OutToFile, Control::Main,
                      Control::InvertColour, Control::LargePipes})
        SetEnabled(c, true);
}

void ControlPanel::ApplyPackageScanCompleted() { SetEnabled(Control::PackageBox, true); }

void ControlPanel::ApplyRecordsReleased() {
    // Released twice (a refused click while another drawing is bound), the
    // state kept is still the one the records had.
    if (!heldRecordCommands_) {
        // The list exists from here on even if no command was enabled; an empty list still marks
        // the records as released. It must be filled before the loop below disables the commands.
        heldRecordCommands_.emplace();
        for (Control c : kRecordCommands)
            if (IsEnabled(c)) heldRecordCommands_->push_back(c);
    }
    for (Control c : kRecordCommands) SetEnabled(c, false);
}

void ControlPanel::ApplyRecordsReturned() {
    if (!heldRecordCommands_) return;
    // The list is taken out and the member reset before any control is enabled, so the records no
    // longer count as released when Changed reports. Commands that were disabled at the release
    // stay disabled.
    const std::vector<Control> held = std::move(*heldRecordCommands_);
    heldRecordCommands_.reset();
    for (Control c : held) SetEnabled(c, true);
}

// New records make the remembered state obsolete; a later ApplyRecordsReturned then finds no list
// and does nothing.
void ControlPanel::ApplyRecordsReplaced() { heldRecordCommands_.reset(); }

// A window of 5425 twips gives a panel of 5025; at 2000 or below the panel stays at 2000.
int PanelLayout::PanelHeightForWindow(int windowHeight) {
    return windowHeight > 2000 ? windowHeight - 400 : 2000;
}

// A panel of 5025 twips leaves 2325 for the log; at 3000 or below the log gets 1000.
int PanelLayout::LogHeightForPanel(int panelHeight) {
    return panelHeight > 3000 ? panelHeight - 2700 : 1000;
}

void PanelLayout::SetWindowHeight(int height) {
    windowHeight = height;
    // The panel height has to be set first, since the log height and the progress position are
    // derived from it. For a window of 5425 the progress top is 4625.
    panelHeight = PanelHeightForWindow(height);
    logHeight = LogHeightForPanel(panelHeight);
    progressTop = panelHeight - 400;
    progressLeft = 2600;
}

int PanelLayout::WindowHeightForControls() {
    int bottom = 0;
    // Takes the lowest bottom edge of all controls, whether enabled or not, so a control added
    // lower down raises the minimum by itself.
    for (const ControlSpec& spec : ControlSpecs()) bottom = std::max(bottom, spec.top + spec.height);
    constexpr int kGap = 120;          // between the lowest row and the status bar
    constexpr int kAbovePanel = 400;   // the window rule's share beside the panel
    return bottom + kGap + kStatusBarTwips + kAbovePanel;
}

// Flips the log and returns the window height to ask for. It does not change windowHeight itself;
// SetWindowHeight does that.
int PanelLayout::ToggleTextWindow() {
    logVisible = !logVisible;
    // 2200 twips would put the status bar over the right-hand rows of
    // buttons, and 4500 would not give back the height the window had: the
    // log hides down to what the buttons need and shows at the height before.
    const int least = WindowHeightForControls();
    if (!logVisible) {
        // Remembered at each hiding, so showing the log again brings back a height the user had
        // set: hidden at 6000, it returns to 6000 unless the controls need more.
        shownWindowHeight = windowHeight;
        return std::max(2200, least);
    }
    // 4500 serves only when no height has been remembered yet, as with a log that was hidden from
    // the start.
    return std::max(shownWindowHeight > 0 ? shownWindowHeight : 4500, least);
}

}  // namespace talvo::app
