/*
 * Shows the sewer records as a table together with a sketch of the current row, with scroll bars
 * for zoom and pan. Rebuild turns the records into data_, which the table model reads by reference
 * and from which the sketch is made. A change of row, scroll bar or picture size ends in
 * DrawLinePreview, which hands SketchPicture a new sketch to paint. Zoom and pan live in the
 * picture's viewer, which both painting and text measuring use, so the bars write there first and
 * then redraw.
 */
#include "plan/tools/window/asbuilt_window.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableView>
#include <cmath>

#include "common/format.h"

namespace talvo::plan {

namespace {

constexpr int kTwipsPerPixel = 15;

QColor PaletteColour(int aci) {
    // The lowest byte is red and the third blue, so 0x0000FF gives pure red.
    const std::uint32_t bgr = common::ConvertAciToRgb(aci);
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

}  // namespace

// The table as the grid shows it: rows 0 and 1 the header lines.
class AsBuiltTableModel : public QAbstractTableModel {
public:
    explicit AsBuiltTableModel(const AsBuiltTable& table, QObject* parent) : QAbstractTableModel(parent), table_(table) {}
    // The table has already been replaced when this is called. The reset makes the view read it
    // afresh and also clears the view's current index, which is why Rebuild saves the row.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    // A cell has no children, so a valid parent gets no rows or columns.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : table_.Rows(); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kAsBuiltColumns; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        if (role == Qt::DisplayRole) return QString::fromStdString(table_.Cell(index.row(), index.column()));
        if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        if (index.row() < 2 && role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        if (index.row() < 2 && role == Qt::BackgroundRole) return QColor(0xE0, 0xE0, 0xE0);
        return {};
    }

private:
    const AsBuiltTable& table_;
};

SketchPicture::SketchPicture(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole widget with black, so Qt need not fill it first.
    setAutoFillBackground(false);
    setMinimumSize(40, 40);
}

void SketchPicture::SetSketch(Sketch sketch) {
    sketch_ = std::move(sketch);
    // Only asks for a repaint; several sketches set in one turn of the event loop are painted
    // once, with the last.
    update();
}

void SketchPicture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (resized) resized();
}

// The pixel size shrinks as the visible height grows: at a ScaleHeight of 40, a text 0.5 high gets
// 2880 * 0.5 / 40 = 36 pixels. It is kept at 1 or more because Qt does not accept a pixel size of
// 0.
QFont SketchPicture::TextFont(double height) const {
    QFont f("Arial");
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(2880 * height / viewer_.ScaleHeight()))));
    return f;
}

SketchTextSize SketchPicture::TextSize() const {
    // Measured on the level texts' height; the others scale with it. Texts
    // side by side are apart when their base lines are a digit's height apart.
    constexpr double h = 0.5;
    const QFontMetricsF m(TextFont(h));
    SketchTextSize size;
    // Pixels are turned into drawing units and divided by h, giving a size per unit of text
    // height. Digits 20 pixels high in a picture 400 wide that shows 40 units give 20 * 40 / 400 /
    // 0.5 = 4. The lower bound of 1 avoids dividing by zero in a picture without size.
    size.across = m.tightBoundingRect(QStringLiteral("0123456789")).height() * viewer_.ScaleWidth() /
                  std::max(1, width()) / h;
    size.along = m.horizontalAdvance(QLatin1Char('0')) * viewer_.ScaleHeight() / std::max(1, height()) / h;
    return size;
}

void SketchPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    const double sx = width() / viewer_.ScaleWidth(), sy = height() / viewer_.ScaleHeight();
    // Drawing y grows upwards and widget y downwards, so y is taken from the top edge: with
    // vertical at 540, a point at y = 540 lands on pixel row 0.
    auto at = [&](double x, double y) { return QPointF((x - viewer_.horizontal) * sx, (viewer_.vertical - y) * sy); };
    // Lines and texts are painted in one common order, so later items cover earlier ones; the flag
    // says which list i counts in.
    for (const auto& [isText, i] : sketch_.order) {
        if (!isText) {
            const SketchLine& l = sketch_.lines[i];
            p.setPen(QPen(PaletteColour(l.colour), 1));
            p.drawLine(at(l.x1, l.y1), at(l.x2, l.y2));
            continue;
        }
        const SketchText& t = sketch_.texts[i];
        const QFont f = TextFont(t.height);
        p.setFont(f);
        p.setPen(PaletteColour(t.colour));
        // The print position lies above the point by the text's height, turned with it.
        const double r = t.rotation * 3.14 / 180;
        // A text 3 high is shifted by 4 units: straight up at rotation 0, and to the left at 90
        // degrees.
        const QPointF pos = at(t.x - 4.0 / 3 * t.height * std::sin(r), t.y + 4.0 / 3 * t.height * std::cos(r));
        // Saved and restored around each text, or the shifts and turns would add up from one to
        // the next.
        p.save();
        p.translate(pos);
        // Qt turns clockwise for a positive angle, hence the minus sign. drawText wants the base
        // line, which lies one pixel size below the position found above.
        p.rotate(-t.rotation);
        p.drawText(QPointF(0, f.pixelSize()), QString::fromStdString(t.text));
        p.restore();
    }
}

