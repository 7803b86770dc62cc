/*
 * Shows a GridControl as a Qt table with an edit box laid over a cell, and keeps the two in step
 * both ways. Before a move, a key or a cut, SyncBoxFromEditor hands the editor's text and caret to
 * the grid; the grid answers through its listener, which leads to SyncLayout, SyncCurrent and
 * PlaceEditor. While syncing_ is set, signals of the view are taken as the window's own doing and
 * are not passed to the grid. Grid rows 0 and 1 and grid column 0 are headers, so view cell (0, 0)
 * is grid cell (2, 1).
 */
#include "tables/window/grid_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>

#include "cad/cad_doc.h"
#include "tables/grid_workbook.h"

namespace talvo::tables {

namespace {

// The grid's strings are bytes in the local encoding. The size is passed along so that a zero byte
// does not end the text early.
QString Q(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<int>(s.size())); }

// 1200 twips at 15 twips to the pixel.
constexpr int kColumnWidth = 80;

}  // namespace

// ---------------------------------------------------------------- model

int GridModel::rowCount(const QModelIndex& parent) const {
    // A valid parent has no rows, as cells of a table have no children. The two header rows are
    // taken off, and a grid with fewer than two rows gives 0 instead of a negative count.
    return parent.isValid() ? 0 : std::max(grid_.Rows() - 2, 0);
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(grid_.Cols() - 1, 0);
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return Q(grid_.Text(index.row() + 2, index.column() + 1));
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

// A column title is made of two lines, grid rows 0 and 1, so it needs both rows to exist. Section
// 0 reads grid column 1 and is left empty when the grid has only column 0. Row titles come from
// grid column 0.
QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
        if (section + 1 >= grid_.Cols() || grid_.Rows() < 2) return {};
        return Q(grid_.Text(0, section + 1)) + "\n" + Q(grid_.Text(1, section + 1));
    }
    if (section + 2 >= grid_.Rows() || grid_.Cols() < 1) return {};
    return Q(grid_.Text(section + 2, 0));
}

// Takes grid coordinates and cuts them down to the view's cells. A change from (1, 0) to (4, 3)
// renews the column titles and view cells (0, 0) to (2, 2), if the table is that large. A change
// within rows 0 and 1 gives bottom -1, so no dataChanged is emitted.
void GridModel::CellsChanged(int r1, int c1, int r2, int c2) {
    if (r1 <= 1 || c1 <= 0) emit headerDataChanged(Qt::Horizontal, 0, std::max(columnCount() - 1, 0));
    const int top = std::max(r1, 2) - 2, left = std::max(c1, 1) - 1;
    const int bottom = std::min(r2 - 2, rowCount() - 1), right = std::min(c2 - 1, columnCount() - 1);
    if (top <= bottom && left <= right) emit dataChanged(index(top, left), index(bottom, right));
}

// ---------------------------------------------------------------- window

