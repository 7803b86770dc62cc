#pragma once
// The profile window without its widgets: the shown sheet and its bands,
// pan and zoom, the selection, the key map, the mouse, the spin bars and
// edit boxes with their commit rules, the design buttons, the sheet and key
// plan settings, the search and the row configuration. The Qt window only
// forwards its events here and shows the state; every key and edit runs
// headless in a test through the same calls.
//
// Positions: a band's last position is drawn at its left edge; lower
// positions lie downstream, to the right. The selection runs from SelStart
// (the first, upstream line F) down to SelEnd.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "engine/services.h"
#include "model/project_data.h"
#include "model/records_watch.h"
#include "profile/editor/design_edits.h"
#include "profile/editor/edit_messages.h"
#include "profile/editor/line_entities.h"
#include "profile/editor/output_hooks.h"
#include "profile/editor/profile_search.h"
#include "profile/editor/row_config.h"
#include "profile/plotter/plot_context.h"
#include "profile/plotter/profile_view.h"
#include "profile/plotter/sheet_plot.h"

namespace talvo::profile::editor {

// Key codes the window passes to KeyDown (the key map's own numbering).
enum KeyCode : int {
    kKeyTab = 9, kKeyEsc = 27, kKeySpace = 32, kKeyPageUp = 33, kKeyPageDown = 34,
    kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40,
    kKey0 = 48, kKey9 = 57, kKeyB = 66, kKeyD = 68, kKeyH = 72, kKeyI = 73, kKeyL = 76, kKeyM = 77,
    kKeyR = 82, kKeyS = 83, kKeyT = 84, kKeyPad0 = 96, kKeyPad9 = 105,
    kKeyF2 = 113, kKeyF3 = 114, kKeyF4 = 115, kKeyF5 = 116, kKeyF6 = 117, kKeyF7 = 118, kKeyF8 = 119,
    kKeyF9 = 120,
};
// Modifier state: combinations add up.
enum Modifier : int { kNoModifier = 0, kShift = 1, kCtrl = 2, kAlt = 4 };

// What the text of the slope or cover box gives. Enter (Space in the cover
// box), a click and leaving the box all read it the same way, so that no
// way out of a box applies what another refuses.
struct BoxReading {
    enum Kind { Apply, AboveLimit, AtLimit, Refused };
    Kind kind = Refused;
    double value = 0;   // per mille for the slope, m for the cover
};
// Refused: text that holds no number, and a slope of 0 or less.
BoxReading ReadSlopeBox(std::string_view text);
// Refused: text that holds no number, and a negative cover.
BoxReading ReadCoverBox(std::string_view text);

// The relative spin bars beside the edit boxes.
enum class Spin { Slope, SlopeFine, Cover, CoverCoarse, Drop, DropFine };
struct SpinBar {
    int min = 0, max = 0, start = 0;
    int value = 0;
};

// Sheet and key plan settings as the settings frame shows them.
struct SheetSettings {
    int sizeOption = 0;              // 0 "700m", 1 " 1400m", 2 "300m", 3 custom
    std::string customLength = "2000";
    std::string customCaption;       // caption of the custom option
    bool mono = false;
    bool planDraw = true;
    int keyPlanScaleIndex = 3;       // in kKeyPlanScales
    std::string keyPlanX = "0", keyPlanY = "0", planHeight = "16";
};
inline constexpr int kKeyPlanScales[] = {10, 20, 50, 100, 200, 400};

// The row configuration frame.
struct RowConfigPanel {
    int row = 0;                     // selected entry of the row list
    bool listEnabled = true;         // off from a box's change until Apply
    RowFields fields;
};

// Which frame over the picture is open.
struct Frames {
    bool search = false;   // " Search "
    bool config = false;   // row configuration
    bool sheet = false;    // sheet and key plan settings
    bool help = false;     // the key help
};

struct ControllerServices {
    cad::Reporter& report;
    cad::Prompter& prompt;
    cad::EscPoll& esc;
    engine::ErrorMarks& marks;
    LineEntityInfo entities;
    // Where the program's "talvo.cfg" is looked for first.
    std::filesystem::path programDir;
    // Whatever the services above refer to that the window must keep alive.
    std::shared_ptr<void> keepAlive;
};

// Its edits change the records under the window's own name; the program's
// watch has it show the records as they are when they moved on elsewhere.
class ProfileController : public model::RecordsWriter, public model::RecordsView {
public:
    ProfileController(model::ProjectData& data, ControllerServices services);

