#pragma once
// The project window without its widgets: what every box and label holds,
// which frame and options are shown, and what each click does to the
// project settings. The Qt window shows this state and forwards the
// engineer's input; closing runs the drawing passes of marker_writer.h.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "cad/cad_doc.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/project_data.h"
#include "model/records_watch.h"

namespace talvo::project {

inline constexpr int kFieldRows = 15;
inline constexpr int kCurveBoxes = 6;
inline constexpr int kTabCount = 6;
inline constexpr int kFormulaCurve = 3;

// Tabs 1 to 6.
enum Tab { kTabTitle = 1, kTabBasicCriteria, kTabIntensity, kTabRain1, kTabRain2, kTabSheet };

inline constexpr std::array<const char*, kTabCount> kTabCaptions = {
    "Title", "Basic Criteria", "Intencity ", "Return Period (1)", "Return Period (2)", "Sheet"};
// Formula 0 is named by what the design computes for it: A x t^B + C.
inline constexpr std::array<const char*, 4> kFormulaCaptions = {
    "F1=A*(X)^B+ C", "F2= EXP[ A(Ln (X)^2 + B Ln (X) +C ", "F3=A*(X+b)^c", "Curve"};
// Shown in row 12 of both rainfall sets, by the formula in use.
inline constexpr std::array<const char*, 4> kFormulaLabels = {
    "I =A*(T)^B+ C", "I=E[ALn(X)^2+BLn(X)+C", "I=A*(T + B)^ C", "Curve"};
inline constexpr std::array<const char*, 2> kPeriodCaptions = {"Return Period (1)", "Return Period (2)"};
inline constexpr std::array<const char*, kCurveBoxes> kCurveLabels = {"T1=", "I1=", "T2=", "I2=", "T3=", "I3="};
inline constexpr const char* kPeriodFrameCaption = "Return Period";
inline constexpr const char* kCurveViewCaption = "Curve data view";

// Captions of the field frame: the only record of which set its boxes hold.
inline constexpr const char* kSetTitle = "Title";
inline constexpr const char* kSetBasicCriteria = "Basic Criteria";
inline constexpr const char* kSetRain1 = "Talvo data(1)";
inline constexpr const char* kSetRain2 = "Talvo data(2)";
inline constexpr const char* kSetSheetIndex = "Sheet Index";
inline constexpr const char* kSetIntensity = "Intensity";

struct FieldRow {
    std::string label;
    std::string text;
    bool boxVisible = false;
    bool boxEnabled = false;   // enabled boxes are in the tab order
};

// What the window draws.
struct ProjectFormState {
    bool loaded = false;                   // false once unloaded
    bool tabStripVisible = true;
    int tab = kTabTitle;                   // the tab the strip shows
    bool fieldFrameVisible = false;
    bool intensityFrameVisible = false;
    std::string fieldCaption;              // "" until a set is shown
    std::array<FieldRow, kFieldRows> rows{};
    bool pickVisible = false;
    std::optional<int> formula;            // the selected formula option, 0..3
    int period = 0;                        // 0: return period 1, 1: return period 2
    std::string periodCaption = kPeriodFrameCaption;
    std::array<std::string, kCurveBoxes> curveBoxes{};
    bool curveBoxesVisible = false;        // with their labels, for "Curve" only
};

// What the window works with besides the settings.
struct ProjectFormServices {
    // The drawing the settings are written into on closing; null when none is open.
    std::function<cad::CadDoc*()> activeDoc;
    cad::Reporter& reporter;
    cad::EscPoll& esc;
    cad::Prompter& prompter;
    // Zooms the plan window to the drawing's extents before the pick; may be empty.
    std::function<void()> zoomExtents;
};

// Its stores change the settings under the form's own name; the program's
// watch has it show the settings as they are when they moved on elsewhere.
class ProjectForm : public model::RecordsWriter, public model::RecordsView {
public:
    // The window's load: the formula option of the settings is selected (none
    // for a value outside 0..3); with "Curve" the boxes show `Curve1`.
    ProjectForm(model::ProjectData& data, ProjectFormServices services);

    const ProjectFormState& State() const { return state_; }

    // The engineer's typing. Only boxes typed into (or filled by Pick) are
    // ever stored: a box showing a setting stores nothing back, so a page
    // shown before a load never overwrites what the load read.
    void SetBoxText(int row, std::string text);
    void SetCurveBoxText(int box, std::string text);