GridWindow::GridWindow(GridServices services, QWidget* parent)
    : QWidget(parent), grid_(std::make_unique<GridControl>(services)) {
    setWindowTitle("Form3");
    resize(533, 385);   // 7995 x 5775 twips
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(2);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(1);
    auto add = [&](const QString& caption, const QString& tip, auto slot) {
        auto* b = new QPushButton(caption, this);
        // button() finds a button by this name, so captions have to stay unique, and a changed
        // caption must be changed in UpdateButtons too.
        b->setObjectName(caption);
        b->setToolTip(tip);
        b->setAutoDefault(false);
        // Without focus of its own, a clicked button leaves the keyboard where it was, in the
        // editor or the Find box.
        b->setFocusPolicy(Qt::NoFocus);
        const int w = caption.size() <= 2 ? 26 : 50;
        b->setFixedWidth(w);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    add("EDIT", "", [this] { ShowMenuAt(mapToGlobal(QPoint(33, 27))); });
    add("Set EXCEL", "", [this] { CopyToWorkbook(); })->setFixedWidth(66);
    add("Info", "", [this] { grid_->services().prompter.Message(grid_->InfoText()); });
    add("<", "Main Table", [this] { grid_->ShowOutputTable(); });
    const char* sets[] = {"T1", "T2", "T3", "T4", "T5"};
    // The number is captured by value, since the click comes long after the loop has ended.
    for (int t = 1; t <= 5; ++t) add(sets[t - 1], "", [this, t] { grid_->ShowColumnSet(t); });
    add(">", "Custom Table", [this] { grid_->ShowColumnSet(6); });
    bar->addSpacing(20);
    // Looked up at the time of the click, so the callback may be set after construction or left
    // empty.
    add("--", "", [this] {
        if (showOutputConfig) showOutputConfig();
    });
    add("Find", "", [this] { grid_->Find(search_->text().toStdString(), false); });
    search_ = new QLineEdit(" ", this);
    search_->setFixedWidth(50);
    search_->installEventFilter(this);
    bar->addWidget(search_);
    add("Next", "", [this] { grid_->Find(search_->text().toStdString(), true); });
    bar->addStretch(1);
    outer->addLayout(bar);

    model_ = new GridModel(*grid_, this);
    view_ = new QTableView(this);
    view_->setModel(model_);
    view_->setToolTip("click for Input");
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    view_->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    view_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view_->verticalHeader()->setDefaultSectionSize(20);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->setFont(QFont("Monospace", 9));
    outer->addWidget(view_, 1);

    // As a child of the viewport the editor shares its coordinates, which are those visualRect
    // returns in PlaceEditor.
    editor_ = new QLineEdit(view_->viewport());
    editor_->hide();
    editor_->setFrame(true);
    editor_->setFont(view_->font());
    editor_->installEventFilter(this);
    // textEdited comes only from the user's typing, so the setText in PlaceEditor is not sent back
    // to the grid.
    connect(editor_, &QLineEdit::textEdited, this, [this](const QString&) { SyncBoxFromEditor(); });

    // The Edit menu.
    menu_ = new QMenu("Edit", this);
    undoAction_ = menu_->addAction("Undo", this, [this] { grid_->UndoLastAction(); });
    menu_->addSeparator();
    cutAction_ = menu_->addAction("Cut", this, [this] {
        SyncBoxFromEditor();
        QApplication::clipboard()->setText(Q(grid_->Cut()));
    });
    copyAction_ = menu_->addAction("Copy", this, [this] { QApplication::clipboard()->setText(Q(grid_->CopySelection())); });
    menu_->addAction("Paste", this, [this] { grid_->Paste(QApplication::clipboard()->text().toLocal8Bit().toStdString()); });
    menu_->addAction("Delete", this, [this] { grid_->Delete(); });
    menu_->addAction("Function", this, [this] { OpenFunctionFrame(); });
    menu_->addSeparator();
    menu_->addAction("InsertRow", this, [this] { grid_->InsertRow(); });
    menu_->addAction("RemoveRow", this, [this] { grid_->RemoveRow(); });
    undoAction_->setText("Undo");
    // What can be undone, cut or copied may have changed since the last opening, so the entries
    // are renewed each time.
    connect(menu_, &QMenu::aboutToShow, this, [this] { UpdateButtons(); });
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { ShowMenuAt(view_->viewport()->mapToGlobal(p)); });

    // The "Function" frame over the grid.
    frame_ = new QFrame(this);
    frame_->setObjectName("Function");
    frame_->setFrameShape(QFrame::Box);
    frame_->setAutoFillBackground(true);
    auto* fl = new QVBoxLayout(frame_);
    fl->addWidget(new QLabel("Function", frame_));
    auto* combos = new QHBoxLayout;
    target_ = new QComboBox(frame_);
    target_->setEditable(true);
    operator_ = new QComboBox(frame_);
    operator_->setEditable(true);
    operand_ = new QComboBox(frame_);
    operand_->setEditable(true);
    combos->addWidget(target_, 2);
    combos->addWidget(operator_, 1);
    combos->addWidget(operand_, 2);
    fl->addLayout(combos);
    auto* okCancel = new QHBoxLayout;
    auto* ok = new QPushButton("&Ok", frame_);
    auto* cancel = new QPushButton("&Cancel", frame_);
    okCancel->addWidget(ok);
    okCancel->addWidget(cancel);
    fl->addLayout(okCancel);
    connect(ok, &QPushButton::clicked, this, [this] { ApplyFunction(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CloseFunctionFrame(); });
    // Entry i of the target list is taken as view column i. The signal comes only from a choice by
    // the user, so filling the list in OpenFunctionFrame highlights nothing.
    connect(target_, &QComboBox::activated, this, [this](int i) {
        // Highlights the chosen column from its first row down.
        if (i >= 0 && i < model_->columnCount())
            view_->selectionModel()->select(QItemSelection(model_->index(0, i), model_->index(model_->rowCount() - 1, i)),
                                            QItemSelectionModel::ClearAndSelect);
    });
    // The frame is in no layout: it lies over the grid at a fixed place and does not move when the
    // window is resized.
    frame_->setGeometry(104, 80, 281, 113);
    frame_->hide();

    // Events of the grid.
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (syncing_ || !current.isValid()) return;
                // Set before MoveTo so that a currentChanged from the grid finds SyncCurrent
                // closed and does not set the view's current cell a second time.
                syncing_ = true;
                // Before MoveTo, while the editor still holds the text of the cell being left.
                SyncBoxFromEditor();
                grid_->MoveTo(current.row() + 2, current.column() + 1);
                syncing_ = false;
                PlaceEditor();
            });
    // A click on the current cell changes no cell: the box is placed on it
    // all the same, as on any other cell clicked.
    connect(view_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (syncing_ || !index.isValid()) return;
        // A click on another cell has already moved the grid through currentChanged when this
        // signal comes. With the box on that cell there is nothing left to do, and a second MoveTo
        // is spared.
        const bool boxThere = grid_->Box().shown && grid_->EditRow() == index.row() + 2 &&
                              grid_->EditCol() == index.column() + 1;
        if (boxThere) return;
        SyncBoxFromEditor();
        grid_->MoveTo(index.row() + 2, index.column() + 1);
        PlaceEditor();
    });
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (syncing_) return;
        const QModelIndexList sel = view_->selectionModel()->selectedIndexes();
        if (sel.isEmpty()) return;
        // The smallest rectangle around the selected cells, as the order of the selected indexes
        // says nothing about corners.
        int r1 = sel.front().row(), r2 = r1, c1 = sel.front().column(), c2 = c1;
        for (const QModelIndex& i : sel) {
            r1 = std::min(r1, i.row()), r2 = std::max(r2, i.row());
            c1 = std::min(c1, i.column()), c2 = std::max(c2, i.column());
        }
        // The corner opposite the current cell.
        const int r = grid_->Row() - 2 == r1 ? r2 : r1;
        // With the current cell in view row 3, a selection of rows 1 to 3 gives row 1 and one of
        // rows 3 to 6 gives row 6. Columns follow the same rule, and the current cell stays the
        // fixed corner.
        const int c = grid_->Col() - 1 == c1 ? c2 : c1;
        grid_->SelectTo(r + 2, c + 1);
    });
    auto scrolled = [this] {
        if (syncing_) return;
        // rowAt gives -1 where no row lies, as in an empty table; that counts as the first row,
        // grid row 2.
        const int top = std::max(view_->rowAt(0), 0) + 2;
        const int left = std::max(view_->columnAt(0), 0) + 1;
        // Pixel scrolling within the same first row and column is no scroll of the grid.
        if (top == grid_->topRow && left == grid_->leftCol) return;
        SyncBoxFromEditor();
        grid_->Scrolled(top, left);
        PlaceEditor();
    };
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, scrolled);

    // Header rows count as visible. Others must fit whole, with one pixel to spare: in a viewport
    // 100 high, a row of height 20 counts at y 81 but not at y 82.
    grid_->rowVisible = [this](std::int32_t r) {
        if (r < 2) return true;
        const int y = view_->rowViewportPosition(r - 2);
        return y >= 0 && y + view_->rowHeight(r - 2) <= view_->viewport()->height() + 1;
    };
    // Unlike a row, a column counts as soon as its left edge is in the viewport: in a width of
    // 200, one that starts at 160 counts even if it ends at 240, and one that starts at -10 does
    // not.
    grid_->colVisible = [this](std::int32_t c) {
        if (c < 1) return true;
        const int x = view_->columnViewportPosition(c - 1);
        return x >= 0 && x < view_->viewport()->width();
    };
    // These callbacks hold the bare window pointer, which is why the destructor clears them.
    grid_->listener.layoutChanged = [this] { SyncLayout(); };
    grid_->listener.cellsChanged = [this](int r1, int c1, int r2, int c2) { model_->CellsChanged(r1, c1, r2, c2); };
    grid_->listener.currentChanged = [this] { SyncCurrent(); };
    grid_->listener.boxChanged = [this] { PlaceEditor(); };
    // The window is the context, so a late failure of the opener is dropped once the window is
    // gone.
    openWorkbook = [this](const QString& path, OpenerFailed failed) {
        return OpenWithDesktop(path, this, std::move(failed));
    };
    // Ctrl+Z takes back the last step of the table; in the box it first
    // takes back what was typed there.
    auto* undo = new QShortcut(QKeySequence::Undo, this);
    connect(undo, &QShortcut::activated, this, [this] { Undo(); });
    UpdateButtons();
}

