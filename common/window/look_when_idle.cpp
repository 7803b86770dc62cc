/*
 * Asks `behind` from the signal the event dispatcher gives before it blocks, and posts `look` to
 * the owner's event queue, so that the look runs from the loop and not inside the signal.
 */
#include "common/window/look_when_idle.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QObject>
#include <memory>

namespace talvo::common {

void LookWhenIdle(QObject* owner, std::function<bool()> behind, std::function<void()> look) {
    QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    if (!loop) return;
    // One look at a time: the loop may wait again before a queued look ran.
    auto pending = std::make_shared<bool>(false);
    QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, owner,
                     [owner, pending, behind = std::move(behind), look = std::move(look)] {
                         if (*pending || !behind()) return;
                         *pending = true;
                         QMetaObject::invokeMethod(
                             owner,
                             [pending, look] {
                                 *pending = false;
                                 // The flag is already down here, so an event loop run inside
                                 // `look` can queue a further one.
                                 look();
                             },
                             Qt::QueuedConnection);
                     });
}

}  // namespace talvo::common
