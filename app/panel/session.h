#pragma once
// One run of the program as the panel sees it: the panel's state, the
// loaded project, the drawing host and the services commands report to.
// Buttons and boxes reach the commands through here; a test builds a Session
// over scripted services and clicks.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/panel/control_panel.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/get_data_loader.h"
#include "model/project_data.h"

namespace talvo::cad {
class CadApp;
class CadDoc;
}  // namespace talvo::cad

namespace talvo::app {

class Session;

// The work each button hands over to. Members that are empty belong to
// commands not built yet: their buttons log so and do nothing else.
struct PanelCommands {
    using Command = std::function<void(Session&)>;
    // Attach to the drawing host and prepare the active drawing; binds
    // Session::doc. Empty: bind the active drawing as it is.
    Command connectCad;
    // The load of Get Data and Project; true when it ran to its end.
    std::function<bool(Session&)> loadProject;
    Command resetProject;
    Command showProjectWindow;
    // Before a load of the drawing the records were read from: the open
    // project window stores what was typed in it into that drawing's
    // project marker, which the load then reads. Empty without the window.
    Command storeProjectWindow;
    Command checkNetwork;     // Edit
    Command matchNetwork;     // Match
    // Lateral marking (mode 1 by colour, 2 by length) and manhole naming
    // (mode 10); `option` is the naming scheme index.
    std::function<void(Session&, std::int16_t mode, std::int16_t option)> nameNetwork;
    Command setGroundFromGelv;          // Gelv
    Command interpolateGroundLevels;    // Elv-set
    Command assignAreasFromRegions;     // Region
    Command assignAreasFromPolylines;   // Set Area
    Command showProfileWindow;          // View: lays out and loads the sheets, then shows
    Command showSewerTable;
    Command showDiameterTable;          // reloads the table from the drawing first
    Command showOutputTable;
    Command showCanalTable;             // reloads the table from the drawing first
    Command writeOutputFile;            // Out To file
    Command showOutputConfig;           // ".."
    // Solve: true when the network pass left no "Error" (the result buttons open).
    std::function<bool(Session&)> solve;
    // Qsolve: true when the check ran to its end.
    std::function<bool(Session&)> qsolve;
    Command latral;
    // ">>": true when the scan of the packages was not cancelled.
    std::function<bool(Session&)> scanPackages;
    // Buttons of the plan tools, annotation, attribute and spreadsheet commands.
    std::map<Control, Command> others;
};

class Session {
public:
    Session(cad::CadApp& cad, cad::Reporter& reporter, cad::Prompter& prompter, cad::EscPoll& esc);

    ControlPanel panel;
    model::ProjectData data;
    cad::CadApp& cad;
    cad::Reporter& reporter;
    cad::Prompter& prompter;
    cad::EscPoll& esc;
    PanelCommands commands;
    // The drawing the program works on (CadDoc); none until Start binds one.
    cad::CadDoc* doc = nullptr;
    // Whether the last Start's preparation of the drawing reported its
    // last-set stamp: the Active Document switch then does not say it again.
    bool lastSetDateReported = false;
    // Where the configuration file "talvo.cfg" is looked for first.
    std::string programFolder;
    // The drawing the loaded records were read from, and its name then; none
    // before a load. Only compared, never followed: it may be closed.
    const cad::CadDoc* recordsDoc = nullptr;
    std::string recordsDocName;
    // What the last load of Get Data or Project gave (loadProject sets it):
    // how it ended, and the lines it selected.
    model::LoadResult lastLoad;
    // The button whose load runs (Get Data or Project), as its stop is said.
    std::string loadCommand = "Get Data";
    // Whether the records held a design Set Data had not written when that
    // button was pressed (before its reset).
    bool loadAfterUnwrittenDesign = false;
    // Set once that drawing was seen closed, so that another opened at its
    // place in memory is not taken for it.
    bool recordsDocClosed = false;
    // The records' diameter and canal tables as they were when another
    // drawing was bound: Diameter and Canal read that drawing's into memory.
    struct TablesAside {
        model::DiaTable dia{};
        std::int32_t diaCount = 0;
        model::CanalTable canal{};
        std::int32_t canalCount = 0;
        static TablesAside Of(const model::ProjectData& d) { return {d.DiaTable, d.DiaCount, d.CanalTable, d.CanalCount}; }
        bool SameAs(const model::ProjectData& d) const {
            return dia == d.DiaTable && diaCount == d.DiaCount && canal == d.CanalTable && canalCount == d.CanalCount;
        }
    };
    std::optional<TablesAside> recordsTablesAside;
    // The services the computed columns of tables, reports and profiles
    // report through (BindCommands installs them with the engine's hooks).
    std::shared_ptr<void> designHookServices;
    // Windows that keep a drawing between commands (the grid, the profile),
    // told the drawings still open whenever drawings open or close, so that
    // none goes on writing into a closed one. Keyed by window.
    std::map<std::string, std::function<void(const std::vector<cad::CadDoc*>& open)>> documentWatchers;