void GridWindow::ShowRecordsAsTheyAre() {
    SyncBoxFromEditor();
    // Neither the current cell set again nor the view's own scrolling to
    // it takes the table back to the current cell's row and column.
    following_ = true;
    const bool autoScroll = view_->hasAutoScroll();
    view_->setAutoScroll(false);
    // The records moved on under a command: the window never stops it with
    // a box, and what it could not show is said in the log.
    try {
        grid_->RefreshFromRecords();
    } catch (const std::exception& e) {
        grid_->services().reporter.LogMessage(std::string("The table window could not show the records as they are: ") +
                                              e.what());
    }
    // Reached after a logged exception as well. If following_ stayed set, SyncCurrent would no
    // longer scroll to the current cell.
    view_->setAutoScroll(autoScroll);
    following_ = false;
    UpdateButtons();
}

void GridWindow::Undo() {
    // BoxChanged is asked of the grid's copy of the text, so that copy has to be up to date first.
    SyncBoxFromEditor();
    // One call takes back one thing: changed text in the box is dropped as by Escape (27), and
    // only with no such text does the table's own last action go.
    if (grid_->Box().shown && grid_->BoxChanged()) grid_->KeyPress(27);
    else if (grid_->UndoEnabled()) grid_->UndoLastAction();
    PlaceEditor();
    UpdateButtons();
}