    model::ProjectData& data() { return d_; }
    const model::ProjectData& data() const { return d_; }

    // ---- opening -------------------------------------------------------------
    // The set-up: configuration rows, presets, key plan values, sheeting by
    // lateral name.
    void Setup();
    // Divides the sheets, lists them, shows sheet 0 and computes the extent.
    void LoadSheets();
    // View: set-up, sheets, first redraw.
    void Open();

    // ---- the records changed elsewhere ----------------------------------------
    // A command, the table or the project window changed the records: the
    // window shows them as they are, on the same sheet with the same lines
    // selected where they still exist (at the same positions where these
    // still hold them; on the sheet that now holds the selected line where
    // the shown one no longer does), pan and zoom kept, its boxes and
    // picture drawn anew. Nothing is divided or designed here.
    void ShowRecordsAsTheyAre() override;
    const model::RecordsWriter* Writer() const override { return this; }

    // ---- redraw --------------------------------------------------------------
    // Plots the shown sheet to `plotMode` (0 layout only, 1 the picture,
    // 2 to 4 the output targets), then refills the edit boxes from the first
    // selected line and centres the spin bars.
    plotter::PlotOutcome RedrawProfile(int plotMode = kPlotPicture);
    // The window draws a picture plot through this: it makes the picture
    // target, calls `plot` with it, and shows the result.
    std::function<void(const std::function<void(plotter::PlotTarget*)>& plot)> paintPicture;
    // Targets of plot modes 2 to 4 and the plot hooks, set by the profile output.
    std::array<plotter::PlotTarget*, 5> outputTargets{};
    plotter::PlotHooks plotHooks;
    // Called after every command so that the window shows the new state.
    std::function<void()> changed;
    // While held, a redraw of the picture is left out and `changed` is not
    // called: loops over every sheet (Draw All, DXF All) choose each sheet
    // without a picture nobody looks at, and plot it in their own modes. The
    // last release redraws once when a picture redraw was left out. Holds nest.
    void HoldPicture(bool hold);

    // ---- sheets and zoom -----------------------------------------------------
    void ChooseSheet(int index);          // sheet list
    void SheetScroll(int value);          // sheet scroll bar
    int SheetIndex() const { return sheetIndex_; }
    int SheetScrollMax() const { return std::max(d_.SheetCount - 1, 0); }
    std::vector<std::string> SheetItems() const;
    // Shows the sheet of `line`, selects it and zooms to it; a line or a
    // sheet that does not exist is reported and the view stays.
    void FindSheet(std::int64_t line);
    void SetZoom(int v);                  // zoom scroll bar, 0..100
    int Zoom() const { return zoom_; }
    void StoreZoom1();                    // " ::"
    void StoreZoom2();                    // ":"
    void ApplyZoom1();                    // "<", Space... (the preset)
    void ApplyZoom2();                    // ">", F5
    // Sheet units shown per picture; the window sets the picture's aspect.
    void SetPictureAspect(double widthOverHeight);

    // ---- selection, keys and mouse -------------------------------------------
    // The key map of the picture; false for a key that does nothing.
    bool KeyDown(int key, int modifiers);
    void StepNext();          // "->", Tab
    void StepPrevious();      // "<-", Shift+Tab
    void GrowSelection();     // ">>"
    void ShrinkSelection();   // "<<"
    void ZoomToSelection();   // "---------------", Space
    // Picture coordinates in sheet units from the picture's top left.
    void MouseDown(int button, double x, double y);
    void MouseUp(int button, double x, double y);
    void NextEditStep();      // the step label
    int EditStep() const { return editStep_; }
    int SelBand() const { return selBand_; }
    std::array<std::int32_t, 4> Bands() const { return {bandAFirst_, bandALast_, bandBFirst_, bandBLast_}; }
    ProfileSelection Selection() const { return {view.SelStart, view.SelEnd}; }
    // The line of the first selected position (0 for none).
    std::int32_t SelectedLine() const { return LineAtPosition(d_, view.SelStart); }

