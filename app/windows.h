#pragma once
// Each subsystem binds the windows its buttons open, in a file of its own
// (windows_<subsystem>.cpp): it sets the session's command to show the
// window and keeps the window in one of the program's window slots.

namespace talvo::app {

class Program;

void BindProfileWindows(Program& program);    // the profile window (View)
void BindTableWindows(Program& program);      // the grid and the output configuration
void BindPlanToolWindows(Program& program);   // the as-built table
void BindExcelWindows(Program& program);      // the spreadsheet synchronisation

}  // namespace talvo::app
