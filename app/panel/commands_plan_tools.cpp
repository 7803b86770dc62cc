// Binds the panel's buttons of the plan display tools, the as-built comparison and the plan sheets.
#include "app/panel/commands.h"
#include "app/panel/session.h"

namespace talvo::app {

void BindPlanToolCommands(Session& session) { (void)session; }

}  // namespace talvo::app
