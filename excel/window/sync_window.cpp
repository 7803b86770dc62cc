/*
 * Builds the window for the workbook exchange and moves values between its widgets and the
 * SyncForm it owns. The handlers behind OK, "save col#" and "..." first call TakeBoxes, so the
 * form works on what is on screen; ShowForm writes the form back into the widgets afterwards. The
 * sheet list works differently: a choice there goes into the request as soon as it is made. What
 * OK does is handed in as a callback, and ShowSyncWindow keeps one window per slot until that
 * window deletes itself on closing.
 */
#include "excel/window/sync_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "common/window/screen_place.h"

namespace talvo::excel {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The prompter is kept by reference and has to outlive the window. Closing deletes the window, so
// it must be created with new and be held in something that notices its end, such as a QPointer.
SyncWindow::SyncWindow(const std::filesystem::path& programDir, cad::Prompter& prompter,
                       std::function<bool(SyncForm&)> runOk, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      form_(std::make_unique<SyncForm>(programDir)),
      prompter_(prompter),
      runOk_(std::move(runOk)) {
    setWindowTitle(QStringLiteral("Syncronize with Excel "));
    setAttribute(Qt::WA_DeleteOnClose);
    // The form scrolls where the screen is lower than the form is tall.
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    whole->addWidget(scroll_);
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);

    // The engineer names the workbook to read: there is no running
    // spreadsheet program to take the active one from.
    auto* bookRow = new QGridLayout;
    bookRow->addWidget(new QLabel(QStringLiteral("Workbook:")), 0, 0);
    workbook_ = new QLineEdit;
    workbook_->setReadOnly(true);
    workbook_->setObjectName("workbook");
    bookRow->addWidget(workbook_, 0, 1);
    auto* browse = new QPushButton(QStringLiteral("..."));
    browse->setObjectName("chooseWorkbook");
    browse->setFixedWidth(30);
    bookRow->addWidget(browse, 0, 2);
    bookRow->addWidget(new QLabel(QStringLiteral("Sheet:")), 1, 0);
    sheet_ = new QComboBox;
    sheet_->setObjectName("sheet");
    bookRow->addWidget(sheet_, 1, 1, 1, 2);
    outer->addLayout(bookRow);

    auto* frame = new QGroupBox(QStringLiteral("Syncron By:"));
    auto* modes = new QVBoxLayout(frame);
    auto* group = new QButtonGroup(this);
    const char* captions[5] = {"I M P O R T", "Manhole From", "Manhole From and To", "X1,Y1", "X1,Y1- X2-Y2"};
    // The index of a button is its ExchangeMode: ShowForm and TakeBoxes cast between the two, so
    // the captions must stay in that order.
    for (int i = 0; i < 5; ++i) {
        modes_[static_cast<std::size_t>(i)] = new QRadioButton(QString::fromLatin1(captions[i]));
        group->addButton(modes_[static_cast<std::size_t>(i)], i);
    }
    QFont importFont(QStringLiteral("Arial"));
    importFont.setPointSizeF(10.5);
    importFont.setBold(true);
    modes_[0]->setFont(importFont);
    modes->addWidget(modes_[0]);
    auto* syncLabel = new QLabel(QStringLiteral("---S  Y N C R O N I Z E--"));
    QFont bold = syncLabel->font();
    bold.setBold(true);
    syncLabel->setFont(bold);
    modes->addWidget(syncLabel);
    for (int i = 1; i < 5; ++i) modes->addWidget(modes_[static_cast<std::size_t>(i)]);
    outer->addWidget(frame);

    auto* fields = new QGridLayout;
    fields->setVerticalSpacing(2);
    int gridRow = 0;
    for (int k = 0; k < kImportFieldCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        columns_[i] = new QLineEdit;
        columns_[i]->setFixedWidth(48);
        columns_[i]->setObjectName(QStringLiteral("column%1").arg(k));
        taken_[i] = new QCheckBox(QString::fromLatin1(ImportFields()[i].caption));
        taken_[i]->setObjectName(QStringLiteral("taken%1").arg(k));
        fields->addWidget(columns_[i], gridRow, 0);
        fields->addWidget(taken_[i], gridRow, 1);
        ++gridRow;
        // Field 0 stands above the two headings and the others below them, so field 0 is in grid
        // row 0, the headings are in row 1 and field k from 1 on is in row k + 1.
        if (k == 0) {
            fields->addWidget(new QLabel(QStringLiteral("Col# :")), gridRow, 0);
            fields->addWidget(new QLabel(QStringLiteral("check:")), gridRow, 1);
            ++gridRow;
        }
    }
    outer->addLayout(fields);

    auto* startRow = new QHBoxLayout;
    startRow->addWidget(new QLabel(QStringLiteral("Start import at row :")));
    startRow_ = new QLineEdit;
    startRow_->setObjectName("startRow");
    startRow_->setFixedWidth(60);
    startRow->addWidget(startRow_);
    startRow->addStretch();
    outer->addLayout(startRow);

    auto* buttons = new QHBoxLayout;
    auto* close = new QPushButton(QStringLiteral("Close"));
    auto* save = new QPushButton(QStringLiteral("save col#"));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    close->setObjectName("close");
    save->setObjectName("saveColumns");
    ok->setObjectName("ok");
    buttons->addWidget(close);
    buttons->addWidget(save);
    buttons->addWidget(ok);
    outer->addLayout(buttons);

    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(save, &QPushButton::clicked, this, [this] { ClickSaveColumns(); });
    connect(ok, &QPushButton::clicked, this, [this] { ClickOk(); });
    connect(browse, &QPushButton::clicked, this, [this] { ClickChooseWorkbook(); });
    // Connected before the first ShowForm, which is why ShowForm has to block the signals of the
    // list while it refills it.
    connect(sheet_, &QComboBox::currentTextChanged, this,
            [this](const QString& name) { form_->request.sheet = name.toStdString(); });

    // PreferredSize reads the widget held by the scroll area, so the content must be set before
    // the size is asked for below.
    scroll_->setWidget(content);
    ShowForm();
    // No larger than the whole form (with room for the scroll bar).
    setMaximumSize(PreferredSize() + QSize(ScrollBarWidth(), 0));
}

int SyncWindow::ScrollBarWidth() const { return scroll_->verticalScrollBar()->sizeHint().width(); }

// Taken from the content and not from the window, because a scroll area caps its own size hint and
// would not ask for the whole form.
QSize SyncWindow::PreferredSize() const { return scroll_->widget()->sizeHint(); }

void SyncWindow::ShowForm() {
    const ExchangeRequest& r = form_->request;
    modes_[static_cast<std::size_t>(r.mode)]->setChecked(true);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        columns_[i]->setText(Q(r.columns.columnText[i]));
        taken_[i]->setChecked(r.columns.taken[i]);
    }
    startRow_->setText(Q(r.startRowText));
    workbook_->setText(Q(r.workbook));
    // Clearing and refilling the list would emit currentTextChanged and overwrite request.sheet,
    // the very name that is selected again at the end.
    const QSignalBlocker block(sheet_);
    sheet_->clear();
    for (const std::string& name : form_->sheetNames) sheet_->addItem(Q(name));
    sheet_->setCurrentText(Q(r.sheet));
}

