#pragma once
// The as-built table window ("Form5"): the loaded lines in a table of
// eleven value columns, and beside it a sketch of the line in the current
// row in a small viewer with zoom and pan bars. It only reads the records;
// the program's watch has it fill its table anew whenever they moved on
// while it is open.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "cad/report/reporter.h"
#include "model/project_data.h"
#include "model/records_watch.h"
#include "plan/tools/asbuilt_table.h"

class QScrollBar;
class QTableView;

namespace talvo::plan {

class AsBuiltTableModel;

// The picture of the viewer: black, the sketch's lines and texts in the
// palette colours, through the viewer's scale and pan.
class SketchPicture : public QWidget {
    Q_OBJECT
public:
    explicit SketchPicture(QWidget* parent = nullptr);
    void SetSketch(Sketch sketch);
    const Sketch& CurrentSketch() const { return sketch_; }
    SketchViewer& Viewer() { return viewer_; }
    // How large texts come out at the picture's size and the viewer's scale.
    SketchTextSize TextSize() const;
    // Run when the picture's size changes: the texts' places depend on it.
    std::function<void()> resized;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont TextFont(double height) const;
    Sketch sketch_;
    SketchViewer viewer_;
};

class AsBuiltWindow : public QWidget, public model::RecordsView {
    Q_OBJECT
public:
    AsBuiltWindow(const model::ProjectData& data, cad::Reporter& reporter, QWidget* parent = nullptr);

    // Rebuilds the table from the current records (mnuasbilt), keeping the
    // current row and the scroll place where they still exist.
    void Rebuild();
    void ShowRecordsAsTheyAre() override { Rebuild(); }
    const model::RecordsWriter* Writer() const override { return nullptr; }
    // The sketch of the current row, drawn anew.
    void DrawLinePreview();
    QTableView* Table() const { return table_; }
    SketchPicture* Picture() const { return picture_; }
    const AsBuiltTable& Data() const { return data_; }
    int CurrentRow() const;
    void SetCurrentRow(int row);
    // Zoom bar 0..100 and the pan bars of the viewer.
    QScrollBar* ZoomBar() const { return zoom_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    const model::ProjectData& records_;
    cad::Reporter& reporter_;
    AsBuiltTable data_;
    AsBuiltTableModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QWidget* viewer_ = nullptr;
    SketchPicture* picture_ = nullptr;
    QScrollBar* zoom_ = nullptr;
    QScrollBar* panX_ = nullptr;
    QScrollBar* panY_ = nullptr;
};

// Shows the window kept in `slot`, making it at the first call (modeless).
AsBuiltWindow* ShowAsBuiltWindow(QPointer<QWidget>& slot, const model::ProjectData& data, cad::Reporter& reporter);

}  // namespace talvo::plan
