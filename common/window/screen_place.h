#pragma once
// Where a window opens: within the free area of its screen, frame and all.
//
// A top-level window's geometry is that of its content; the window manager
// puts its frame (title bar and borders) round it once the window is
// shown. Every window is therefore placed by its content rectangle, worked
// out from the frame it will get, so that the title bar never lies above
// the screen whether the window is placed before or after it is framed.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace talvo::common {

// The window manager's frame round a window: none before it is framed.
QMargins FrameOf(const QWidget& window);

// The frame a window has or will get: its own once framed, else that of a
// framed window of the program that is shown (they all get the same), else
// kUsualFrame.
QMargins ExpectedFrame(const QWidget& window);

// The frame assumed while no window of the program is framed: a title bar
// and borders a little larger than common window managers draw, so that a
// guess never leaves the title bar outside.
inline const QMargins kUsualFrame(4, 30, 4, 4);

// Makes ExpectedFrame answer `frame` for every window, whatever the
// platform says: a test of the placement with a frame of a given size, on
// a platform that frames windows otherwise or at once. std::nullopt asks
// the platform again.
void AssumeFrame(std::optional<QMargins> frame);

// Where a window of the wanted content size goes on a screen's available
// area with `frame` round it: the frame no larger than the area and centred
// in it. The result is the window's content rectangle (its geometry), the
// frame lying round it.
QRect FitOnScreen(QSize wanted, QMargins frame, QRect available);

// Moves and sizes a shown or hidden top-level window so that its frame is
// `frameRect`, its frame taken as ExpectedFrame.
void SetFrameGeometry(QWidget& window, QRect frameRect);

// Moves a shown or hidden top-level window, its size kept, so that its
// frame's top left is `frameTopLeft`.
void MoveFrameTo(QWidget& window, QPoint frameTopLeft);

// Sizes and places a window, shown or not, within the available area of
// the screen it opens on, frame and all.
void PlaceOnScreen(QWidget& window, QSize wanted);

}  // namespace talvo::common
