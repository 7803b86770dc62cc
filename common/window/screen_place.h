#pragma once
// Where a window opens: within the free area of its screen, frame and all.

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace talvo::common {

// Where a window of the wanted size goes on a screen's available area, with
// the window manager's frame around it: no larger than the area, centred
// in it. The result is the window without its frame; its top left is where
// the frame's top left goes.
QRect FitOnScreen(QSize wanted, QMargins frame, QRect available);
// Sizes and places a window not yet shown within the available area of
// the screen it opens on.
void PlaceOnScreen(QWidget& window, QSize wanted);

}  // namespace talvo::common