// Workbook and sheet are not taken here: the workbook box is read-only and the sheet list reports
// its own changes.
void SyncWindow::TakeBoxes() {
    ExchangeRequest& r = form_->request;
    for (std::size_t i = 0; i < modes_.size(); ++i)
        if (modes_[i]->isChecked()) r.mode = static_cast<ExchangeMode>(i);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        r.columns.columnText[i] = columns_[i]->text().toStdString();
        r.columns.taken[i] = taken_[i]->isChecked();
    }
    r.startRowText = startRow_->text().toStdString();
}

void SyncWindow::ClickSaveColumns() {
    TakeBoxes();
    form_->SaveColumns(prompter_);
}

// The boxes are taken first because ShowForm rewrites them all, and columns typed but not yet
// taken would be lost. When no workbook is chosen the boxes stay as they are.
void SyncWindow::ClickChooseWorkbook() {
    TakeBoxes();
    if (form_->ChooseWorkbook(prompter_)) ShowForm();
}

// Without a callback the run counts as not finished, and the window stays open.
void SyncWindow::ClickOk() {
    TakeBoxes();
    const bool done = runOk_ ? runOk_(*form_) : false;
    ShowForm();   // the forced key fields stay checked
    if (done) close();
}

// For a window already open the other arguments are ignored; it keeps the directory, prompter and
// callback it was made with. The slot empties itself when the window is deleted, so the next call
// builds a new one.
SyncWindow* ShowSyncWindow(QPointer<QWidget>& slot, const std::filesystem::path& programDir,
                           cad::Prompter& prompter, std::function<bool(SyncForm&)> runOk) {
    auto* window = qobject_cast<SyncWindow*>(slot.data());
    if (!window) {
        window = new SyncWindow(programDir, prompter, std::move(runOk));
        slot = window;
        // The window is placed once at the form's full size; if the screen cut its height, it is
        // placed again, wider by the scroll bar, so that the bar does not cover the fields.
        const QSize wanted = window->PreferredSize();
        common::PlaceOnScreen(*window, wanted);
        // Shortened to fit: the scroll bar takes its width beside the form.
        if (window->height() < wanted.height())
            common::PlaceOnScreen(*window, wanted + QSize(window->ScrollBarWidth(), 0));
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace talvo::excel
