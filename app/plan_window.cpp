#include "app/plan_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <new>
#include <optional>

#include "app/panel/session.h"
#include "app/qt_prompter.h"
#include "app/qt_text.h"
#include "cad/cad_app.h"
#include "cad/drawing_files.h"
#include "cad/dxf/tag_room.h"
#include "common/free_memory.h"
#include "plan/picture/window/plan_view.h"

namespace talvo::app {
namespace {

const QString kDxfFilter = QStringLiteral("Drawings (*.dxf *.DXF);;All files (*)");

}  // namespace

bool PlanWindow::Attempt(const std::function<void()>& fileStep) {
    try {
        fileStep();
        return true;
    } catch (const std::exception& e) {
        QMessageBox::warning(this, QStringLiteral("TALVO"), QString::fromUtf8(e.what()));
        return false;
    }
}

void PlanWindow::ShowDocumentsChanged() {
    Refresh();
    emit DocumentsChanged();
}

PlanWindow::PlanWindow(Session& session, QWidget* parent)
    : QMainWindow(parent), session_(session), cad_(session.cad) {
    setWindowTitle(QStringLiteral("TALVO drawing"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabs_ = new QTabBar(central);
    tabs_->setExpanding(false);
    tabs_->setTabsClosable(true);
    tabs_->setDocumentMode(true);
    view_ = new picture::PlanView(central);
    layout->addWidget(tabs_);
    layout->addWidget(view_, 1);
    setCentralWidget(central);

    prompt_ = new QLabel(this);
    coords_ = new QLabel(this);
    notShown_ = new QLabel(this);
    statusBar()->addWidget(prompt_, 1);
    statusBar()->addPermanentWidget(notShown_);
    statusBar()->addPermanentWidget(coords_);
    connect(view_, &picture::PlanView::PromptChanged, prompt_, &QLabel::setText);
    connect(view_, &picture::PlanView::CursorMoved, this, [this](double x, double y) {
        coords_->setText(QStringLiteral("%1, %2").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3));
    });

    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (refreshing_ || index < 0) return;
        if (Busy()) {
            Refresh();  // the tab goes back to the drawing the command works on
            return;
        }
        const auto docs = cad_.Documents();
        if (index >= static_cast<int>(docs.size())) return;
        cad_.Activate(*docs[static_cast<std::size_t>(index)]);
        ShowDocumentsChanged();
    });
    connect(tabs_, &QTabBar::tabCloseRequested, this, [this](int index) {
        const auto docs = cad_.Documents();
        if (index >= 0 && index < static_cast<int>(docs.size())) CloseDrawing(*docs[static_cast<std::size_t>(index)]);
    });

    BuildMenus();
    resize(900, 650);
}

PlanWindow::~PlanWindow() {
    for (cad::CadDoc* doc : cad_.Documents()) doc->SetViewListener(nullptr);
}

void PlanWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&New"), QKeySequence::New, this, [this] { NewDrawing(); });
    file->addAction(QStringLiteral("&Open..."), QKeySequence::Open, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open drawing"), QString(), kDxfFilter);
        if (!path.isEmpty()) OpenDrawing(path);
    });
    file->addAction(QStringLiteral("&Save"), QKeySequence::Save, this, [this] {
        if (cad::CadDoc* doc = Active()) Save(*doc);
    });
    file->addAction(QStringLiteral("Save &As..."), QKeySequence::SaveAs, this, [this] {
        if (cad::CadDoc* doc = Active()) SaveAs(*doc);
    });
    file->addAction(QStringLiteral("&Close"), QKeySequence::Close, this, [this] {
        if (cad::CadDoc* doc = Active()) CloseDrawing(*doc);
    });
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(QStringLiteral("Zoom &Extents"), this, [this] { view_->ZoomExtents(); });
    view->addAction(QStringLiteral("Zoom &In"), QKeySequence::ZoomIn, this, [this] { view_->ZoomScaled(2); });
    view->addAction(QStringLiteral("Zoom &Out"), QKeySequence::ZoomOut, this, [this] { view_->ZoomScaled(0.5); });
    // Drawn profile sheets live in paper space; the drawing shows the space it works in.
    view->addAction(QStringLiteral("&Model Space"), this, [this] { ShowSpace(cad::ActiveSpaceKind::ModelSpace); });
    view->addAction(QStringLiteral("&Paper Space"), this, [this] { ShowSpace(cad::ActiveSpaceKind::PaperSpace); });
}

cad::CadDoc* PlanWindow::Active() const { return cad_.ActiveDocumentOrNull(); }

