// Binds the panel's buttons of the plan annotation (Set Data, Direct, DS Block, SetDataBlock, Latname).
#include "app/panel/commands.h"
#include "app/panel/session.h"

namespace talvo::app {

void BindAnnotationCommands(Session& session) { (void)session; }

}  // namespace talvo::app