GridWindow::~GridWindow() {
    // Cleared before the view loses its model, so the grid can no longer call into a window that
    // is being taken apart.
    grid_->listener = {};
    grid_->rowVisible = nullptr;
    grid_->colVisible = nullptr;
    // The child widgets outlive the grid state (members go before the
    // QWidget base deletes its children) and still ask the model while they
    // hide: take the model away from the view first.
    view_->setModel(nullptr);
}

// Null when no child button bears the caption as its object name; callers have to check.
QPushButton* GridWindow::button(const QString& caption) const { return findChild<QPushButton*>(caption); }

// Rebuilds the view after the grid's layout changed. The scroll values are read before the model
// is reset; setting them again is limited to the new range, so a table that became shorter ends up
// at its last place.
void GridWindow::SyncLayout() {
    // A table filled again keeps its scroll place where it still has one.
    const int top = view_->verticalScrollBar()->value(), left = view_->horizontalScrollBar()->value();
    syncing_ = true;
    model_->Reset();
    // A column width dragged by the user lasts only until the next change of layout.
    for (int c = 0; c < model_->columnCount(); ++c) view_->setColumnWidth(c, kColumnWidth);
    view_->verticalScrollBar()->setValue(top);
    view_->horizontalScrollBar()->setValue(left);
    // Released before SyncCurrent, which returns at once while the flag is set.
    syncing_ = false;
    SyncCurrent();
    UpdateButtons();
    PlaceEditor();
}

