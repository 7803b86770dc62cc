/*
 * Keeps the project window's visible state in step with the project settings and carries the
 * settings into the drawing's project marker. Input handlers put text into `state_` and flag the
 * box as typed; a later store turns flagged boxes into settings through `Store`, which first has
 * `FollowBasis` check that the drawing and the settings are still those the text was typed for.
 * Binding rows tie field boxes to settings for filling, storing, comparing and logging alike.
 * `basis_` holds the settings last seen, `held_` those the drawing is known to have. The marker
 * pass `update1` comes before `setacad`, because it finds the base point `setacad` uses.
 */
#include "project/project_form.h"

#include "cad/report/reporter.h"
#include "common/leading_number.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "model/get_data_loader.h"
#include "project/curve_table.h"
#include "project/marker_writer.h"
#include "project/sheet_pick.h"

namespace talvo::project {

// One row of a data set: the label and the setting its box edits.
struct ProjectForm::Binding {
    // Index into both `state_.rows` and `rowTyped_`, so a row number may occur once within a set.
    int row = 0;
    const char* label = "";
    // At most one of the three pointers is set, and it decides how the box text is read and shown.
    // With none set, the row is a bare label.
    std::string* text = nullptr;   // a title
    double* real = nullptr;
    float* single = nullptr;       // sheet-index values
    // False hides and disables the box, so `SetBoxText` refuses it and its setting is shown to
    // nobody, though it still takes part in the comparisons.
    bool boxVisible = true;
};

namespace {

// The index follows the order of `Set`, 0 for Title to 4 for SheetIndex, and is not checked.
// `ShownSet` runs this backwards, so the five captions must stay distinct.
const char* Caption(int set) {
    static constexpr std::array<const char*, 5> kCaptions = {kSetTitle, kSetBasicCriteria, kSetRain1, kSetRain2,
                                                             kSetSheetIndex};
    return kCaptions[set];
}

// The order matches `kCurveLabels`: box 0 is T1, box 1 is I1, up to box 5 for I3. Filling, storing
// and the log names all rely on it.
std::array<double*, kCurveBoxes> CurveFields(model::IntensityCurve& c) {
    return {&c.T1, &c.I1, &c.T2, &c.I2, &c.T3, &c.I3};
}

std::string ShowNumber(double v, common::Precision p) { return common::PlainForm(v, p); }

// A box as the log names it: its label without the colon or equals sign.
std::string_view LabelName(std::string_view label) {
    while (!label.empty() && (label.back() == ' ' || label.back() == ':' || label.back() == '=')) label.remove_suffix(1);
    // "Project :" loses the colon and then the space, giving "Project"; "T1=" gives "T1". The
    // result points into the caller's text and must not outlive it.
    return label;
}

// The formula option of a stored value; none outside 0..3.
std::optional<int> FormulaOption(int stored) {
    // A stored 7 gives none: no option is selected, and `Unload` then leaves the 7 in the
    // settings.
    if (stored >= 0 && stored <= 3) return stored;
    return std::nullopt;
}

}  // namespace

ProjectForm::ProjectForm(model::ProjectData& data, ProjectFormServices services)
    : data_(data), services_(std::move(services)) {
    basis_ = BasisNow();
    // What the settings hold at opening counts as what the drawing holds, so only values stored
    // from here on can be reported as unwritten.
    held_ = basis_.settings;
    state_.loaded = true;
    state_.formula = FormulaOption(data_.Settings.IntensityFormula);
    state_.curveBoxesVisible = state_.formula == kFormulaCurve;
    if (state_.formula == kFormulaCurve) {
        state_.period = 0;
        FillCurveBoxes();
    }
}

std::vector<ProjectForm::Binding> ProjectForm::Bindings(Set set) { return Bindings(data_.Settings, set); }

// Taking the settings as an argument lets the same rows describe a marker just read or an empty
// set of settings. The bindings point into `s`, so they must not outlive it.
std::vector<ProjectForm::Binding> ProjectForm::Bindings(model::ProjectSettings& s, Set set) {
    switch (set) {
        case Set::Title:
            // Row numbers are not title numbers: `Titles[4]` has no row, so row 3 holds title 5
            // and row 4 holds title 6.
            return {{0, "Project :", &s.Titles[1]},
                    {1, "Designer :", &s.Titles[2]},
                    {2, "Date ", &s.Titles[3]},
                    {3, "", &s.Titles[5], nullptr, nullptr, false},
                    {4, "First Sheet Number ", &s.Titles[6]},
                    {5, "", &s.Titles[7], nullptr, nullptr, false}};
        case Set::BasicCriteria:
            return {{0, "Inlet time (defult) :", nullptr, &s.InletTime},
                    {1, "Area Coef. :", nullptr, &s.AreaCoef},
                    {2, "C Value (defult) :", nullptr, &s.CValue}};
        case Set::Rain1:
        case Set::Rain2: {
            model::RainData& r = set == Set::Rain1 ? s.Rain1 : s.Rain2;
            const std::optional<int> f = FormulaOption(s.IntensityFormula);
            // Rows 9 to 11 stay blank. Row 12 has no setting behind it; its label names the
            // formula in use, "Curve" for 3, and is empty for a formula outside 0..3.
            return {{0, "Return period :", nullptr, &r.ReturnPeriod},
                    {1, "min  Con.Time:", nullptr, &r.MinTc},
                    {2, "A1 coef. :", nullptr, &r.A1},
                    {3, "B1 coef. :", nullptr, &r.B1},
                    {4, "C1 coef. :", nullptr, &r.C1},
                    {5, "Intermediate  Con.Time:", nullptr, &r.IntTc},
                    {6, "A2 coef. :", nullptr, &r.A2},
                    {7, "B2 coef. :", nullptr, &r.B2},
                    {8, "C2 coef. :", nullptr, &r.C2},
                    {12, f ? kFormulaLabels[*f] : "", nullptr, nullptr, nullptr, false}};
        }
        case Set::SheetIndex:
            return {{0, "Base Point(Left) X:", nullptr, nullptr, &s.SheetBaseX},
                    {1, "Base Point(Top) Y:", nullptr, nullptr, &s.SheetBaseY},
                    {2, "Sheet Length :", nullptr, nullptr, &s.SheetLength},
                    {3, "Sheet Height :", nullptr, nullptr, &s.SheetHeight},
                    {4, "Grid Space:", nullptr, nullptr, &s.GridSpace},
                    {5, "Rows:", nullptr, nullptr, &s.SheetRows},
                    {6, "Cols:", nullptr, nullptr, &s.SheetCols}};
    }
    return {};
}

void ProjectForm::SetBoxText(int row, std::string text) {
    if (row < 0 || row >= kFieldRows) return;
    FieldRow& r = state_.rows[row];
    // The curve data view disables its boxes, so typing cannot mark a computed row for storing.
    if (!r.boxVisible || !r.boxEnabled) return;
    r.text = std::move(text);
    rowTyped_[row] = true;
}

void ProjectForm::SetCurveBoxText(int box, std::string text) {
    if (box < 0 || box >= kCurveBoxes || !state_.curveBoxesVisible) return;
    state_.curveBoxes[box] = std::move(text);
    curveTyped_[box] = true;
    curveBoxesFilled_ = true;
}

model::IntensityCurve& ProjectForm::ChosenCurve() {
    // The reference goes straight into the settings; `StoreCurveBoxes` writes through it into
    // whichever period is selected at that moment.
    return state_.period == 0 ? data_.Settings.Curve1 : data_.Settings.Curve2;
}

// Boxes typed into keep their text, so a caller that wants the plain settings shown must clear
// `curveTyped_` first, as `ClickPeriod` does.
void ProjectForm::FillCurveBoxes() {
    const std::array<double*, kCurveBoxes> fields = CurveFields(ChosenCurve());
    for (int i = 0; i < kCurveBoxes; ++i)
        if (!curveTyped_[i]) state_.curveBoxes[i] = ShowNumber(*fields[i], common::Precision::Double);
    curveBoxesFilled_ = true;
}

void ProjectForm::Store(const std::function<void()>& write) {
    // Must precede the write: if the drawing or a shown setting moved on, the typed flags are
    // cleared here, so `write` finds nothing typed and cannot put old text into the new settings.
    if (FollowBasis()) Refill();
    const model::ProjectSettings before = data_.Settings;
    write();
    // Taken before the change is announced. With the old basis still in place, the form's own
    // write would look like a change from elsewhere and drop what is typed in other boxes.
    basis_ = BasisNow();
    if (data_.Settings == before) return;
    // A setting changed: views filled from the records (the reports' and
    // the profile sheets' titles) look again once this ends.
    const model::RecordsChange change(data_, this);
}

void ProjectForm::StoreCurveBoxes() {
    Store([this] {
        // Looked up inside the write, after `Store` has dealt with any outside change, as are the
        // typed flags below.
        const std::array<double*, kCurveBoxes> fields = CurveFields(ChosenCurve());
        for (int i = 0; i < kCurveBoxes; ++i)
            if (curveTyped_[i]) *fields[i] = common::ReadLeadingNumber(state_.curveBoxes[i]);
    });
    curveTyped_ = {};
}

// The typed flags carry row numbers only, so `set` has to be the set those rows were typed under.
void ProjectForm::StoreSet(Set set) {
    Store([this, set] {
        for (const Binding& b : Bindings(set)) {
            if (!rowTyped_[b.row]) continue;
            const std::string& text = state_.rows[b.row].text;
            if (b.text) {
                *b.text = text;
            } else if (b.real) {
                *b.real = common::ReadLeadingNumber(text);
            } else if (b.single) {
                // A value too large for a float keeps the old setting and tells the engineer; the
                // loop then goes on, so the other typed rows are still stored.
                try {
                    *b.single = common::ToSingle(common::ReadLeadingNumber(text));
                } catch (const common::OverflowError&) {
                    services_.prompter.Message(std::string("Number too large for \"") + b.label + "\": " + text +
                                               "\nThe value stays " +
                                               ShowNumber(*b.single, common::Precision::Single));
                }
            }
        }
    });
    // A refused row loses its flag too, so the same message does not come again at the next store.
    rowTyped_ = {};
}

void ProjectForm::projectupdate() {
    // The caption decides, not the tab: `ClickTab` has already moved `state_.tab` when this runs
    // for the page being left. With an empty caption nothing is stored.
    if (state_.fieldCaption == kSetIntensity) {
        StoreCurveBoxes();
        return;
    }
    if (const std::optional<Set> set = ShownSet()) StoreSet(*set);
}

std::optional<ProjectForm::Set> ProjectForm::ShownSet() const {
    for (int set = 0; set < 5; ++set)
        if (state_.fieldCaption == Caption(set)) return static_cast<Set>(set);
    return std::nullopt;
}

std::string ProjectForm::SettingText(const Binding& b) {
    if (b.text) return *b.text;
    if (b.real) return ShowNumber(*b.real, common::Precision::Double);
    if (b.single) return ShowNumber(*b.single, common::Precision::Single);
    // Reached for row 12 of the rainfall sets, whose text is therefore always empty.
    return {};
}

void ProjectForm::FillSet(Set set) {
    // Starting from blank rows hides every row the set does not use.
    std::array<FieldRow, kFieldRows> rows{};
    for (const Binding& b : Bindings(set)) {
        FieldRow& r = rows[b.row];
        r.label = b.label;
        r.boxVisible = b.boxVisible;
        r.boxEnabled = b.boxVisible;
        // Typed text is read from the old `state_.rows`, which is why the new rows replace them
        // only after the loop.
        r.text = rowTyped_[b.row] ? state_.rows[b.row].text : SettingText(b);
    }
    state_.rows = rows;
}

void ProjectForm::ShowSet(Set set) {
    // Must come before the caption and the rows change, since both tell which settings the typed
    // text belongs to.
    projectupdate();
    // A flag left standing would make `FillSet` keep the old text: a project name typed in row 0
    // of "Title" would appear as the inlet time.
    rowTyped_ = {};
    FillSet(set);
    state_.fieldCaption = Caption(static_cast<int>(set));
    state_.fieldFrameVisible = true;
    state_.intensityFrameVisible = false;
    state_.pickVisible = set == Set::SheetIndex;
}

void ProjectForm::ShowIntensity() {
    projectupdate();
    state_.fieldFrameVisible = false;
    state_.fieldCaption = kSetIntensity;
    state_.intensityFrameVisible = true;
    state_.pickVisible = false;
    state_.periodCaption = kPeriodFrameCaption;
    // A formula outside 0..3 becomes 0 in the settings as soon as this page is shown, because
    // `SelectFormula` stores its option.
    SelectFormula(FormulaOption(data_.Settings.IntensityFormula).value_or(0));
    // `SelectFormula` fills the boxes only when they were not filled before; this brings boxes
    // filled earlier up to date.
    if (state_.formula == kFormulaCurve) FillCurveBoxes();
}

void ProjectForm::mnutitle() {
    ShowSet(Set::Title);
    state_.tab = kTabTitle;
}

void ProjectForm::mnuindex() {
    ShowSet(Set::SheetIndex);
    state_.tab = kTabSheet;
}

void ProjectForm::ClickTab(int tab) {
    if (!state_.loaded || tab < 1 || tab > kTabCount) return;
    if (state_.intensityFrameVisible) StoreCurveBoxes();
    state_.tab = tab;
    switch (tab) {
        case kTabTitle: ShowSet(Set::Title); break;
        case kTabBasicCriteria: ShowSet(Set::BasicCriteria); break;
        case kTabIntensity: ShowIntensity(); break;
        case kTabRain1: ShowSet(Set::Rain1); break;
        case kTabRain2: ShowSet(Set::Rain2); break;
        case kTabSheet: ShowSet(Set::SheetIndex); break;
    }
}

void ProjectForm::SelectFormula(int option) {
    if (!state_.loaded || option < 0 || option > 3) return;
    Store([this, option] { data_.Settings.IntensityFormula = static_cast<std::int16_t>(option); });
    // Set after `Store`, whose `Refill` may have put the option of settings changed elsewhere
    // here.
    state_.formula = option;
    state_.curveBoxesVisible = option == kFormulaCurve;
    // Boxes about to be shown hold the chosen curve, never blanks.
    if (option == kFormulaCurve && !curveBoxesFilled_) FillCurveBoxes();
}

void ProjectForm::PeriodFocus() {
    if (state_.loaded) StoreCurveBoxes();
}

// Stores nothing: text still flagged as typed is replaced by the new period's curve. `PeriodFocus`
// has to run first, while the old period is still selected, for that text to reach its own curve.
void ProjectForm::ClickPeriod(int period) {
    if (!state_.loaded || period < 0 || period > 1) return;
    state_.period = period;
    curveTyped_ = {};
    FillCurveBoxes();
}

void ProjectForm::ClickOk() {
    if (!state_.loaded || state_.formula != kFormulaCurve) return;
    StoreCurveBoxes();
    const model::IntensityCurve& curve = ChosenCurve();
    // The table needs a time in one of the first two points: T1 = 0 with T2 = 10 shows it, both 0
    // leave the window as it is. `Refill` uses the same test.
    if (curve.T1 == 0 && curve.T2 == 0) return;
    ShowCurveTable();
}

void ProjectForm::ShowCurveTable() {
    const std::array<CurveTableRow, kCurveTableRows> table = CurveTable(ChosenCurve());
    for (int k = 0; k < kCurveTableRows; ++k) {
        FieldRow& r = state_.rows[k];
        r.label = table[k].label;
        r.text = table[k].value;
        r.boxVisible = true;
        r.boxEnabled = false;
    }
    // The field caption stays "Intensity". That caption together with a visible field frame is how
    // `Refill` recognises this view.
    state_.periodCaption = kCurveViewCaption;
    state_.fieldFrameVisible = true;
    state_.intensityFrameVisible = false;
}

void ProjectForm::ClickPick() {
    if (!state_.loaded || !state_.pickVisible) return;
    const std::optional<SheetBase> base = PickSheetBase(services_.prompter, services_.zoomExtents);
    if (!base) return;
    state_.rows[0].text = std::to_string(base->x);
    state_.rows[1].text = std::to_string(base->y);
    // Picked values count as typed: they reach the settings with the next store of the sheet set,
    // not here. The pick is offered for that set alone, where rows 0 and 1 are the base point's X
    // and Y.
    rowTyped_[0] = rowTyped_[1] = true;
}

// Compared as shown, so that a setting that is no number still equals itself.
std::vector<std::string> ProjectForm::ShownSettings(model::ProjectSettings& s) {
    // The order is fixed and shared with `SettingNames`: 36 rows of the five sets (6 + 3 + 10 + 10
    // + 7), the formula at index 36, then six values of `Curve1` from 37 and six of `Curve2` from
    // 43. A row added to `Bindings` enters both lists; anything else must be added to both by
    // hand.
    std::vector<std::string> shown;
    for (int set = 0; set < 5; ++set)
        for (const Binding& binding : Bindings(s, static_cast<Set>(set))) shown.push_back(SettingText(binding));
    shown.push_back(std::to_string(s.IntensityFormula));
    for (model::IntensityCurve* curve : {&s.Curve1, &s.Curve2})
        for (const double* v : CurveFields(*curve)) shown.push_back(ShowNumber(*v, common::Precision::Double));
    return shown;
}

const std::vector<ProjectForm::SettingName>& ProjectForm::SettingNames() {
    static const std::vector<SettingName> names = [] {
        // Serves only to obtain the rows. Its bindings die with it, so the labels are copied into
        // strings; a row without a label is named by number, such as "row 3".
        model::ProjectSettings none;
        std::vector<SettingName> out;
        for (int set = 0; set < 5; ++set)
            for (const Binding& b : Bindings(none, static_cast<Set>(set)))
                out.push_back(
                    {*b.label ? std::string(LabelName(b.label)) : "row " + std::to_string(b.row), Caption(set)});
        out.push_back({"Formula", kSetIntensity});
        for (const char* period : kPeriodCaptions)
            for (const char* label : kCurveLabels)
                out.push_back({std::string(LabelName(label)), std::string(period) + " curve"});
        return out;
    }();
    return names;
}

std::string ProjectForm::ChangedSettings(const std::vector<std::string>& from, const std::vector<std::string>& to,
                                         const std::vector<bool>& among) {
    const std::vector<SettingName>& names = SettingNames();
    std::string out, set;
    // Ends a run of settings of one set with the set's name. Two titles and a curve value give:
    // Date "May", First Sheet Number "3" (Title), T1 "10" (Return Period (1) curve). Before the
    // first setting `set` is empty and nothing is added.
    const auto closeSet = [&] {
        if (!set.empty()) out += " (" + set + ")";
    };
    for (std::size_t i = 0; i < to.size() && i < from.size() && i < names.size(); ++i) {
        // `among`, when not empty, must be at least as long as the part compared, since it is read
        // without a check.
        if (from[i] == to[i] || (!among.empty() && !among[i])) continue;
        if (names[i].set != set) {
            closeSet();
            set = names[i].set;
        }
        out += (out.empty() ? "" : ", ") + names[i].label + " \"" + to[i] + "\"";
    }
    closeSet();
    return out;
}

ProjectForm::Basis ProjectForm::BasisNow() {
    Basis b;
    // Without a drawing both names stay empty, so closing the last drawing also counts as a change
    // of basis.
    if (const cad::CadDoc* doc = ActiveDoc()) {
        b.drawing = model::DrawingOfRecords(*doc);
        b.drawingName = doc->Name();
    }
    b.settings = ShownSettings(data_.Settings);
    return b;
}

std::string ProjectForm::TypedValues() const {
    std::string typed;
    const auto add = [&typed](std::string_view label, const std::string& text) {
        typed += (typed.empty() ? "" : ", ") + std::string(LabelName(label)) + " \"" + text + "\"";
    };
    for (int k = 0; k < kFieldRows; ++k)
        if (rowTyped_[k]) add(state_.rows[k].label, state_.rows[k].text);
    if (!typed.empty()) typed += " (" + state_.fieldCaption + ")";
    // The length tells afterwards whether a curve box added anything, and so whether the period's
    // name must follow.
    const std::size_t rows = typed.size();
    for (int i = 0; i < kCurveBoxes; ++i)
        if (curveTyped_[i]) add(kCurveLabels[i], state_.curveBoxes[i]);
    if (typed.size() > rows) typed += std::string(" (") + kPeriodCaptions[state_.period] + " curve)";
    return typed;
}

bool ProjectForm::FollowBasis() {
    Basis now = BasisNow();
    // Texts are compared, so a change too small to alter a shown number does not count as one.
    if (now.drawing == basis_.drawing && now.settings == basis_.settings) return false;
    if (const std::string typed = TypedValues(); !typed.empty()) {
        const auto named = [](const std::string& name) { return name.empty() ? std::string("none") : name; };
        const std::string what = now.drawing != basis_.drawing
                                     ? "the drawing worked on is now " + named(now.drawingName) +
                                           "; what was typed for " + named(basis_.drawingName)
                                     : "the settings changed under it; what was typed";
        services_.reporter.LogMessage("Project window: " + what + " and not stored is dropped: " + typed);
    }
    if (now.settings != basis_.settings) {
        // Values the window stored and never wrote into the drawing that
        // the change replaced.
        std::vector<bool> replaced(now.settings.size());
        // A value is lost only if it was stored, is absent from the drawing and was replaced. Held
        // "5", stored "8", now "6" reports the 8; if the setting is still "8", it is not named.
        for (std::size_t i = 0; i < replaced.size() && i < basis_.settings.size(); ++i)
            replaced[i] = now.settings[i] != basis_.settings[i];
        if (const std::string stored = ChangedSettings(held_, basis_.settings, replaced); !stored.empty())
            services_.reporter.LogMessage(
                "Project window: the settings were replaced; what was typed and stored but never written into " +
                (basis_.drawingName.empty() ? std::string("a drawing") : basis_.drawingName) + " is lost: " + stored);
        held_ = now.settings;
    }
    // Only the flags go here; the dropped text stays in the boxes until `Refill`, which both
    // callers run next.
    rowTyped_ = {};
    curveTyped_ = {};
    basis_ = std::move(now);
    return true;
}

void ProjectForm::ShowRecordsAsTheyAre() {
    if (!state_.loaded) return;
    FollowBasis();
    // Runs even when the basis is unchanged; typed boxes then still have their flags and keep
    // their text.
    Refill();
}

void ProjectForm::Refill() {
    state_.formula = FormulaOption(data_.Settings.IntensityFormula);
    state_.curveBoxesVisible = state_.formula == kFormulaCurve;
    // Curve boxes that are hidden and were never filled stay blank; `SelectFormula` fills them
    // when "Curve" is first chosen.
    if (curveBoxesFilled_ || state_.curveBoxesVisible) FillCurveBoxes();
    // With the field frame hidden its rows need no refresh, as `ShowSet` fills them anew before
    // showing them.
    if (!state_.fieldFrameVisible) return;
    if (const std::optional<Set> set = ShownSet()) {
        FillSet(*set);
    } else if (state_.fieldCaption == kSetIntensity) {
        // The curve data view, of the curve as it is now; without one to
        // show, the intensity frame comes back.
        const model::IntensityCurve& curve = ChosenCurve();
        if (state_.formula == kFormulaCurve && (curve.T1 != 0 || curve.T2 != 0)) {
            ShowCurveTable();
        } else {
            state_.fieldFrameVisible = false;
            state_.intensityFrameVisible = true;
            state_.periodCaption = kPeriodFrameCaption;
        }
    }
}

void ProjectForm::StoreBeforeLoad() {
    if (!state_.loaded) return;
    cad::CadDoc* doc = ActiveDoc();
    if (!doc) return;
    // Both stores come before the comparison, so text still in the boxes is counted among the
    // values the marker may lack.
    projectupdate();
    StoreCurveBoxes();
    const std::vector<std::string> now = ShownSettings(data_.Settings);
    // What the marker holds already (Set Data writes the settings too)
    // needs no writing.
    std::vector<bool> lacking(now.size(), true);
    try {
        // A separate record, so reading the marker does not disturb the settings about to be
        // compared with it.
        model::ProjectData marker;
        std::optional<int> index;
        if (model::ReadProjectMarker(marker, *doc, index) == model::MarkerRead::Read) {
            const std::vector<std::string> inMarker = ShownSettings(marker.Settings);
            // If "5" was held, the window stored "8" and the marker already has "8", the entry is
            // false and causes no writing. When the marker cannot be read, all entries stay true.
            for (std::size_t i = 0; i < now.size() && i < inMarker.size(); ++i) lacking[i] = inMarker[i] != now[i];
        }
    } catch (const std::exception&) {
        // A marker the load could not read is written anew.
    }
    if (const std::string typed = ChangedSettings(held_, now, lacking); !typed.empty()) {
        services_.reporter.LogMessage("Project window: what was typed for " + doc->Name() +
                                      " is written into its project marker before the load reads it: " + typed);
        // Has to precede `setacad`: it moves `BasePoint` to the existing marker's position, where
        // the new one is then placed. A stop by Esc does not keep `setacad` from running.
        update1();
        // A marker not written (its box says why) leaves the values stored
        // and unwritten: a load that replaces them names them as lost.
        if (!setacad(*doc, data_, services_.prompter)) return;
    }
    // Also reached when nothing was written: whatever differs from `held_` is then already in the
    // marker.
    held_ = ShownSettings(data_.Settings);
}

void ProjectForm::Activate() {
    // Returns to the title page on each activation; `ShowSet` stores what was typed on the page
    // being left.
    if (state_.loaded) mnutitle();
}

// An empty function must not be called, as `std::function` would throw, so it counts as no open
// drawing.
cad::CadDoc* ProjectForm::ActiveDoc() const { return services_.activeDoc ? services_.activeDoc() : nullptr; }

bool ProjectForm::update1() {
    projectupdate();
    cad::CadDoc* doc = ActiveDoc();
    // No drawing means no pass that Esc could have stopped, so closing goes on as usual.
    if (!doc) return true;
    // The window writes the drawing's project marker as a command would:
    // the status panel names it while it runs and is cleared after.
    const cad::RunningCommand running(services_.reporter, "Project");
    // The qualified name is needed: a plain `update1` would find this member function.
    return project::update1(*doc, data_, services_.reporter, services_.esc, services_.prompter);
}

void ProjectForm::ClickClose() {
    if (!state_.loaded) return;
    // A pass the engineer stopped is not run again by the unloading.
    const bool passed = !state_.fieldFrameVisible || update1();
    if (state_.intensityFrameVisible) StoreCurveBoxes();
    state_.fieldFrameVisible = false;
    state_.intensityFrameVisible = false;
    state_.tabStripVisible = false;
    // After a stop by Esc the marker pass is left out, but `setacad` still writes the new marker.
    Unload(passed);
}

void ProjectForm::Unload() { Unload(true); }

void ProjectForm::Unload(bool markerPass) {
    // Makes a second unloading, such as the close box after Close, do nothing.
    if (!state_.loaded) return;
    // The option read when the store runs: settings changed elsewhere choose it anew.
    Store([this] {
        if (state_.formula) data_.Settings.IntensityFormula = static_cast<std::int16_t>(*state_.formula);
    });
    StoreCurveBoxes();
    if (markerPass) update1();
    if (cad::CadDoc* doc = ActiveDoc())
        setacad(*doc, data_, services_.prompter);
    else
        services_.prompter.Message("No drawing is open: the project settings were kept in memory only.");
    // Cleared last; from here on the handlers that check it ignore further input.
    state_.loaded = false;
}

}  // namespace talvo::project
