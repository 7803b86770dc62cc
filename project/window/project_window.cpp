/*
 * Shows the state of a ProjectForm in Qt widgets and passes clicks and typing on to it; the rules
 * themselves stay in the form. The widgets are built once, while the form behind them can be
 * replaced by Reload. A click calls the form and then Refresh, which copies the form's whole state
 * back into the widgets; typing only goes to the form. While Refresh runs, refreshing_ makes the
 * tab and option handlers return at once. Closing the window unloads a form that is still loaded,
 * so what it shows is stored.
 */
#include "project/window/project_window.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace talvo::project {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The services are kept because each Reload hands them to a new form. Build has to come before
// Reload, which ends by writing into the widgets. The window deletes itself on closing, so a
// caller should hold it by QPointer.
ProjectWindow::ProjectWindow(model::ProjectData& data, ProjectFormServices services, QWidget* parent)
    : QWidget(parent, Qt::Window), data_(data), services_(services) {
    setWindowTitle("Project");
    setAttribute(Qt::WA_DeleteOnClose);
    Build();
    Reload();
}

ProjectWindow::~ProjectWindow() = default;

// Starts over with a new form on the "Title" set, both for a new window and for an open one that
// is asked for again. On the first call there is no old form yet.
void ProjectWindow::Reload() {
    // The form opened before names what was typed for a drawing or settings
    // the load replaced, before the fresh one takes its place.
    if (form_) form_->ShowRecordsAsTheyAre();
    form_ = std::make_unique<ProjectForm>(data_, services_);
    form_->Activate();
    Refresh();
}

// Qt parents own all the widgets made here. The handlers look up form_ when they run, so they may
// be connected before a form exists and still work after Reload has replaced it.
void ProjectWindow::Build() {
    auto* top = new QVBoxLayout(this);

    tabs_ = new QTabBar(this);
    for (const char* caption : kTabCaptions) tabs_->addTab(caption);
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(false);   // all six captions stay readable
    tabs_->setElideMode(Qt::ElideNone);
    top->addWidget(tabs_);
    // tabBarClicked also fires for the tab that is already current, unlike currentChanged. The
    // index is -1 for a click beside the tabs; the form counts tabs from 1.
    connect(tabs_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (refreshing_ || index < 0) return;
        form_->ClickTab(index + 1);
        Refresh();
    });

    frames_ = new QStackedWidget(this);
    top->addWidget(frames_, 1);

    fieldFrame_ = new QGroupBox(frames_);
    auto* grid = new QGridLayout(fieldFrame_);
    grid->setColumnStretch(1, 1);
    for (int k = 0; k < kFieldRows; ++k) {
        labels_[k] = new QLabel(fieldFrame_);
        labels_[k]->setMinimumWidth(170);
        boxes_[k] = new QLineEdit(fieldFrame_);
        boxes_[k]->setMinimumWidth(160);
        grid->addWidget(labels_[k], k, 0);
        grid->addWidget(boxes_[k], k, 1);
        // textEdited fires for the user's typing but not for setText, so texts written by Refresh
        // do not come back as typed ones.
        connect(boxes_[k], &QLineEdit::textEdited, this,
                [this, k](const QString& text) { form_->SetBoxText(k, text.toStdString()); });
    }
    pick_ = new QPushButton("Pick", fieldFrame_);
    // Spans rows 0 and 1, the two boxes a pick fills.
    grid->addWidget(pick_, 0, 2, 2, 1);
    connect(pick_, &QPushButton::clicked, this, &ProjectWindow::Pick);
    frames_->addWidget(fieldFrame_);

    intensityFrame_ = new QWidget(frames_);
    auto* il = new QVBoxLayout(intensityFrame_);
    formulaGroup_ = new QButtonGroup(intensityFrame_);
    for (int k = 0; k < 4; ++k) {
        formulas_[k] = new QRadioButton(kFormulaCaptions[k], intensityFrame_);
        // The button's id is the formula index, which idClicked hands to the form.
        formulaGroup_->addButton(formulas_[k], k);
        il->addWidget(formulas_[k]);
    }
    connect(formulaGroup_, &QButtonGroup::idClicked, this, [this](int k) {
        if (refreshing_) return;
        form_->SelectFormula(k);
        Refresh();
    });
    periodFrame_ = new QGroupBox(intensityFrame_);
    auto* pl = new QGridLayout(periodFrame_);
    periodGroup_ = new QButtonGroup(periodFrame_);
    for (int p = 0; p < 2; ++p) {
        periods_[p] = new QRadioButton(kPeriodCaptions[p], periodFrame_);
        periodGroup_->addButton(periods_[p], p);
        // Each option covers a label column and a box column, so the second one starts at column
        // 2.
        pl->addWidget(periods_[p], 0, p * 2, 1, 2);
    }
    // A click first stores the boxes into the period selected until now.
    connect(periodGroup_, &QButtonGroup::idClicked, this, [this](int p) {
        if (refreshing_) return;
        form_->PeriodFocus();
        form_->ClickPeriod(p);
        Refresh();
    });
    for (int i = 0; i < kCurveBoxes; ++i) {
        curveLabels_[i] = new QLabel(kCurveLabels[i], periodFrame_);
        curveBoxes_[i] = new QLineEdit(periodFrame_);
        // T boxes in the left column, I boxes beside them, a pair per row.
        const int row = 1 + i / 2;
        // Box 3, for example, lands in row 2 with its label in column 2 and its edit in column 3;
        // row 0 holds the period options.
        const int col = (i % 2) * 2;
        pl->addWidget(curveLabels_[i], row, col);
        pl->addWidget(curveBoxes_[i], row, col + 1);
        connect(curveBoxes_[i], &QLineEdit::textEdited, this,
                [this, i](const QString& text) { form_->SetCurveBoxText(i, text.toStdString()); });
    }
    il->addWidget(periodFrame_);
    ok_ = new QPushButton("OK", intensityFrame_);
    il->addWidget(ok_, 0, Qt::AlignRight);
    il->addStretch(1);
    connect(ok_, &QPushButton::clicked, this, [this] {
        form_->ClickOk();
        Refresh();
    });
    frames_->addWidget(intensityFrame_);

    close_ = new QPushButton("Close", this);
    top->addWidget(close_, 0, Qt::AlignRight);
    connect(close_, &QPushButton::clicked, this, [this] {
        // The form stores and unloads first, so closeEvent finds it unloaded and does not unload
        // it again.
        form_->ClickClose();
        Refresh();
        close();
    });
}