// Carries the grid's current cell and selection to the view. With Row 4, Col 3, RowSel 6 and
// ColSel 1, the current cell is view (2, 2) and the selection spans rows 2 to 4 and columns 0 to
// 2. A current cell outside the data clears the view's.
void GridWindow::SyncCurrent() {
    if (syncing_) return;
    syncing_ = true;
    const int r = grid_->Row() - 2, c = grid_->Col() - 1;
    if (r >= 0 && c >= 0 && r < model_->rowCount() && c < model_->columnCount()) {
        const QModelIndex current = model_->index(r, c);
        // This comes before the select below, because it shrinks the selection to the one cell.
        view_->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
        // The test above ensures at least one row and one column, so the upper limit of clamp is
        // never below 0.
        const int rs = std::clamp(grid_->RowSel() - 2, 0, model_->rowCount() - 1);
        const int cs = std::clamp(grid_->ColSel() - 1, 0, model_->columnCount() - 1);
        view_->selectionModel()->select(QItemSelection(model_->index(std::min(r, rs), std::min(c, cs)),
                                                       model_->index(std::max(r, rs), std::max(c, cs))),
                                        QItemSelectionModel::ClearAndSelect);
        if (!following_) view_->scrollTo(current);
    } else {
        view_->selectionModel()->clearCurrentIndex();
    }
    syncing_ = false;
    UpdateButtons();
}

// Puts the editor on the grid's edit cell with the box's text and caret, or hides it when no box
// is shown or the cell lies outside the data. The grid's state wins here, so text typed in the
// editor must have gone through SyncBoxFromEditor before.
void GridWindow::PlaceEditor() {
    const EditBox& box = grid_->Box();
    const int r = grid_->EditRow() - 2, c = grid_->EditCol() - 1;
    if (!box.shown || r < 0 || c < 0 || r >= model_->rowCount() || c >= model_->columnCount()) {
        // Hiding the focused editor would pass the focus on as a Tab, which
        // the view takes as a move of the current cell.
        if (editor_->hasFocus()) view_->setFocus(Qt::OtherFocusReason);
        // The old value is put back, not false, since this may run inside a caller that holds the
        // flag itself.
        const bool was = syncing_;
        syncing_ = true;
        editor_->hide();
        syncing_ = was;
        return;
    }
    const QRect cell = view_->visualRect(model_->index(r, c));
    // visualRect leaves out the grid line, so the editor is made one pixel larger to the right and
    // below.
    editor_->setGeometry(cell.adjusted(0, 0, 1, 1));
    const QString text = Q(box.text);
    // An equal text is left alone, since setText would empty the editor's own undo history.
    if (editor_->text() != text) editor_->setText(text);
    editor_->setCursorPosition(box.caret);
    editor_->show();
    editor_->raise();
    if (isVisible()) editor_->setFocus();
}

// Brings the table buttons and menu entries in line with the grid's state. The captions are the
// object names given in the constructor; one without a button is passed over.
void GridWindow::UpdateButtons() {
    const std::pair<const char*, GridButton> buttons[] = {
        {"T1", GridButton::T1}, {"T2", GridButton::T2}, {"T3", GridButton::T3},        {"T4", GridButton::T4},
        {"T5", GridButton::T5}, {"<", GridButton::MainTable}, {">", GridButton::CustomTable}};
    for (const auto& [caption, id] : buttons)
        if (QPushButton* b = button(caption)) b->setVisible(grid_->ButtonVisible(id));
    undoAction_->setEnabled(grid_->UndoEnabled());
    undoAction_->setText(Q(grid_->UndoCaption()));
    cutAction_->setEnabled(grid_->CopyCutEnabled());
    copyAction_->setEnabled(grid_->CopyCutEnabled());
}

