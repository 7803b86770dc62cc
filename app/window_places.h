#pragma once
// Where the program's windows open: wholly inside the screen's free area,
// sized for what they show where the screen has room, each with a title
// that says what it is.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

class QTableView;
class QWidget;

namespace talvo::app {

// The panel and the drawing window at start, as frame rectangles (the
// window manager's frame included): the panel at the top left of the free
// area, the drawing window below it over the rest of the area's height and
// its whole width. Where too little height is left below the panel the
// drawing window takes the whole area and the panel lies over it.
struct ProgramPlaces {
    QRect panel;
    QRect drawing;
};
ProgramPlaces PlaceProgramWindows(QRect available, QSize panelFrame);

// The least height of the drawing window's frame below the panel.
constexpr int kLeastDrawingHeight = 320;
// Room left between the panel and the drawing window.
constexpr int kWindowGap = 8;

// A window a button opens: the first time, titled `title`, sized for its
// content (`wanted`, at least the size it has) and placed wholly inside the
// free area of its screen, frame and all; later it keeps where the
// engineer put it.
void PlaceOnFirstOpen(QWidget& window, const QString& title, QSize wanted);

// What a table view wants to show every column and as many rows as `rows`,
// inside its window.
QSize TableWindowSize(const QWidget& window, const QTableView& view, int rows);

}  // namespace talvo::app
