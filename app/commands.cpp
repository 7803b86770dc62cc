/*
 * Takes the session's command table by reference and assigns nothing in it.
 */
#include "app/commands.h"

#include "app/panel/session.h"

namespace talvo::app {

void BindCommands(Session& session) {
    PanelCommands& c = session.commands;
    (void)c;
}

}  // namespace talvo::app
