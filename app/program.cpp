#include "app/program.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "app/log_window.h"
#include "app/main_window.h"
#include "app/panel/commands.h"
#include "app/panel_widget.h"
#include "app/plan_window.h"
#include "app/window_places.h"
#include "app/windows.h"
#include "common/vector_state.h"
#include "common/window/look_when_idle.h"
#include "common/window/screen_place.h"
#ifdef TALVO_HAVE_PROJECT_WINDOW
#include "project/window/project_window.h"
#endif

namespace talvo::app {

QString VersionText(int release) {
    return QStringLiteral("TALVO for AutoCAD %1, version 990212").arg(release);
}

Program::Program(int release, QString programFolder) {
    session_ = std::make_unique<Session>(host_, reporter_, prompter_, esc_);
    session_->programFolder =
        (programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder).toStdString();
    BindCommands(*session_);
    BindWindows();
    records_ = std::make_unique<model::RecordsWatch>(session_->data, [this] { return RecordsViews(); });
    // Whatever moved the records on (a command, a cell typed, a profile
    // edit), every other window shows them before the program waits for
    // the next key.
    common::LookWhenIdle(this, [this] { return records_->Behind(); }, [this] { records_->Look(); });

    plan_ = std::make_unique<PlanWindow>(*session_);
    main_ = std::make_unique<MainWindow>(session_->panel);
    reporter_.Attach(main_->Panel());
    prompter_.SetOwner(main_.get());
    prompter_.SetPlan(plan_->View());
    prompter_.SetCad(&host_);

    main_->closingOthers = [this] { return CloseOtherWindows(); };
    connect(main_.get(), &MainWindow::Closed, this, &Program::Ended);

    PanelWidget* panel = main_->Panel();
    connect(panel, &PanelWidget::ButtonClicked, this, [this](Control c) { Click(c); });
    connect(panel, &PanelWidget::DocumentBoxFocused, this, [this] {
        session_->DocumentBoxFocused();
        AfterCommand();
    });
    connect(panel, &PanelWidget::SystemTextTyped, this, [this] { session_->SystemTextTyped(); });
    connect(panel, &PanelWidget::BoxChosen, this, [this] { AfterCommand(); });
    connect(panel, &PanelWidget::TextWindowToggled, this, [this](bool logInPanel) {
        if (!logInPanel)
            ShowLogWindow();
        else if (QWidget* w = windows_["log"]; w && w->isVisible())
            w->close();
    });
    // A minimised log window would be closed by the click and come back
    // minimised by the next one: under a window manager without a task bar
    // nothing would show. The click brings it back instead.
    panel->bringBackLogWindow = [this] {
        QWidget* w = windows_["log"];
        if (!w || !w->isVisible() || !w->isMinimized()) return false;
        ShowLogWindow();
        return true;
    };
    reporter_.WholeLog().onAppend = [this](const std::string& lines) {
        if (auto* w = qobject_cast<LogWindow*>(windows_["log"].data())) w->Append(lines);
    };
    session_->panel.onFocus = [panel](Control c) {
        if (QWidget* w = panel->Widget(c)) w->setFocus();
    };
    connect(plan_.get(), &PlanWindow::DocumentsChanged, this, [this] {
        // The drawing the program works on stays bound until Start or the
        // Active Document box binds another; a closed one is forgotten.
        session_->DocumentsChanged();
    });

    session_->Initialise(release);
}

void Program::BindWindows() {
#ifdef TALVO_HAVE_PROJECT_WINDOW
    session_->commands.showProjectWindow = [this](Session& s) {
        project::ProjectFormServices services{[&s] { return s.doc; }, s.reporter, s.esc, s.prompter,
                                              [&s] {
                                                  if (s.doc) s.doc->ZoomExtents();
                                              }};
        QPointer<project::ProjectWindow> slot = qobject_cast<project::ProjectWindow*>(projectWindow_.data());
        projectWindow_ = project::ShowProjectWindow(slot, s.data, std::move(services), nullptr);
        if (projectWindow_) PlaceOnFirstOpen(*projectWindow_, projectWindow_->windowTitle(), projectWindow_->sizeHint());
    };
    session_->commands.storeProjectWindow = [this](Session&) {
        auto* window = qobject_cast<project::ProjectWindow*>(projectWindow_.data());
        if (!window || !window->Form().State().loaded) return;
        window->Form().StoreBeforeLoad();
        window->Refresh();
    };
#endif
    BindProfileWindows(*this);
    BindTableWindows(*this);
    BindPlanToolWindows(*this);
    BindExcelWindows(*this);
}

std::vector<model::RecordsView*> Program::RecordsViews() const {
    std::vector<model::RecordsView*> views;
    for (const auto& [name, window] : windows_)
        if (auto* view = dynamic_cast<model::RecordsView*>(window.data())) views.push_back(view);
    // The project window shows the settings, which a load replaces too.
    if (auto* view = dynamic_cast<model::RecordsView*>(projectWindow_.data())) views.push_back(view);
    return views;
}

Program::~Program() {
    delete projectWindow_.data();
    for (auto& [name, window] : windows_) delete window.data();
    // The session's panel outlives the widgets that show it.
    session_->panel.onChanged = nullptr;
    session_->panel.onFocus = nullptr;
    main_.reset();
    plan_.reset();
}

LogWindow* Program::ShowLogWindow() {
    QPointer<QWidget>& slot = windows_["log"];
    auto* window = qobject_cast<LogWindow*>(slot.data());
    if (!window) {
        window = new LogWindow(reporter_.WholeLog());
        slot = window;
        // Closed by its own frame: the log goes back into the panel's box.
        connect(window, &LogWindow::Closed, this, [this] {
            PanelWidget* panel = main_->Panel();
            if (!panel->Layout().logVisible) panel->ToggleTextWindow();
        });
        common::PlaceOnScreen(*window, window->PreferredSize());
    }
    // Shown normally, raised and in front, also when it was minimised.
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

bool Program::CloseOtherWindows() {
    // Each close runs the window's own question; a window still shown
    // afterwards refused.
    const auto closeShown = [](QWidget* w) { return !w || !w->isVisible() || w->close() || !w->isVisible(); };
    for (const auto& [name, window] : windows_)
        if (name != "log" && !closeShown(window.data())) return false;
    if (!closeShown(projectWindow_.data())) return false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main_.get() && w != plan_.get() && w->isWindow() && !closeShown(w)) return false;
    return closeShown(plan_.get());
}

void Program::Show(const QStringList& drawings) {
    for (const QString& path : drawings) plan_->OpenDrawing(path);
    plan_->Refresh();
    main_->show();
    plan_->show();
    PlaceAtStart();
    main_->raise();
    // A window manager frames the windows only once they are shown: they
    // are fitted again when it has, so that no frame sticks out.
    const QMargins unframed = common::FrameOf(*main_);
    QTimer::singleShot(300, this, [this, unframed] {
        if (common::FrameOf(*main_) != unframed) PlaceAtStart();
    });
}

void Program::PlaceAtStart() {
    // The drawing window opens below the panel, as the CAD window would lie
    // beside the small program window, both inside the screen's free area.
    QScreen* screen = main_->screen();
    if (!screen) return;
    const QSize panelFrame = main_->size().grownBy(common::ExpectedFrame(*main_));
    const ProgramPlaces places = PlaceProgramWindows(screen->availableGeometry(), panelFrame);
    common::MoveFrameTo(*main_, places.panel.topLeft());
    common::SetFrameGeometry(*plan_, places.drawing);
}

void Program::Click(Control button) {
    // The window system's code may leave the vector registers in a state
    // that makes every command's arithmetic several times slower.
    common::ClearUpperVectorState();
    session_->Click(button);
    AfterCommand();
}

void Program::AfterCommand() {
    plan_->Refresh();
    if (host_.DocumentCount() > 0 && !plan_->isVisible()) plan_->show();
}

}  // namespace talvo::app