    // ---- design edits --------------------------------------------------------
    void SetSpin(Spin s, int value);
    const SpinBar& SpinOf(Spin s) const { return spins_[static_cast<std::size_t>(s)]; }
    // Edit boxes: a key press returns true when the key is swallowed.
    bool SlopeBoxKey(const std::string& text, char key);
    void SlopeBoxClick(const std::string& text);
    void SlopeBoxLeave(const std::string& text);
    bool CoverBoxKey(const std::string& text, char key);
    void CoverBoxClick(const std::string& text);
    void CoverBoxLeave(const std::string& text);
    bool DropBoxKey(const std::string& text, char key);
    void DropBoxClick(const std::string& text);
    void MeanSlope();         // " Mean", Ctrl+M
    void ToggleSdf();         // "SDF", S
    void ToggleDdf();         // "DDF", D
    void ToggleLift();        // "Lift"
    void ToggleExist();       // "Exist"
    void DiaMinus();          // "Dia -"
    void DiaPlus();           // "Dia+"
    void ToggleConduit();     // "R/C"
    void SliderReleased();    // the diameter selection slider
    void StepSize(bool down); // F2, Alt+F2

    // ---- sheeting order ------------------------------------------------------
    // "Sheeting  By:". Until Solve or Qsolve divides a network loaded anew
    // no choice divides it: the window shows no sheet.
    void ChooseSheeting(int index);
    // The choice the sheets are in; -1 when they follow a division made
    // elsewhere (Solve) or there are none.
    int Sheeting() const { return sheeting_; }
    void SheetByLateral();                // "Sheet By Lat"

    // ---- sheet and key plan settings -----------------------------------------
    SheetSettings sheet;
    void ChooseSheetSize(int option);     // the size options
    void CustomLengthEnter();             // Enter in the custom length box
    void CustomLengthClick();             // click into it
    void SetMono(bool mono);              // "Mono sheet"
    void SetPlanDraw(bool on);            // "Plan Draw"
    void ChooseKeyPlanScale(int index);   // "Keyplan Scale"
    void KeyPlanXClick();                 // the X box: click
    void KeyPlanXEnter();                 //   Enter
    void KeyPlanYApply();                 // the Y box: click or Enter
    void PlanHeightApply();               // the plan height box: click or Enter
    void TrackKeyPlan();                  // "Track"
    void CloseSheetFrame();               // "Close"
    void SheetButton();                   // "Sheet"

    // ---- search --------------------------------------------------------------
    SearchPanel search;
    void SearchButton();                  // "Search", F8
    void CloseSearch();                   // "Close" of the search frame
    void Find();                          // "Find"
    void FindNext();                      // "Find &Next", Enter in the value box
    void ShowSearchEntry(int index);      // double click in the result list
    void SearchInfo();                    // "Info", right click in the list
    void SearchMarks();                   // "Msg"
    void ShiftPicture();                  // "--"
    double PictureOffset() const { return pictureOffset_; }

    // ---- row configuration ---------------------------------------------------
    RowConfigPanel rows;
    void ConfigButton();                  // "Config"
    void ChooseRow(int entry);            // the row list
    void RowBoxChanged();                 // any box typed into
    void ApplyRow();                      // "Apply", Enter or leaving a box
    void CloseConfig();                   // "Close"
    void LoadConfigFile();                // "Load"
    void SaveConfigFile();                // "Save"
    void SetDefaultConfig();              // "Set Defult"
    std::vector<std::string> RowListItems() const { return editor::RowListItems(d_.ProfileRows); }
    // The file the profile window reads and writes its rows in.
    const std::filesystem::path& ProfileConfigPath() const { return profileConfig_; }

    // ---- frames and output ---------------------------------------------------
    Frames frames;
    void HelpButton() { frames.help = true; Changed(); }
    void HelpOk() { frames.help = false; RedrawProfile(); }
    ProfileOutputHooks output;
    // Runs an output hook, or logs "<caption>: not built yet".
    void RunOutput(const std::function<void()>& hook, std::string_view caption);
    // Closing the window: " Setdata to Plan" (default No) when the write
    // to the plan exists and the lines hold a design since their load; Yes
    // runs it. Returns whether it ran.
    bool CloseWindow();

