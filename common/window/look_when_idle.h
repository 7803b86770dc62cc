#pragma once
// Runs a look whenever the program is about to wait for input and there is
// something to look at: the program's one watch over the shared records
// uses it to bring every open view up to them after whatever changed them
// (a command, another window), without any of them telling it.

#include <functional>

class QObject;

namespace talvo::common {

// While `owner` lives, `behind` is asked each time the event loop is about
// to wait; when it says yes, `look` runs once, queued, before `behind` is
// asked again.
void LookWhenIdle(QObject* owner, std::function<bool()> behind, std::function<void()> look);

}  // namespace talvo::common
