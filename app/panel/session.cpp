#include "app/panel/session.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "app/panel/start.h"
#include "cad/cad_app.h"
#include "cad/cad_errors.h"
#include "common/counted.h"
#include "common/text.h"
#include "model/command_helpers.h"
#include "model/config_file.h"
#include "model/design_since_load.h"
#include "model/get_data_loader.h"
#include "model/imported_lines.h"
#include "tables/output_report.h"
#include "tables/report_file.h"

namespace talvo::app {

// How the log names a button's command: its caption, or for the small
// buttons that carry their own control name as caption, what they do.
std::string CommandName(Control button) {
    const ControlSpec& spec = SpecOf(button);
    if (spec.caption == spec.name && !spec.tooltip.empty()) return std::string(spec.tooltip);
    return std::string(common::TrimLeft(spec.caption));
}

std::string OutputReportLogLine(const std::string& documentName, const model::ProjectData& data) {
    const std::string package = tables::LoadedLinesNote(data);
    return "Set outdata to file " + tables::OutputReportFileName(documentName) + (package.empty() ? "" : " " + package);
}

Session::Session(cad::CadApp& cadApp, cad::Reporter& rep, cad::Prompter& prompt, cad::EscPoll& escPoll)
    : cad(cadApp), reporter(rep), prompter(prompt), esc(escPoll) {
    panel.onChoice = [this](Control box, int index) { Choice(box, index); };
}

void Session::Initialise(int release) {
    reporter.LogMessage("");
    reporter.LogMessage("BRIMA");
    reporter.LogMessage("For AutoCAD " + std::to_string(release));
    data.ConfigPath = model::ResolveConfigPath(programFolder).string();
    reporter.LogMessage("");
}

// Buttons that only show: a table the command fills anew from the records
// itself, a window, a report or the log. Every other button may change the
// records. Diameter and Canal are not among them: they reload their table
// from the drawing.
bool ChangesRecords(Control button) {
    constexpr Control kShowOnly[] = {Control::Sewer,        Control::Output,     Control::OutToFile,
                                     Control::OutputConfig, Control::TextWindow, Control::Asbuilt,
                                     Control::ExcelSync};
    return std::find(std::begin(kShowOnly), std::end(kShowOnly), button) == std::end(kShowOnly);
}

namespace {

// The buttons whose command shows or writes the lines' results, with what a
// refusal leaves undone: after a load they refuse until a design run gives
// the results again. Output and Out To file refuse in their own commands;
// Main, " C INV", "C" and "Color Zone" read only what the load reads (line
// data, sizes, colours, zones), and Direct leaves its arrows uncoloured.
struct ResultCommand {
    Control button;
    std::string_view undone;
};
constexpr ResultCommand kResultCommands[] = {
    {Control::View, "nothing shown"},
    {Control::SetData, "nothing written"},   // the stations' chainage comes from the design
    {Control::DsBlock, "nothing written"},
    {Control::SetDataBlock, "nothing written"},
    {Control::DepthVelocity, "nothing drawn"},
};

// The load dropped a design that no line's data held: said, with what keeps
// it. Lines imported from a worksheet have no line data to keep it in.
void ReportDesignReplaced(Session& s, Control button, bool imported) {
    const std::string command = CommandName(button);
    s.reporter.LogMessage(model::DesignReplacedText(
        command, "again from the drawing", "what the lines' data holds",
        imported ? "Out To file before " + command + " keeps the report of the imported lines"
                 : "run Solve again, or Set Data before " + command + " to keep it"));
}

// A drawing without a project marker leaves the criteria in memory as they
// were: said when they came from another drawing, since Solve uses them.
void ReportCriteriaKept(Session& s, Control button, const cad::CadDoc& doc) {
    const model::ProjectData& d = s.data;
    if (d.CriteriaDrawing.empty() || d.CriteriaDrawing == model::DrawingOfRecords(doc)) return;
    const std::string from = d.CriteriaDrawingName == doc.Name() ? d.CriteriaDrawing : d.CriteriaDrawingName;
    s.reporter.LogMessage(CommandName(button) + ": " + doc.Name() +
                          " holds no design criteria (no project marker \"BRIMA\"); the criteria in memory are kept "
                          "from " + from + ", and Solve uses them");
}

// Whether the bound drawing holds no network line: none on the layer the
// box names, nor on any sewer layer Start listed. A layer typed amiss in a
// drawing that holds lines is no drawing without lines.
bool DrawingWithoutNetworkLines(Session& s) {
    std::vector<std::string> layers = s.panel.Box(Control::SewerLayerBox).items;
    layers.push_back(s.SewerLayer());
    return std::all_of(layers.begin(), layers.end(), [&](const std::string& layer) {
        return !model::NothingToLoad(*s.doc, {layer, "All"}).empty();
    });
}

// Project on a drawing whose sewer layer holds no line (a new drawing, in
// which a worksheet's lines are designed): the criteria and tables are read
// as a load reads them and the window opens on them; the line records stay
// as they were. True when the window is to open.
bool LoadProjectWithoutLines(Session& s) {
    cad::CadDoc& doc = s.BoundDocument();
    s.reporter.LogMessage("Get data");
    if (s.data.Settings.DiaSelect == 0) s.data.Settings.DiaSelect = 3;
    const model::LoadResult r = model::LoadProjectSettings(s.data, s.cad, doc, s.reporter, s.esc, s.prompter);
    // A fault or a stop is named by the load itself, with the window it did not open.
    if (r.outcome != model::LoadOutcome::Completed) return false;
    if (r.diaSelectIndex) s.panel.ShowChoice(Control::DiaSelectBox, *r.diaSelectIndex);
    const std::int32_t n = s.data.LineCount;
    std::string kept = model::ImportedLinesText(s.data);
    if (kept.empty() && n > 0)
        kept = "the " + common::Counted(n, "line", "lines") +
               (s.recordsDocName.empty() ? std::string(" in memory") : " loaded from " + s.recordsDocName);
    const std::string stay =
        kept.empty() ? std::string() : ", and " + kept + (n == 1 ? " stays" : " stay") + " in memory";
    s.reporter.LogMessage("Project: no line on layer \"" + s.SewerLayer() +
                          "\": no line loaded; the project window opens on the criteria and tables of " + doc.Name() +
                          stay);
    ReportCriteriaKept(s, Control::Project, doc);
    // Records of another drawing keep the state their commands are given
    // back with when that drawing is shown again.
    if (s.RecordsOfBoundDrawing()) s.panel.ApplyLoadCompleted();
    return true;
}

}  // namespace

void Session::Click(Control button) {
    // The status panel names the command while it runs and is cleared after.
    const cad::RunningCommand running(reporter, CommandName(button));
    // Every command that may change the records moves their revision on when
    // it ends, so that no open view goes on showing or storing older values.
    std::optional<model::RecordsChange> change;
    if (ChangesRecords(button)) change.emplace(data);
    try {
        Dispatch(button);
    } catch (const std::exception& e) {
        // What a command did not handle itself ends it with its description.
        reporter.LogMessage(CommandName(button) + " stopped: " + e.what());
        reporter.SetStatus("Ready");
        prompter.Message(e.what());
    }
    // However a command ended, the bar does not stay where it stopped.
    reporter.ClearProgress();
}

cad::CadDoc& Session::BoundDocument() {
    if (doc) return *doc;
    if (const cad::CadDoc* shown = cad.ActiveDocumentOrNull())
        throw std::runtime_error("No drawing is bound: press Start to work on " + shown->Name());
    throw cad::NoDocument();
}

void Session::DocumentsChanged() {
    const std::vector<cad::CadDoc*> docs = cad.Documents();
    // A drawing opened later may take the closed one's place in memory.
    if (recordsDoc && std::find(docs.begin(), docs.end(), recordsDoc) == docs.end()) recordsDocClosed = true;
    if (otherDrawingData_ && std::find(docs.begin(), docs.end(), otherDrawingDoc_) == docs.end())
        otherDrawingData_.reset();
    if (std::find(docs.begin(), docs.end(), doc) == docs.end()) doc = nullptr;
    for (auto& [name, watcher] : documentWatchers)
        if (watcher) watcher(docs);
    if (!doc) return;   // Start binds a drawing again
    // The list itself is rebuilt when the box is visited; a drawing saved
    // under another name shows its new name at once.
    const std::string shown = panel.Text(Control::DocumentBox);
    if (shown == doc->Name()) return;
    std::vector<std::string> items = panel.Box(Control::DocumentBox).items;
    const int chosen = panel.Box(Control::DocumentBox).chosen;
    panel.ClearItems(Control::DocumentBox);
    for (std::string& item : items) panel.AddItem(Control::DocumentBox, item == shown ? doc->Name() : item);
    const auto at = std::find(items.begin(), items.end(), shown);
    if (at != items.end()) panel.ShowChoice(Control::DocumentBox, chosen >= 0 ? chosen : static_cast<int>(at - items.begin()));
    panel.SetText(Control::DocumentBox, doc->Name());
}

void Session::Dispatch(Control button) {
    // A command works on the bound drawing, whichever one is shown.
    if (button != Control::Start && button != Control::TextWindow && doc && cad.ActiveDocumentOrNull() &&
        cad.ActiveDocumentOrNull() != doc && !SpecOf(button).caption.empty())
        reporter.LogMessage(CommandName(button) + " works on " + doc->Name() +
                            ", the drawing bound by Start, not on " + cad.ActiveDocumentOrNull()->Name());
    // Records of a drawing that is closed, or is not the bound one, are not
    // worked on: their results would be written nowhere, or into the wrong
    // drawing.
    if (std::find(std::begin(kRecordCommands), std::end(kRecordCommands), button) != std::end(kRecordCommands) &&
        !RecordsOfBoundDrawing()) {
        const bool open = RecordsDrawingOpen();
        const std::string text =
            CommandName(button) + ": the loaded records belong to " + recordsDocName +
            (open ? ", not to the drawing bound by Start. Choose " + recordsDocName +
                        " in Active Document to go on with them, or press Get Data to load this drawing."
                  : ", which is closed. Press Get Data on the drawing to work on.");
        reporter.LogMessage(text);
        prompter.Message(text);
        ReleaseRecords();
        return;
    }
    const auto result = std::find_if(std::begin(kResultCommands), std::end(kResultCommands),
                                     [&](const ResultCommand& r) { return r.button == button; });
    // Without lines, or without a design, they refuse before a step of their
    // work is logged; without a bound drawing they say that first themselves.
    if (result != std::end(kResultCommands) && doc &&
        model::RefuseWithoutDesign(DataOfBoundDrawing(), reporter, prompter, CommandName(button), result->undone))
        return;
    // A load that stopped in its lines pass left none: the design commands
    // have nothing to design, which is no stop of theirs.
    if ((button == Control::Solve || button == Control::Qsolve || button == Control::Latral) && doc &&
        DataOfBoundDrawing().LineCount <= 0) {
        reporter.LogMessage(CommandName(button) + ": nothing designed: " + std::string(model::kNoLinesLoaded));
        prompter.Message(std::string(model::kNoLinesLoaded));
        return;
    }
    auto notBuilt = [&] {
        reporter.LogMessage(CommandName(button) + ": not built yet");
    };
    auto run = [&](const PanelCommands::Command& command) {
        if (command)
            command(*this);
        else
            notBuilt();
    };
    // A command that reports success opens the next buttons.
    auto runThenOpen = [&](const std::function<bool(Session&)>& command, void (ControlPanel::*open)()) {
        if (!command)
            notBuilt();
        else if (command(*this))
            (panel.*open)();
    };
    // The capture commands close the design buttons before they run and give
    // the focus back to Start after.
    auto capture = [&](auto&& body) {
        panel.ApplyCaptureCommand();
        body();
        panel.Focus(Control::Start);
    };
    auto load = [&](bool reset) {
        const bool designNotInDrawing = data.DesignNotInDrawing;
        const bool imported = !data.ImportedSheet.empty();
        // A layer without a line, or a package no line carries, loads
        // nothing, and the loader says so: the records stay as they were,
        // the reset and the default class too.
        const bool linesToLoad = !doc || model::NothingToLoad(*doc, {SewerLayer(), Package()}).empty();
        // What was typed in the project window for this drawing is in its
        // marker before the load reads the marker.
        if (linesToLoad && doc && recordsDoc && RecordsOfBoundDrawing() && commands.storeProjectWindow)
            commands.storeProjectWindow(*this);
        if (reset && linesToLoad) {
            if (commands.resetProject)
                commands.resetProject(*this);
            else
                model::ResetProject(data);
        }
        reporter.LogMessage("Get data");
        if (linesToLoad && data.Settings.DiaSelect == 0) data.Settings.DiaSelect = 3;
        if (!commands.loadProject) {
            notBuilt();
            return false;
        }
        lastLoad = {};
        loadCommand = CommandName(button);
        // A stopped load says in its own closing line that the design went.
        loadAfterUnwrittenDesign = designNotInDrawing;
        const bool loaded = commands.loadProject(*this);
        if (loaded && designNotInDrawing && !data.DesignNotInDrawing) ReportDesignReplaced(*this, button, imported);
        // A load that read lines replaced the records, also when it stopped
        // part-way: they are the bound drawing's now, and the state the
        // record commands had for the records before is void.
        if (linesToLoad || loaded) RecordsReplacedByBoundDrawing();
        if (!loaded) return false;
        if (doc) ReportCriteriaKept(*this, button, *doc);
        panel.ApplyLoadCompleted();
        return true;
    };
    const std::int16_t latnameOption = static_cast<std::int16_t>(panel.Box(Control::LatnameOptionBox).chosen);
    const std::int16_t mhnameOption = static_cast<std::int16_t>(panel.Box(Control::MhnameOptionBox).chosen + 10);
    auto name = [&](std::int16_t mode, std::int16_t option) {
        if (commands.nameNetwork)
            commands.nameNetwork(*this, mode, option);
        else
            notBuilt();
    };

    switch (button) {
    case Control::Start: RunStart(*this); return;
    case Control::Project:
        if (doc && DrawingWithoutNetworkLines(*this)) {
            if (LoadProjectWithoutLines(*this)) run(commands.showProjectWindow);
        } else if (load(false)) {
            run(commands.showProjectWindow);
        }
        return;
    case Control::GetData: load(true); return;
    case Control::View: run(commands.showProfileWindow); return;
    case Control::Sewer: run(commands.showSewerTable); return;
    case Control::Diameter: run(commands.showDiameterTable); return;
    case Control::Output: run(commands.showOutputTable); return;
    case Control::Canal: run(commands.showCanalTable); return;
    case Control::OutToFile:
        // Its file is named only where there is a report to write; the
        // command's refusal says why there is none.
        if (data.DesignSinceLoad) reporter.LogMessage(OutputReportLogLine(ActiveDocumentName(*this), data));
        run(commands.writeOutputFile);
        return;
    case Control::OutputConfig: run(commands.showOutputConfig); return;
    case Control::Edit:
        capture([&] {
            reporter.LogMessage("EDIT");
            run(commands.checkNetwork);
        });
        return;
    case Control::Match: capture([&] { run(commands.matchNetwork); }); return;
    case Control::SetLateral: capture([&] { name(1, latnameOption); }); return;
    case Control::ByLen: name(2, latnameOption); return;
    case Control::Mhname: name(10, mhnameOption); return;
    case Control::Gelv: capture([&] { run(commands.setGroundFromGelv); }); return;
    case Control::ElvSet: capture([&] { run(commands.interpolateGroundLevels); }); return;
    case Control::Region: capture([&] { run(commands.assignAreasFromRegions); }); return;
    case Control::SetArea: run(commands.assignAreasFromPolylines); return;
    case Control::Solve: runThenOpen(commands.solve, &ControlPanel::ApplySolveCompleted); return;
    case Control::Qsolve: runThenOpen(commands.qsolve, &ControlPanel::ApplyQsolveCompleted); return;
    case Control::Latral: run(commands.latral); return;
    case Control::PackageScan: runThenOpen(commands.scanPackages, &ControlPanel::ApplyPackageScanCompleted); return;
    case Control::TextWindow: return;  // the window's own toggle
    default: {
        auto it = commands.others.find(button);
        run(it != commands.others.end() ? it->second : PanelCommands::Command{});
        return;
    }
    }
}

void Session::Choice(Control box, int index) { HandleChoice(*this, box, index); }

void Session::DocumentBoxFocused() { RefreshDocumentList(*this); }

void Session::SystemTextTyped() {
    // The box does not take typing: the item of the current system comes back.
    panel.Choose(Control::SystemBox, data.Settings.SystemType);
}

}  // namespace talvo::app
