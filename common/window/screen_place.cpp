#include "common/window/screen_place.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace talvo::common {

namespace {

std::optional<QMargins> assumedFrame;

QScreen* ScreenOf(const QWidget& window) {
    QScreen* screen = window.parentWidget() ? window.parentWidget()->screen() : nullptr;
    if (!screen) screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen;
}

}  // namespace

QMargins FrameOf(const QWidget& w) {
    const QRect f = w.frameGeometry(), g = w.geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

QMargins ExpectedFrame(const QWidget& window) {
    if (assumedFrame) return *assumedFrame;
    if (const QMargins own = FrameOf(window); !own.isNull()) return own;
    // A shown window that has no frame yet (the window manager frames it a
    // moment after) tells nothing.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &window && w->isVisible() && w->isWindow())
            if (const QMargins frame = FrameOf(*w); !frame.isNull()) return frame;
    return kUsualFrame;
}

void AssumeFrame(std::optional<QMargins> frame) { assumedFrame = frame; }

QRect FitOnScreen(QSize wanted, QMargins frame, QRect available) {
    const QSize room(available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom());
    const QSize size = wanted.boundedTo(room).expandedTo(QSize(1, 1));
    const int x = available.left() + std::max(0, room.width() - size.width()) / 2;
    const int y = available.top() + std::max(0, room.height() - size.height()) / 2;
    return QRect(QPoint(x + frame.left(), y + frame.top()), size);
}

void SetFrameGeometry(QWidget& window, QRect frameRect) {
    const QMargins m = ExpectedFrame(window);
    const QRect inside = frameRect.marginsRemoved(m);
    // The geometry, not move(): move() places the frame only where Qt knows
    // it already, and the content (the title bar above it) elsewhere.
    window.setGeometry(QRect(inside.topLeft(), inside.size().expandedTo(QSize(1, 1))));
}

void MoveFrameTo(QWidget& window, QPoint frameTopLeft) {
    const QMargins m = ExpectedFrame(window);
    window.setGeometry(QRect(frameTopLeft + QPoint(m.left(), m.top()), window.size()));
}

void PlaceOnScreen(QWidget& window, QSize wanted) {
    QScreen* screen = ScreenOf(window);
    if (!screen) {
        window.resize(wanted);
        return;
    }
    // Made now: a platform that knows its frames before showing tells it.
    window.winId();
    window.setGeometry(FitOnScreen(wanted, ExpectedFrame(window), screen->availableGeometry()));
}

}  // namespace talvo::common