bool PlanWindow::OpenDrawing(const QString& path) {
    cad::CadDoc* opened = nullptr;
    if (Busy() || !Attempt([&] {
            opened = cad::OpenDrawingFile(cad_, path.toStdString(), session_.prompter, session_.reporter,
                                          lockDrawings_);
        }))
        return false;
    if (!opened) return false;   // another copy holds it and the user cancelled
    ShowDocumentsChanged();
    return true;
}

void PlanWindow::NewDrawing() {
    if (Busy()) return;
    cad_.NewDocument();
    ShowDocumentsChanged();
}

bool PlanWindow::Save(cad::CadDoc& doc) {
    if (doc.FullName().empty()) return SaveAs(doc);
    if (!cad::SaveDrawingFile(doc, session_.prompter, session_.reporter)) return false;
    Refresh();
    return true;
}

bool PlanWindow::SaveAs(cad::CadDoc& doc) {
    const QString suggested = Q(doc.FullName().empty() ? doc.Name() : doc.FullName().string());
    const QString path = AskSaveFileName(this, QStringLiteral("Save drawing as"), suggested, kDxfFilter);
    if (path.isEmpty() ||
        !cad::SaveDrawingFileAs(doc, path.toStdString(), session_.prompter, session_.reporter, lockDrawings_))
        return false;
    ShowDocumentsChanged();
    return true;
}

bool PlanWindow::CloseDrawing(cad::CadDoc& doc) {
    if (Busy()) return false;
    if (doc.Modified()) {
        const auto answer = QMessageBox::question(
            this, QStringLiteral("TALVO"), QStringLiteral("Save changes to %1?").arg(Q(doc.Name())),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Cancel) return false;
        if (answer == QMessageBox::Yes && !Save(doc)) return false;
    }
    if (session_.doc == &doc) session_.doc = nullptr;
    if (shown_ == &doc) shown_ = nullptr;
    cad_.Close(doc);
    ShowDocumentsChanged();
    return true;
}

bool PlanWindow::Busy() const {
    // A command waits for a pick: its drawing must stay open and active.
    return view_->Picking();
}

