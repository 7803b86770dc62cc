#pragma once
// "OK" of the synchronisation window on the session's records and bound
// drawing, as the window's button runs it.

namespace talvo::excel {
class SyncForm;
}

namespace talvo::app {

class Session;

// Runs the form's "OK"; the records move on in one scope. Lines imported
// from a worksheet have no drawing of their own: they are the records of
// the drawing bound by Start, whose commands (Solve, Out To file, ...) work
// on them. True when the run reached its end.
bool RunExchangeOk(Session& s, excel::SyncForm& form);

}  // namespace talvo::app
