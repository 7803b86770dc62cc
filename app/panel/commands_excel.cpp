// Binds the panel's buttons of the spreadsheet exchange.
#include "app/panel/commands.h"
#include "app/panel/session.h"

namespace talvo::app {

void BindExcelCommands(Session& session) { (void)session; }

}  // namespace talvo::app