void GridWindow::SyncBoxFromEditor() {
    // With no editor visible and no box shown, the editor holds only the text of an earlier cell,
    // which must not reach the grid.
    if (!editor_->isVisible() && !grid_->Box().shown) return;
    const QString text = editor_->text();
    // The grid counts in bytes of the local encoding, the editor in characters.
    const auto bytes = [&text](int chars) { return static_cast<int>(text.left(chars).toLocal8Bit().size()); };
    // In UTF-8, selecting the last two characters of "aé5" gives 4 - 1 = 3 bytes, where the editor
    // counts 2 characters.
    const int selected = editor_->hasSelectedText()
                             ? bytes(editor_->selectionEnd()) - bytes(editor_->selectionStart())
                             : 0;
    grid_->SetBoxText(text.toLocal8Bit().toStdString(), bytes(editor_->cursorPosition()), selected);
}

void GridWindow::ShowMenuAt(const QPoint& global) {
    UpdateButtons();
    menu_->popup(global);
}

void GridWindow::OpenFunctionFrame() {
    // The grid is told first; the lists are read from it only afterwards.
    grid_->OpenColumnFunction();
    target_->clear();
    operand_->clear();
    operator_->clear();
    for (const std::string& t : grid_->OperandChoices()) operand_->addItem(Q(t));
    operand_->setCurrentIndex(0);
    // Adding and selecting entries has put the first one in the field; it is emptied so that the
    // user starts with no operand.
    operand_->setEditText("");
    for (const std::string& t : grid_->TargetChoices()) target_->addItem(Q(t));
    // The list has no entry for header column 0, so grid column 3 is entry 2.
    target_->setCurrentIndex(grid_->Col() - 1);
    // The text goes to ApplyColumnFunction as it stands, leading space included, and so does an
    // operator typed by the user.
    for (const char* op : {" =", " +", " --", " *", " /", " ^"}) operator_->addItem(op);
    operator_->setCurrentIndex(0);
    frame_->show();
    frame_->raise();
    operator_->setFocus();
    UpdateButtons();
}

void GridWindow::ApplyFunction() {
    // A typed text that matches no entry leaves the index at -1.
    auto indexOf = [](QComboBox* box) {
        const int i = box->findText(box->currentText(), Qt::MatchExactly);
        return i;
    };
    // Looked up by text, because an editable box can hold typed text that differs from the entry
    // its current index names.
    const int target = indexOf(target_);
    const int operand = indexOf(operand_);
    // Hiding the frame clears none of its boxes, so their texts can still be read below.
    CloseFunctionFrame();
    grid_->ApplyColumnFunction(target, operator_->currentText().toStdString(), operand,
                               operand_->currentText().toLocal8Bit().toStdString(),
                               target_->currentText().toLocal8Bit().toStdString());
    PlaceEditor();
}

void GridWindow::CloseFunctionFrame() {
    // Hidden with the focus in it, the frame would pass the focus on to the
    // next box of the window, the Find box, which keeps Ctrl+Z for its text.
    frame_->hide();
    if (editor_->isVisible()) editor_->setFocus(Qt::OtherFocusReason);
    else view_->setFocus(Qt::OtherFocusReason);
}

void GridWindow::CopyToWorkbook() {
    const cad::CadDoc* doc = grid_->services().doc;
    // Without a document the path is empty, and WorkbookFolder has only the temporary folder to go
    // by.
    const WorkbookPlace place =
        WorkbookFolder(doc ? doc->Path() : std::filesystem::path(),
                       QStandardPaths::writableLocation(QStandardPaths::TempLocation).toStdString());
    // Text still being typed in the box reaches the grid before the copy is made.
    SyncBoxFromEditor();
    QString path;
    try {
        path = QString::fromStdString(CopyGridToWorkbook(*grid_, place.folder).string());
    } catch (const std::exception& e) {
        // Nothing was written, so the user is told, the log gets the same reason, and the opener
        // is not asked.
        grid_->services().prompter.Message(e.what());
        grid_->services().reporter.LogMessage(std::string("Set EXCEL: no workbook written: ") + e.what());
        return;
    }
    // Said in every case: the desktop may start its opener and still find no
    // program for spreadsheets, and the opener's end is said when it comes.
    const std::string copy = path.toStdString();
    cad::Reporter& reporter = grid_->services().reporter;
    // False both when no opener is set and when none could be started. The callback may run long
    // after this method has returned: it owns its copy of the path, but holds the reporter by
    // reference, which must outlive it.
    const bool asked = openWorkbook && openWorkbook(path, [&reporter, copy](const std::string& why) {
                           reporter.LogMessage(WorkbookNotOpenedMessage(copy, why));
                       });
    reporter.LogMessage(WorkbookCopiedMessage(copy, place.temporary, asked));
}