    // The view state the plotter reads; the controller keeps it.
    ProfileView view;
    // Per mille and metre texts of the boxes as the last redraw filled them.
    const std::string& FilledSlopeText() const { return filledSlope_; }
    const std::string& FilledCoverText() const { return filledCover_; }
    // The window's message line: what the last edit, or a refused box, had
    // to say (the panel's log has it too); empty when it said nothing.
    const std::string& WindowMessage() const { return windowMessage_; }
    // Changes whenever an edit ran or a box was refused: the window then
    // shows the kept values also in the box that has the focus.
    int BoxFills() const { return boxFills_; }
    double BackgroundAci() const;

private:
    void Changed() {
        if (changed) changed();
    }
    void Log(std::string_view text) { sv_.report.LogMessage(text); }
    void Message(std::string_view text) { sv_.prompt.Message(text); }
    DesignEditor Editor() { return DesignEditor(d_, engineServices_); }
    // Runs an edit, keeps what it logs for the message line, redraws. While
    // the lines hold no design the edit `what` ("Dia+") refuses, with a box.
    void RunEdit(std::string_view what, const std::function<EditOutcome()>& edit);
    // Runs a division of the sheets or an ordering of the paths: the one
    // way the window changes the sheets, the paths and their numbers.
    void Resheet(const std::function<void()>& divide);
    // Names the lines the division left on no sheet, once for each set of
    // them: another size or order that leaves the same lines out says nothing.
    void SayLinesOnNoSheet();
    // The records hold no network divided into sheets (a load, or a design
    // run that stopped, dropped them): no sheet, no selection, no search
    // result; the message line says why.
    void ShowNoSheets();
    // The paths in the order the sheets take them: head and end line of
    // each row of the path table.
    std::vector<std::pair<std::int32_t, std::int32_t>> PathOrder() const;
    // The box shows `kept` again, and the message line says why.
    void RefuseBox(std::string& box, const std::string& kept, std::string_view what, std::string_view text,
                   std::string_view range);
    std::string FirstLineName() const;
    void SelectBand(const model::ProfileSheet& s);
    std::int32_t LineAt(std::int64_t p) const { return LineAtPosition(d_, p); }
    double ProfX(std::int64_t p) const;
    double LenOf(std::int64_t p) const;
    double BandAnchor(int band) const;
    void ApplyScale();
    void CentreOnSelection();
    void CentreSpins();
    void WriteRecord(int row);
    // A line as the window showed it selected: its number and manhole names.
    struct ShownLine {
        std::int32_t line = 0;
        std::string up, down;
    };
    ShownLine Shown(std::int32_t line) const;
    // The line shown as `shown` in the records as they are now; 0 when gone.
    std::int32_t LineNow(const ShownLine& shown) const;
    // The position of `line` on the shown sheet's bands and its band; 0 when
    // the sheet does not hold it.
    std::int32_t PositionOnSheet(std::int32_t line, int* band) const;
    // The band of the shown sheet that holds position p: 1 A, 2 B, 0 none.
    int BandHolding(std::int64_t p) const;
    // The extent of the profiled lines in the plan, widened by 10.
    void ComputeExtent();
    double KeyPlanScaleValue() const;
    void ComputeKeyPlanOffsets();
    // Rows 26 and 27 from the profile configuration; a key plan record that
    // holds no values takes the default row, named in the log when `say`.
    void ReadSheetAndKeyPlanRows(bool say);

    model::ProjectData& d_;
    ControllerServices sv_;
    EditMessages editLog_;
    engine::Services engineServices_;
    std::filesystem::path profileConfig_;

    std::int32_t bandAFirst_ = 0, bandALast_ = 0, bandBFirst_ = 0, bandBLast_ = 0;
    int sheetIndex_ = 0;
    int selBand_ = 2;
    std::int64_t pickPos_ = 0;
    int zoom_ = 0;
    double zoom1_ = 0, zoom2_ = 0, zoom1Y_ = 0, zoom2Y_ = 0;
    double aspect_ = 1.4;
    double dragX_ = 0, dragY_ = 0;
    int editStep_ = 1;
    int sheeting_ = 0;            // -1: the sheets follow none of the choices
    // The path order of the window's own last division, and its choice: a
    // division made elsewhere (Solve) leaves the box naming none.
    std::vector<std::pair<std::int32_t, std::int32_t>> sheetedOrder_;
    int sheetedBy_ = 0;
    // The lines on no sheet the log last named (see SayLinesOnNoSheet).
    std::vector<std::int32_t> saidOnNoSheet_;
    double pictureOffset_ = 2.5;
    std::array<SpinBar, 6> spins_{};
    int slopeSpinValue_ = 0, coverSpinValue_ = 0, dropSpinValue_ = 0;
    std::string filledSlope_, filledCover_, filledDrop_;
    int listIndex_ = -1;   // the sheet list's item; a look-up of a line leaves it
    std::string windowMessage_;
    int boxFills_ = 0;
    int pictureHolds_ = 0;
    bool pictureOwed_ = false;
    // The selection the last redraw showed: its lines, and the positions
    // they stood at (a line that several paths share stands at several).
    ShownLine shownFirst_, shownLast_;
    std::int32_t shownStart_ = 0, shownEnd_ = 0;
};

}  // namespace talvo::profile::editor
