// Binds the panel's buttons of the spreadsheet exchange. Its one button,
// "Command43", opens the synchronisation window, which the Qt program binds
// (app/windows_excel.cpp); the window's "OK" runs excel::RunExchange.
#include "app/panel/commands.h"
#include "app/panel/session.h"

namespace talvo::app {

void BindExcelCommands(Session& session) { (void)session; }

}  // namespace talvo::app