// Sees the keys of the Find box and the editor before they do. True uses a key up; false leaves it
// to the widget, which then edits its text as usual.
bool GridWindow::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+Z in the Find box is the table's Undo: what is typed there is a
    // search, not a step of the table.
    if (watched == search_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo)) {
        Undo();
        return true;
    }
    if (watched != editor_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The grid decides on each key by its own copy of text, caret and selection, so these are
    // renewed before any key is passed on.
    SyncBoxFromEditor();
    if (key->matches(QKeySequence::Undo)) {
        Undo();
        return true;
    }
    // True only for Control alone: Ctrl+Shift with an arrow is passed as a key without Control.
    const bool ctrl = key->modifiers() == Qt::ControlModifier;
    GridKey k = GridKey::Other;
    switch (key->key()) {
    case Qt::Key_Left: k = GridKey::Left; break;
    case Qt::Key_Right: k = GridKey::Right; break;
    case Qt::Key_Up: k = GridKey::Up; break;
    case Qt::Key_Down: k = GridKey::Down; break;
    case Qt::Key_Insert: k = GridKey::Insert; break;
    case Qt::Key_Delete: k = GridKey::Delete; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: k = GridKey::Enter; break;
    case Qt::Key_F6: k = GridKey::F6; break;
    // Tab moves between cells, never into the text or to another widget.
    case Qt::Key_Tab:
        // With Control or Alt held, Tab stays Other and is not sent to the grid as a move.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            k = key->modifiers() & Qt::ShiftModifier ? GridKey::BackTab : GridKey::Tab;
        break;
    case Qt::Key_Backtab:
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) k = GridKey::BackTab;
        break;
    default: break;
    }
    if (k != GridKey::Other) {
        const bool taken = grid_->KeyDown(k, ctrl);
        // Delete without Control ends here whatever KeyDown answered, so the editor does not
        // remove a character as well.
        if (k == GridKey::Delete && !ctrl) {
            // The box is reloaded with the caret at the end: the key deletes nothing.
            PlaceEditor();
            return true;
        }
        if (taken) {
            PlaceEditor();
            return true;
        }
        // An Enter that KeyDown did not take goes on as the character 13, and the editor never
        // sees it.
        if (k == GridKey::Enter) {
            grid_->KeyPress(13);
            PlaceEditor();
            return true;
        }
        // A key the grid did not take works inside the text, as Left does when it moves the caret.
        return false;
    }
    if (key->key() == Qt::Key_Escape) {
        grid_->KeyPress(27);
        PlaceEditor();
        return true;
    }
    const QString text = key->text();
    // KeyPress can refuse a character by returning false, which uses the key up. Codes below 32,
    // such as Backspace with 8, go to the editor without being asked about.
    if (text.size() == 1 && text[0].unicode() >= 32 && !grid_->KeyPress(text.toLocal8Bit().at(0))) return true;
    return false;
}

void GridWindow::closeEvent(QCloseEvent* event) {
    // Text still in the editor has to reach the grid before CloseTable.
    SyncBoxFromEditor();
    grid_->CloseTable();
    QWidget::closeEvent(event);
}

void GridWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The editor is in no layout and has to be put on its cell again. In a visible window with a
    // box shown, this also gives it the focus.
    PlaceEditor();
}

}  // namespace talvo::tables
