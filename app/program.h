#pragma once
// The whole program on screen: the drawing host, the session with its
// services, the main window with the panel and the drawing window, wired
// together. main() makes one; the window tests make one offscreen.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/panel/session.h"
#include "app/qt_prompter.h"
#include "app/qt_reporter.h"
#include "cad/cad_app.h"
#include "model/records_watch.h"

namespace talvo::app {

class LogWindow;
class MainWindow;
class PlanWindow;

class Program : public QObject {
    Q_OBJECT
public:
    // `release` is the CAD release this build is for (2016 or 2018).
    explicit Program(int release, QString programFolder = {});
    ~Program() override;

    // Opens the drawings named (a file that cannot be read shows the
    // reader's message and is left out) and shows the windows.
    void Show(const QStringList& drawings);

    Session& session() { return *session_; }
    cad::CadApp& host() { return host_; }
    MainWindow& mainWindow() { return *main_; }
    PlanWindow& planWindow() { return *plan_; }
    QtReporter& reporter() { return reporter_; }

    // What the user's clicks run: the command, then the drawing window
    // follows whatever the command changed.
    void Click(Control button);

    // "Text Window": the window with the session's whole log, shown and
    // brought to the front.
    LogWindow* ShowLogWindow();

    // Closes every other window of the program before the panel closes: the
    // windows that show the records first (the profile window may write
    // into the drawing, the grid commits its tables), then the rest, the
    // drawing window last (it asks for every changed drawing). False, and
    // the program runs on, when a window refused (its Cancel).
    bool CloseOtherWindows();

    // The slot of a modeless window the program keeps (one per name); the
    // program closes what the slots hold when it ends. A window that shows
    // the records is a model::RecordsView: the program watches the records
    // for every such window it keeps, and has it show them as they are as
    // soon as they moved on; no window watches them itself.
    QPointer<QWidget>& WindowSlot(const std::string& name) { return windows_[name]; }
    PlanWindow* planWindowPtr() { return plan_.get(); }

signals:
    // The panel closed after every other window: the program ends.
    void Ended();

private:
    void AfterCommand();
    void BindWindows();
    // The windows kept in the slots that show the records.
    std::vector<model::RecordsView*> RecordsViews() const;
    // The panel and the drawing window inside the screen's free area.
    void PlaceAtStart();

    cad::CadApp host_;
    QtReporter reporter_;
    QtPrompter prompter_;
    QtEscPoll esc_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<PlanWindow> plan_;
    std::unique_ptr<MainWindow> main_;
    QPointer<QWidget> projectWindow_;
    std::map<std::string, QPointer<QWidget>> windows_;
    // After session_: ended before the records it watches.
    std::unique_ptr<model::RecordsWatch> records_;
};

// "TALVO for AutoCAD 2018 ..." as the build's version block names it.
QString VersionText(int release);

}  // namespace talvo::app
