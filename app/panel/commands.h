#pragma once
// Binds the panel's buttons to the commands that are built: the drawing
// preparation and the load of the model, the capture commands and the
// design engine. Windows of later work (project form, grid, profile) are
// bound by whoever builds them.

namespace talvo::app {

class Session;

void BindCommands(Session& session);

}  // namespace talvo::app