void PlanWindow::closeEvent(QCloseEvent* event) {
    if (Busy()) {
        event->ignore();
        return;
    }
    // Closing the drawing window closes every drawing, each asked for first.
    while (cad::CadDoc* doc = Active()) {
        if (!CloseDrawing(*doc)) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void PlanWindow::FollowView(cad::CadDoc& doc) {
    const cad::View& v = doc.GetView();
    if (!v.valid || v.generation == viewGeneration_) return;
    viewGeneration_ = v.generation;
    view_->ZoomWindow(v.minX, v.minY, v.maxX, v.maxY);
}

std::optional<picture::PlanPicture> PlanWindow::UpdatedPicture(const cad::CadDoc& doc) const {
    // Where every change since the picture shown said which entity or
    // which new table entry it touched, only the runs of the picture
    // holding those entities, or naming those entries, are made anew; the
    // model picture goes on between model space and paper space's
    // viewports.
    const picture::PlanPicture& shown = view_->Picture();
    if (&doc == pictureDoc_)
        return doc.ActiveSpace() == cad::ActiveSpaceKind::PaperSpace
                   ? picture::UpdatePaperPicture(shown, doc, pictureRevision_)
                   : picture::UpdatePlanPicture(shown, doc, pictureRevision_);
    return std::nullopt;
}

picture::PlanPicture PlanWindow::WholePicture(const cad::CadDoc& doc) {
    // The space the drawing works in: paper space after a profile is drawn.
    return doc.ActiveSpace() == cad::ActiveSpaceKind::PaperSpace ? picture::BuildPaperPicture(doc.drawing())
                                                                   : picture::BuildPlanPicture(doc.drawing());
}

bool PlanWindow::PictureCurrent(const cad::CadDoc& doc) const {
    return &doc == pictureDoc_ && doc.Revision() == pictureRevision_ && doc.ActiveSpace() == pictureSpace_;
}

void PlanWindow::ShowPicture(const cad::CadDoc& doc) {
    try {
        // An update shares the runs it keeps with the picture shown. A whole
        // picture is built only after the old one went: the two, each as
        // large as the drawing, are not held at once. (A view once shown
        // keeps its place, so the empty picture moves nothing.)
        if (std::optional<picture::PlanPicture> updated = UpdatedPicture(doc)) {
            view_->SetPicture(std::move(*updated));
        } else {
            if (pictureDoc_) view_->SetPicture({});
            view_->SetPicture(WholePicture(doc));
        }
    } catch (const std::bad_alloc&) {
        // The drawing stays as it is; only its picture could not be made.
        // It is tried again once the drawing changes, not at every refresh.
        view_->SetPicture({});
        pictureDoc_ = &doc;
        pictureGeneration_ = doc.EntityGeneration();
        pictureRevision_ = doc.Revision();
        pictureSpace_ = doc.ActiveSpace();
        notShown_->setText(QStringLiteral("Out of memory: the drawing cannot be shown"));
        return;
    }
    pictureDoc_ = &doc;
    pictureGeneration_ = doc.EntityGeneration();
    pictureRevision_ = doc.Revision();
    pictureSpace_ = doc.ActiveSpace();
    ++picturesBuilt_;
    const std::size_t n = view_->Picture().notShown;
    notShown_->setText(n == 0 ? QString() : QStringLiteral("%1 entities not shown").arg(n));
}

void PlanWindow::FollowRunningCommand(cad::CadDoc& doc) {
    if (&doc != pictureDoc_ || doc.EntityGeneration() != pictureGeneration_ || doc.ActiveSpace() != pictureSpace_)
        ShowPicture(doc);
    FollowView(doc);
    if (view_->isVisible()) view_->repaint();
    lastFollowed_.start();
}

void PlanWindow::ShowSpace(cad::ActiveSpaceKind space) {
    cad::CadDoc* doc = Active();
    if (!doc) return;
    doc->SetActiveSpace(space);
    doc->SetMSpace(false);
    ShowPicture(*doc);
    view_->ZoomExtents();
}

void PlanWindow::Refresh() {
    refreshing_ = true;
    const auto docs = cad_.Documents();
    cad::CadDoc* active = Active();
    while (tabs_->count() > static_cast<int>(docs.size())) tabs_->removeTab(tabs_->count() - 1);
    for (std::size_t i = 0; i < docs.size(); ++i) {
        QString label = Q(docs[i]->Name());
        if (docs[i]->Modified()) label += QLatin1Char('*');
        if (docs[i]->ReadOnly()) label += QStringLiteral(" (read-only)");
        if (static_cast<int>(i) >= tabs_->count())
            tabs_->addTab(label);
        else if (tabs_->tabText(static_cast<int>(i)) != label)
            tabs_->setTabText(static_cast<int>(i), label);
        tabs_->setTabToolTip(static_cast<int>(i), Q(docs[i]->FullName().string()));
        if (docs[i] == active) tabs_->setCurrentIndex(static_cast<int>(i));
    }
    refreshing_ = false;

    if (!active) {
        shown_ = nullptr;
        view_->SetPicture({});
        notShown_->clear();
        setWindowTitle(QStringLiteral("TALVO drawing"));
        SettleAndFree(docs);
        return;
    }
    setWindowTitle(QStringLiteral("TALVO drawing - %1%2")
                       .arg(Q(active->Name()), active->ReadOnly() ? QStringLiteral(" (read-only)") : QString()));
    const bool changedDocument = active != shown_;
    if (!PictureCurrent(*active)) ShowPicture(*active);
    if (changedDocument) {
        shown_ = active;
        viewGeneration_ = 0;
        if (active->GetView().valid)
            FollowView(*active);
        else
            view_->ZoomExtents();
    } else {
        FollowView(*active);
    }
    // The zoom calls of a running command show at once: commands never give
    // the event loop a turn. A command may zoom once for every line it looks
    // at, tens of thousands of times, so the window shows the newest view at
    // most once a second, counted from when it last finished showing one, and
    // draws the drawing anew only when its entities changed; the end of the
    // command (Refresh) shows everything.
    lastFollowed_.invalidate();
    for (cad::CadDoc* doc : docs) {
        doc->SetViewListener([this, doc] {
            if (doc != Active()) return;
            constexpr qint64 kFollowIntervalMs = 1000;
            if (!lastFollowed_.isValid() || lastFollowed_.elapsed() >= kFollowIntervalMs) {
                FollowRunningCommand(*doc);
                return;
            }
            // Commands run from other windows (the profile window's Draw)
            // end without a Refresh: the last view shows once they return.
            if (followPending_) return;
            followPending_ = true;
            QTimer::singleShot(0, this, [this] {
                followPending_ = false;
                if (cad::CadDoc* active = Active()) FollowRunningCommand(*active);
            });
        });
    }
    SettleAndFree(docs);
}

void PlanWindow::SettleAndFree(std::span<cad::CadDoc* const> docs) {
    // Once the commands are over, tags they split only to read go back; a
    // command still waiting for a pick may hold them, so it is not settled.
    // Settling walks every record of a drawing (millions
    // once the sheets are drawn), so it waits until that much room is held.
    constexpr std::uint64_t kSettleRoom = std::uint64_t(16) << 20;
    const std::uint64_t made = cad::TagRoomMade();
    if (!Busy() && made - settledRoom_ >= kSettleRoom) {
        for (cad::CadDoc* doc : docs) doc->SettleRecords();
        settledRoom_ = made;
    }
    common::ReturnFreeMemory();
}

}  // namespace talvo::app
