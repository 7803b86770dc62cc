#pragma once
// A window that shows values of the records looks whether they moved on
// whenever the program waits for input: commands and other windows change
// them under it, and none of them has to tell it.

#include <functional>

class QObject;

namespace talvo::common {

// While `owner` lives, `stale` is asked each time the event loop is about to
// wait; when it says yes, `look` runs once, queued, before `stale` is asked
// again.
void WatchRecords(QObject* owner, std::function<bool()> stale, std::function<void()> look);

}  // namespace talvo::common
