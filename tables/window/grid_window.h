#pragma once
// The table window: a QTableView on a model of its own over GridControl
// (rows and cells are read on demand, so a table of every line of a large
// network opens at once), the floating cell editor, the toolbar, the Edit
// menu and the "Function" frame. Every rule is GridControl's; this class
// forwards events and shows state.

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>
#include <memory>

#include "tables/grid_control.h"
#include "tables/window/desktop_opener.h"

class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QAction;

namespace talvo::tables {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(GridControl& grid, QObject* parent = nullptr) : QAbstractTableModel(parent), grid_(grid) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    void CellsChanged(int r1, int c1, int r2, int c2);

private:
    GridControl& grid_;
};

// A view of the records: the program's watch has it show them as they are
// whenever they moved on.
class GridWindow : public QWidget, public model::RecordsView {
    Q_OBJECT
public:
    explicit GridWindow(GridServices services, QWidget* parent = nullptr);
    ~GridWindow() override;

    GridControl& grid() { return *grid_; }
    // Fills the table again where the records changed since it was filled.
    void ShowRecordsAsTheyAre() override;
    const model::RecordsWriter* Writer() const override { return grid_.get(); }
    QTableView* view() const { return view_; }
    QLineEdit* editor() const { return editor_; }
    // The search text of "Find" and "Next".
    QLineEdit* findBox() const { return search_; }
    QMenu* editMenu() const { return menu_; }
    QFrame* functionFrame() const { return frame_; }
    QPushButton* button(const QString& caption) const;

    // "--": the output configuration window.
    std::function<void()> showOutputConfig;
    // Hands a written workbook to the desktop; false when nothing opens it.
    // `failed` is called later, with the reason, if the desktop's opener
    // ended with an error. By default the desktop's opener, told to this
    // window.
    std::function<bool(const QString& path, OpenerFailed failed)> openWorkbook;
    // "Set EXCEL": writes the grid into a new workbook beside the drawing
    // (in the temporary folder for a drawing never saved) and opens it.
    void CopyToWorkbook();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Ctrl+Z: takes back what is typed in the box, else the table's last step.
    void Undo();
    void SyncLayout();
    void SyncCurrent();
    void PlaceEditor();
    void UpdateButtons();
    void SyncBoxFromEditor();
    void OpenFunctionFrame();
    void ApplyFunction();
    // The frame closed: the keys go to the grid again (its box, or the table).
    void CloseFunctionFrame();
    void ShowMenuAt(const QPoint& global);

    std::unique_ptr<GridControl> grid_;
    GridModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QLineEdit* editor_ = nullptr;
    QLineEdit* search_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* cutAction_ = nullptr;
    QAction* copyAction_ = nullptr;
    QFrame* frame_ = nullptr;
    QComboBox* target_ = nullptr;
    QComboBox* operator_ = nullptr;
    QComboBox* operand_ = nullptr;
    bool syncing_ = false;
    // While the table follows the records: the view stays scrolled where
    // the engineer left it, the current cell in sight or not.
    bool following_ = false;
};

}  // namespace talvo::tables