    // The panel's initialisation: the start-up text in the log and the path
    // of the configuration file. `release` is the CAD release of this build.
    void Initialise(int release);
    // A click on a button.
    void Click(Control button);
    // The Active Document box received the focus.
    void DocumentBoxFocused();
    // The user typed into the System box.
    void SystemTextTyped();
    // Drawings were opened, closed or saved under another name: a closed
    // bound drawing is forgotten, and the Active Document box shows the
    // bound drawing's name as it is now.
    void DocumentsChanged();
    // Whether the loaded records (if any) belong to the bound drawing and
    // that drawing is still open.
    bool RecordsOfBoundDrawing() const;
    // Whether the drawing the records were read from is still open.
    bool RecordsDrawingOpen() const;
    // Start bound a drawing: while it is not the records' own, the commands
    // that work on them are closed; once it is, they are as they were, and
    // tables read from the other drawing meanwhile are named.
    void FollowBoundDrawing();
    // A load or an import replaced the records with the bound drawing's
    // lines: they are its records now, and what was kept for the return of
    // the records before is void.
    void RecordsReplacedByBoundDrawing();
    // What the commands on the bound drawing work on: the loaded records
    // while they are its own (or none are loaded). While they are another
    // drawing's, the settings and tables without any line, so that no
    // command takes the records' lines for this drawing's (which would carry
    // one drawing's design into the other), nor writes over them.
    model::ProjectData& DataOfBoundDrawing();

    // The drawing Start bound. Without one the command ends with a message
    // that tells an open but unbound drawing from no drawing at all.
    cad::CadDoc& BoundDocument();

    // The text of the sewer layer box, the layer of the network lines.
    const std::string& SewerLayer() const { return panel.Text(Control::SewerLayerBox); }
    // The text of the package box, chosen or typed: the package a load reads.
    const std::string& Package() const { return panel.Text(Control::PackageBox); }

private:
    void ReleaseRecords();
    // The data of DataOfBoundDrawing while the records are another drawing's.
    std::unique_ptr<model::ProjectData> otherDrawingData_;
    // The drawing that data was made for. Only compared, never followed.
    const cad::CadDoc* otherDrawingDoc_ = nullptr;
    void Choice(Control box, int index);
    void Dispatch(Control button);
};

// Whether the command of a button may change the records: when it does, it
// moves their revision on as it ends, however it ends, so that no open
// window goes on showing older values.
bool ChangesRecords(Control button);

// How the log names the command of a button ("Set Data"; "Excel" for the
// small button "Command43").
std::string CommandName(Control button);

// The log line of Out To file for a document name ("net1.dwg" gives
// "Set outdata to file net1.prn"), naming the package after a load of one.
std::string OutputReportLogLine(const std::string& documentName, const model::ProjectData& data);

}  // namespace talvo::app