    // A load or another window changed the records: the boxes, the formula
    // and the curve data view show the settings as they are, on the same
    // tab. What was typed and not yet stored belongs to the drawing and the
    // settings it was typed for: when another drawing is worked on now, or
    // a setting the window shows changed, it is dropped and the log names it.
    void ShowRecordsAsTheyAre() override;
    const model::RecordsWriter* Writer() const override { return this; }

    void ClickTab(int tab);                // 1..6
    void SelectFormula(int option);        // 0..3
    // The period options: receiving the focus stores the boxes into the
    // period selected at that moment; a click selects and shows the period.
    void PeriodFocus();
    void ClickPeriod(int period);
    void ClickOk();                        // the curve data view
    void ClickPick();                      // the sheet-index base point
    void Activate();                       // the window became the active one
    void ClickClose();
    // Also the close box. Stores everything, then `update1` and `setacad`.
    void Unload();
    // A load is about to read the project marker of the drawing worked on,
    // whose settings the window shows. What was typed in the window is
    // stored; what it stored and the marker does not hold yet is written
    // into the drawing first, as closing the window writes it, and the log
    // names each value. So the load reads back what was typed. Nothing is
    // written when the marker holds it all.
    void StoreBeforeLoad();

    // The window's public operations.
    void projectupdate();                  // stores the set shown
    void mnutitle();
    void mnuindex();
    // Stores the set shown, then the drawing pass; false when Esc stopped it.
    bool update1();

private:
    // Unload, its `update1` left out where Close ran one that Esc stopped.
    void Unload(bool markerPass);
    enum class Set { Title, BasicCriteria, Rain1, Rain2, SheetIndex };
    struct Binding;

    // The drawing worked on and the settings, as the form last stored into
    // or followed them: a value typed since belongs to them.
    struct Basis {
        std::string drawing;       // as the records name it; empty without one
        std::string drawingName;   // as the log names it
        std::vector<std::string> settings;   // every setting the window shows, as shown
    };

    std::vector<Binding> Bindings(Set set);
    static std::vector<Binding> Bindings(model::ProjectSettings& s, Set set);
    static std::string SettingText(const Binding& b);
    // Every setting the window shows, as shown, and how the log names each
    // (its label and its set), in one order.
    static std::vector<std::string> ShownSettings(model::ProjectSettings& s);
    struct SettingName {
        std::string label, set;
    };
    static const std::vector<SettingName>& SettingNames();
    // The settings whose shown value differs between `from` and `to`, as the
    // log names them with their values in `to`; only those in `among`
    // when given. Empty for none.
    static std::string ChangedSettings(const std::vector<std::string>& from, const std::vector<std::string>& to,
                                       const std::vector<bool>& among = {});
    // Every write into the settings runs through here; what was typed for
    // older settings is dropped first, also when the watch has not told the
    // form yet.
    void Store(const std::function<void()>& write);
    Basis BasisNow();
    // When the drawing worked on or a setting the window shows moved on
    // since the basis: drops what was typed and not stored, naming it in
    // the log, takes the basis anew and says true.
    bool FollowBasis();
    // What was typed and not stored, as the log names it; empty for nothing.
    std::string TypedValues() const;
    // The boxes, the formula and the curve data view from the settings;
    // typed boxes keep their text.
    void Refill();
    // The set the field frame holds, by its caption; none for another caption.
    std::optional<Set> ShownSet() const;
    // The rows of `set` from the settings; rows typed into keep their text.
    void FillSet(Set set);
    void ShowSet(Set set);
    // The curve data view of the chosen period's curve in the field frame.
    void ShowCurveTable();
    void ShowIntensity();
    void StoreSet(Set set);
    void StoreCurveBoxes();
    void FillCurveBoxes();
    model::IntensityCurve& ChosenCurve();
    cad::CadDoc* ActiveDoc() const;

    model::ProjectData& data_;
    ProjectFormServices services_;
    ProjectFormState state_;
    // Whether the curve boxes hold the chosen period's points (filled from
    // the settings or typed).
    bool curveBoxesFilled_ = false;
    // The boxes the engineer typed into since they were filled or stored.
    std::array<bool, kFieldRows> rowTyped_{};
    std::array<bool, kCurveBoxes> curveTyped_{};
    Basis basis_;
    // The settings as shown when the drawing last held them, as far as the
    // form knows: when it opened, followed a load, or wrote them. Where the
    // settings differ, the window stored a value the drawing lacks.
    std::vector<std::string> held_;
};

}  // namespace talvo::project