// Safe to call after any form call, since it rewrites every widget from the state and keeps
// nothing of its own.
void ProjectWindow::Refresh() {
    refreshing_ = true;
    const ProjectFormState& s = form_->State();
    {
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(s.tab - 1);
    }
    tabs_->setVisible(s.tabStripVisible);

    fieldFrame_->setTitle(Q(s.fieldCaption));
    for (int k = 0; k < kFieldRows; ++k) {
        const FieldRow& r = s.rows[k];
        labels_[k]->setText(Q(r.label));
        // setText moves the cursor to the end and clears selection and undo, so a box that already
        // has the right text is left alone.
        if (boxes_[k]->text() != Q(r.text)) boxes_[k]->setText(Q(r.text));
        boxes_[k]->setVisible(r.boxVisible);
        // Read-only rather than greyed out, so the curve table stays legible.
        boxes_[k]->setReadOnly(!r.boxEnabled);
        boxes_[k]->setFocusPolicy(r.boxEnabled ? Qt::StrongFocus : Qt::NoFocus);
    }
    pick_->setVisible(s.pickVisible);

    // An exclusive group does not let its checked button be unchecked. The form may have no
    // formula selected, as with a stored value of 5, and then all four buttons must end up off.
    formulaGroup_->setExclusive(false);
    for (int k = 0; k < 4; ++k) formulas_[k]->setChecked(s.formula == k);
    formulaGroup_->setExclusive(true);
    periodFrame_->setTitle(Q(s.periodCaption));
    periods_[s.period]->setChecked(true);
    for (int i = 0; i < kCurveBoxes; ++i) {
        if (curveBoxes_[i]->text() != Q(s.curveBoxes[i])) curveBoxes_[i]->setText(Q(s.curveBoxes[i]));
        curveBoxes_[i]->setVisible(s.curveBoxesVisible);
        curveLabels_[i]->setVisible(s.curveBoxesVisible);
    }

    if (s.intensityFrameVisible)
        frames_->setCurrentWidget(intensityFrame_);
    else if (s.fieldFrameVisible)
        frames_->setCurrentWidget(fieldFrame_);
    // A stacked widget keeps one page current, so when neither frame is to be seen the whole stack
    // is hidden.
    frames_->setVisible(s.fieldFrameVisible || s.intensityFrameVisible);
    refreshing_ = false;
}

void ProjectWindow::ShowRecordsAsTheyAre() {
    form_->ShowRecordsAsTheyAre();
    Refresh();
}

void ProjectWindow::Pick() {
    form_->ClickPick();
    Refresh();
    // Back to the front without the activation's jump to the "Title" set,
    // so the picked values stay in view.
    skipNextActivation_ = !isActiveWindow();
    raise();
    activateWindow();
}

bool ProjectWindow::event(QEvent* e) {
    // Coming back to the window stores the shown set and returns to "Title". form_ is still null
    // if an event arrives during construction, and an unloaded form takes no more input.
    if (e->type() == QEvent::WindowActivate && form_ && form_->State().loaded) {
        if (skipNextActivation_) {
            skipNextActivation_ = false;
        } else {
            form_->Activate();
            Refresh();
        }
    }
    return QWidget::event(e);
}

void ProjectWindow::closeEvent(QCloseEvent* e) {
    // Reached with a loaded form when the window is closed by other means than the Close button.
    if (form_->State().loaded) form_->Unload();
    e->accept();
}

ProjectWindow* ShowProjectWindow(QPointer<ProjectWindow>& slot, model::ProjectData& data,
                                 ProjectFormServices services, QWidget* parent) {
    // A closed window can still exist while its deletion is pending, so the form's state is
    // checked too. A reused window keeps the services it was created with; the ones passed in here
    // serve only a new window.
    if (slot && slot->Form().State().loaded) {
        slot->Reload();
    } else {
        slot = new ProjectWindow(data, std::move(services), parent);
    }
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

}  // namespace talvo::project
