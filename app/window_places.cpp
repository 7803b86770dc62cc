/*
 * Computes window rectangles and sizes: the panel and drawing are laid out together as plain
 * geometry, while a single window is titled and placed once, at a size such as the one measured
 * here from a table's headers and rows.
 */
#include "app/window_places.h"

#include <QApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QWidget>
#include <algorithm>

#include "common/window/screen_place.h"

namespace talvo::app {

ProgramPlaces PlaceProgramWindows(QRect available, QSize panelFrame) {
    ProgramPlaces p;
    p.panel = QRect(available.topLeft(), panelFrame.boundedTo(available.size()));
    // QRect's bottom() is the last row inside, hence the + 1: a panel 361 high at y 0 ends at 360,
    // and the gap starts at 361.
    const int top = p.panel.bottom() + 1 + kWindowGap;
    const int room = available.bottom() + 1 - top;
    // With too little height left, the drawing takes the whole area and overlaps the panel.
    p.drawing = room >= kLeastDrawingHeight ? QRect(available.left(), top, available.width(), room) : available;
    return p;
}

void PlaceOnFirstOpen(QWidget& window, const QString& title, QSize wanted) {
    window.setWindowTitle(title);
    // The mark lives on the widget, so later calls renew the title but leave the window where the
    // user put it.
    if (window.property("talvoPlaced").toBool()) return;
    window.setProperty("talvoPlaced", true);
    common::PlaceOnScreen(window, wanted.expandedTo(window.size()));
}

QSize TableWindowSize(const QWidget& window, const QTableView& view, int rows) {
    // What lies round the view in its window: buttons, boxes, margins.
    const QSize around = window.size() - view.size();
    const int frame = 2 * view.frameWidth();
    const int w = view.verticalHeader()->sizeHint().width() + view.horizontalHeader()->length() + frame +
                  view.verticalScrollBar()->sizeHint().width();
    const int h = view.horizontalHeader()->sizeHint().height() + rows * view.verticalHeader()->defaultSectionSize() +
                  frame + view.horizontalScrollBar()->sizeHint().height();
    // A view larger than its window would give a negative difference, which counts as zero.
    return QSize(w, h) + around.expandedTo(QSize(0, 0));
}

}  // namespace talvo::app
