/*
 * Ties a check of `stale` to the moment the event loop runs out of work, with a shared flag that
 * holds back further checks until the queued look starts.
 */
#include "common/window/records_watch.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QObject>
#include <memory>

namespace talvo::common {

void WatchRecords(QObject* owner, std::function<bool()> stale, std::function<void()> look) {
    QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    if (!loop) return;
    // One look at a time: the loop may wait again before a queued look ran.
    auto pending = std::make_shared<bool>(false);
    // With `owner` as the context of both the connection and the queued call, destroying it ends
    // the watch and drops a look still waiting.
    QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, owner,
                     [owner, pending, stale = std::move(stale), look = std::move(look)] {
                         if (*pending || !stale()) return;
                         *pending = true;
                         QMetaObject::invokeMethod(
                             owner,
                             [pending, look] {
                                 *pending = false;
                                 look();
                             },
                             Qt::QueuedConnection);
                     });
}

}  // namespace talvo::common
