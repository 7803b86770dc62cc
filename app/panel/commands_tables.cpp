// Binds the panel's buttons of the grid tables, the output configuration and the reports.
#include "app/panel/commands.h"
#include "app/panel/session.h"

namespace talvo::app {

void BindTableCommands(Session& session) { (void)session; }

}  // namespace talvo::app
