#pragma once
// Binds the panel's buttons to the commands and windows that are built.

namespace talvo::app {

class Session;

void BindCommands(Session& session);

}  // namespace talvo::app
