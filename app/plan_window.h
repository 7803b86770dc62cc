#pragma once
// The window that stands in for the CAD application's: it shows the active
// drawing, opens, saves and closes drawings, lists them as tabs and follows
// the zoom calls of the commands.

#include <QElapsedTimer>
#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class QLabel;
class QTabBar;

namespace talvo::cad {
class CadApp;
class CadDoc;
enum class ActiveSpaceKind;
}  // namespace talvo::cad

namespace talvo::picture {
class PlanView;
struct PlanPicture;
}

namespace talvo::app {

class Session;

class PlanWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PlanWindow(Session& session, QWidget* parent = nullptr);
    // The drawings may outlive the window: their zoom calls stop reaching it.
    ~PlanWindow() override;

    picture::PlanView* View() const { return view_; }
    QTabBar* Tabs() const { return tabs_; }
    // How often the drawing's picture was built, for tests.
    std::size_t PicturesBuilt() const { return picturesBuilt_; }

    // Reads a drawing and makes it active. A file that cannot be read shows
    // the reader's message; the open drawings stay as they were. With locks
    // on, a drawing another copy of the program holds open asks first.
    bool OpenDrawing(const QString& path);
    // Whether the drawings opened and saved here are locked against other
    // copies of the program (see cad::DrawingLock). The program turns it
    // on; the window tests, which open the one sample drawing from many
    // processes at once, leave it off.
    void LockDrawings(bool on) { lockDrawings_ = on; }
    void NewDrawing();
    // False when the drawing has no file yet and the dialog is cancelled,
    // when it is open read-only, when the file changed on disk and the user
    // keeps it, or when the write fails (said in a box and in the log; the
    // file stays as it was).
    bool Save(cad::CadDoc& doc);
    bool SaveAs(cad::CadDoc& doc);
    // Asks first when the drawing has changed; false when the user keeps it.
    bool CloseDrawing(cad::CadDoc& doc);

    // Shows the active drawing as it is now: tabs, picture and view. The
    // picture is made anew only where the drawing changed since it was made.
    // Every command ends with it: what the command and the old picture freed
    // then goes back to the system, rather than stay with the process.
    void Refresh();
    // The next Refresh builds the whole picture anew.
    void ForgetPicture() { pictureDoc_ = nullptr; }
    // View > Model Space, Paper Space: the active drawing shown in that space.
    void ShowSpace(cad::ActiveSpaceKind space);

signals:
    // The set of open drawings or the active one changed.
    void DocumentsChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Settles the drawings' records (see Drawing::SettleRecords) and gives
    // the heap's free memory back.
    void SettleAndFree(std::span<cad::CadDoc* const> docs);
    void BuildMenus();
    // Runs a read or write of a drawing; its failure is shown and gives false.
    bool Attempt(const std::function<void()>& fileStep);
    void ShowDocumentsChanged();
    bool Busy() const;
    void FollowView(cad::CadDoc& doc);
    // Shows the command's newest view, and the drawing anew where it changed.
    void FollowRunningCommand(cad::CadDoc& doc);
    // Draws the drawing anew and says in the status bar what it could not draw.
    void ShowPicture(const cad::CadDoc& doc);
    // The shown picture brought up to the drawing where the drawing says
    // what changed since; none when a whole picture must be built.
    std::optional<picture::PlanPicture> UpdatedPicture(const cad::CadDoc& doc) const;
    static picture::PlanPicture WholePicture(const cad::CadDoc& doc);
    // Whether the picture shows the drawing as it is now.
    bool PictureCurrent(const cad::CadDoc& doc) const;
    cad::CadDoc* Active() const;

    Session& session_;
    cad::CadApp& cad_;
    picture::PlanView* view_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QLabel* prompt_ = nullptr;
    QLabel* coords_ = nullptr;
    QLabel* notShown_ = nullptr;
    cad::CadDoc* shown_ = nullptr;
    unsigned long viewGeneration_ = 0;
    // What the picture shows: the drawing, its entity generation, revision and space.
    const cad::CadDoc* pictureDoc_ = nullptr;
    unsigned long pictureGeneration_ = 0;
    std::uint64_t pictureRevision_ = 0;
    cad::ActiveSpaceKind pictureSpace_{};
    bool followPending_ = false;             // a skipped view waits for the event loop
    std::uint64_t settledRoom_ = 0;          // cad::TagRoomMade when the drawings were last settled
    std::size_t picturesBuilt_ = 0;
    QElapsedTimer lastFollowed_;             // when a running command's view was last shown
    bool refreshing_ = false;
    bool lockDrawings_ = false;
};

}  // namespace talvo::app
