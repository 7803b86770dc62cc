#include "common/window/screen_place.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace talvo::common {

QRect FitOnScreen(QSize wanted, QMargins frame, QRect available) {
    const QSize room(available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom());
    const QSize size = wanted.boundedTo(room).expandedTo(QSize(1, 1));
    const int x = available.left() + std::max(0, room.width() - size.width()) / 2;
    const int y = available.top() + std::max(0, room.height() - size.height()) / 2;
    return QRect(QPoint(x, y), size);
}

void PlaceOnScreen(QWidget& window, QSize wanted) {
    QScreen* screen = window.parentWidget() ? window.parentWidget()->screen() : nullptr;
    if (!screen) screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window.resize(wanted);
        return;
    }
    auto frameOf = [](const QWidget& w) {
        const QRect f = w.frameGeometry(), g = w.geometry();
        return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    };
    // Where the window manager decorates windows only once they are on
    // screen, a shown window of the program tells the frame: it gets the same.
    window.winId();
    QMargins frame = frameOf(window);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!frame.isNull()) break;
        if (w != &window && w->isVisible() && w->isWindow()) frame = frameOf(*w);
    }
    const QRect fit = FitOnScreen(wanted, frame, screen->availableGeometry());
    window.resize(fit.size());
    // A window's position is that of its frame.
    window.move(fit.topLeft());
}

}  // namespace talvo::common
