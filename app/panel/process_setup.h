#pragma once
// What the program's process needs before its first window: settings that
// the whole process shares.

namespace talvo::app {

// A write past the process's file-size limit (ulimit -f) fails with an error
// the write path reports, instead of ending the program with SIGXFSZ and
// losing the edits not yet saved.
void IgnoreFileSizeSignal();

}  // namespace talvo::app