AsBuiltWindow::AsBuiltWindow(const model::ProjectData& data, cad::Reporter& reporter, QWidget* parent)
    : QWidget(parent), records_(data), reporter_(reporter) {
    setWindowTitle("Form5");
    setObjectName("Form5");
    model_ = new AsBuiltTableModel(data_, this);
    table_ = new QTableView(this);
    table_->setObjectName("AsBuiltGrid");
    table_->setModel(model_);
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // txtEdit's height, 285 twips, is the least row height.
    table_->verticalHeader()->setMinimumSectionSize(285 / kTwipsPerPixel);
    table_->verticalHeader()->setDefaultSectionSize(285 / kTwipsPerPixel);
    table_->setColumnWidth(0, 20);

    viewer_ = new QWidget(this);
    viewer_->setObjectName("AsBuiltView");
    picture_ = new SketchPicture(viewer_);
    zoom_ = new QScrollBar(Qt::Vertical, viewer_);
    zoom_->setRange(0, 100);
    panX_ = new QScrollBar(Qt::Horizontal, viewer_);
    panX_->setRange(0, 32000);
    panY_ = new QScrollBar(Qt::Vertical, viewer_);
    panY_->setRange(0, 1000);
    auto* grid = new QGridLayout(viewer_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(picture_, 0, 0);
    grid->addWidget(panY_, 0, 1);
    grid->addWidget(zoom_, 0, 2);
    grid->addWidget(panX_, 1, 0);
    // Set before the connections are made, so it does not yet draw a sketch.
    zoom_->setValue(10);

    connect(zoom_, &QScrollBar::valueChanged, this, [this](int v) {
        picture_->Viewer().zoom = v;
        DrawLinePreview();
    });
    connect(panX_, &QScrollBar::valueChanged, this, [this](int v) {
        picture_->Viewer().horizontal = v;
        DrawLinePreview();
    });
    connect(panY_, &QScrollBar::valueChanged, this, [this](int v) {
        picture_->Viewer().vertical = v;
        DrawLinePreview();
    });
    picture_->resized = [this] { DrawLinePreview(); };
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { DrawLinePreview(); });
    // 517 by 301 pixels. Qt delivers the resize event of a hidden window when it is first shown,
    // and resizeEvent then fills the table for the first time.
    resize(7755 / kTwipsPerPixel, 4515 / kTwipsPerPixel);
}

void AsBuiltWindow::Rebuild() {
    const int row = CurrentRow();
    const int top = table_->verticalScrollBar()->value(), left = table_->horizontalScrollBar()->value();
    data_ = BuildAsBuiltTable(records_, &reporter_);
    model_->Reset();
    for (int c = 1; c < kAsBuiltColumns; ++c) table_->setColumnWidth(c, 1200 / kTwipsPerPixel);
    // The same row stays current if it still exists, else the first record, in row 2. With
    // headings alone no row is chosen.
    if (row >= 0 && row < data_.Rows()) SetCurrentRow(row);
    else if (data_.Rows() > 2) SetCurrentRow(2);
    // The scroll positions go back last, because making a cell current may scroll the table to it.
    table_->verticalScrollBar()->setValue(top);
    table_->horizontalScrollBar()->setValue(left);
}

int AsBuiltWindow::CurrentRow() const { return table_->currentIndex().isValid() ? table_->currentIndex().row() : -1; }

void AsBuiltWindow::SetCurrentRow(int row) {
    table_->setCurrentIndex(model_->index(row, 1));
    // Called directly because currentChanged is not sent when the row was already current,
    // although its records may have changed.
    DrawLinePreview();
}

void AsBuiltWindow::DrawLinePreview() {
    // The qualified name is needed, since the method hides the free function of the same name.
    // With no current row, -1 is passed.
    picture_->SetSketch(plan::DrawLinePreview(data_, CurrentRow(), picture_->TextSize()));
}

void AsBuiltWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Rebuild();
    // The layout is worked out in twips, so pixel sizes are multiplied by 15 going in and divided
    // again coming out.
    const AsBuiltLayout l = LayOutAsBuilt(width() * kTwipsPerPixel, height() * kTwipsPerPixel,
                                          table_->height() * kTwipsPerPixel, viewer_->height() * kTwipsPerPixel);
    auto px = [](int twips) { return twips / kTwipsPerPixel; };
    table_->setGeometry(px(l.gridLeft), px(l.gridTop), px(l.gridWidth), px(l.gridHeight));
    viewer_->setGeometry(px(l.viewLeft), px(l.viewTop), px(l.viewWidth), px(l.viewHeight));
    // set0: the pan goes back to its start.
    picture_->Viewer().Reset();
    // With their signals blocked, the two bars follow the viewer's reset without each drawing a
    // sketch; the one call below draws it.
    const QSignalBlocker bx(panX_), by(panY_);
    panX_->setValue(0);
    panY_->setValue(540);
    DrawLinePreview();
}

AsBuiltWindow* ShowAsBuiltWindow(QPointer<QWidget>& slot, const model::ProjectData& data, cad::Reporter& reporter) {
    // The QPointer turns null when a closed window deletes itself, and the next call then makes a
    // new one. A window that is reused keeps the data and reporter it was built with.
    auto* w = qobject_cast<AsBuiltWindow*>(slot.data());
    if (!w) {
        w = new AsBuiltWindow(data, reporter);
        w->setAttribute(Qt::WA_DeleteOnClose);
        slot = w;
    } else {
        w->Rebuild();
    }
    w->show();
    w->raise();
    return w;
}

}  // namespace talvo::plan
