// The grid window (SEWER, Diameter, Canal, Output, Latral) and the output
// configuration window (".." and the grid's "--").
#include <QPointer>
#include <QTableView>
#include <algorithm>
#include <vector>

#include "app/panel/commands_tables.h"
#include "app/program.h"
#include "app/window_places.h"
#include "app/windows.h"
#include "tables/window/grid_window.h"
#include "tables/window/output_config_window.h"

namespace talvo::app {

namespace {

void ShowOutputConfig(Program& program) {
    Session& s = program.session();
    QPointer<QWidget>& slot = program.WindowSlot("outputConfig");
    if (!slot) slot = new tables::OutputConfigWindow(s.data, s.prompter, s.reporter);
    slot->show();
    PlaceOnFirstOpen(*slot, slot->windowTitle(), slot->sizeHint());
    slot->raise();
    slot->activateWindow();
}

// The grid window, made the first time a button addresses it; closing it
// commits the table and a later button makes a fresh one.
tables::GridWindow& Grid(Program& program) {
    Session& s = program.session();
    QPointer<QWidget>& slot = program.WindowSlot("grid");
    if (!slot) {
        auto* w = new tables::GridWindow(tables::GridServices{s.data, s.doc, s.reporter, s.prompter});
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->showOutputConfig = [&program] { ShowOutputConfig(program); };
        // The opener's end is told to the program, which outlives the window.
        w->openWorkbook = [&program](const QString& path, tables::OpenerFailed failed) {
            return tables::OpenWithDesktop(path, &program, std::move(failed));
        };
        slot = w;
    }
    auto* grid = static_cast<tables::GridWindow*>(slot.data());
    grid->grid().services().doc = s.doc;
    return *grid;
}

// Opened the first time wide enough for every column and tall enough for
// every row, where the screen has room, and titled with the table it shows.
void Show(tables::GridWindow& w, const char* table) {
    // A minimized grid would take the new table out of sight: the button
    // would seem to do nothing.
    if (w.isMinimized()) w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    w.show();
    const int rows = w.view()->model() ? w.view()->model()->rowCount() : 0;
    PlaceOnFirstOpen(w, QStringLiteral("TALVO - %1").arg(QLatin1String(table)), TableWindowSize(w, *w.view(), rows));
    w.raise();
    w.activateWindow();
}

}  // namespace

void BindTableWindows(Program& program) {
    PanelCommands& c = program.session().commands;
    // The grid stores every edit into its drawing too: once that drawing is
    // closed the grid keeps only the records, and says so when a cell needs
    // the drawing.
    program.session().documentWatchers["grid"] = [&program](const std::vector<cad::CadDoc*>& open) {
        auto* grid = qobject_cast<tables::GridWindow*>(program.WindowSlot("grid").data());
        if (!grid) return;
        cad::CadDoc*& doc = grid->grid().services().doc;
        if (doc && std::find(open.begin(), open.end(), doc) == open.end()) doc = nullptr;
    };
    c.showSewerTable = [&program](Session&) {
        tables::GridWindow& w = Grid(program);
        w.grid().ShowSewerTable();
        w.grid().MakeUndoBuffer();
        Show(w, "SEWER table");
    };
    c.showDiameterTable = [&program](Session& s) {
        ReloadDiameterTable(s);
        tables::GridWindow& w = Grid(program);
        w.grid().ShowDiameterTable();
        Show(w, "Diameter table");
    };
    c.showCanalTable = [&program](Session& s) {
        ReloadCanalTable(s);
        tables::GridWindow& w = Grid(program);
        w.grid().ShowCanalTable();
        Show(w, "Canal table");
    };
    c.showOutputTable = [&program](Session&) {
        tables::GridWindow& w = Grid(program);
        if (w.grid().ShowOutputTable()) Show(w, "Output table");
    };
    c.latral = [&program](Session& s) {
        if (!RunLatralDesign(s)) return;
        tables::GridWindow& w = Grid(program);
        w.grid().ShowLateralTable();
        Show(w, "Lateral table");
    };
    c.showOutputConfig = [&program](Session&) { ShowOutputConfig(program); };
}

}  // namespace talvo::app
