// Binds the panel's buttons of the profile viewer and the profile output (View, SetDWG).
#include "app/panel/commands.h"
#include "app/panel/session.h"

namespace talvo::app {

void BindProfileCommands(Session& session) { (void)session; }

}  // namespace talvo::app
