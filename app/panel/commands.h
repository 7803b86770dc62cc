#pragma once
// Binds the panel's buttons to the commands that are built: the drawing
// preparation and the load of the model, the capture commands and the
// design engine. Windows of later work (project form, grid, profile) are
// bound by whoever builds them.

namespace talvo::app {

class Session;

void BindCommands(Session& session);

// Each subsystem binds its own buttons, in a file of its own beside this one.
void BindProfileCommands(Session& session);      // profile viewer and output
void BindTableCommands(Session& session);        // grid, output configuration, reports
void BindAnnotationCommands(Session& session);   // plan annotation
void BindPlanToolCommands(Session& session);     // plan display tools, as-built, plan sheets
void BindExcelCommands(Session& session);        // spreadsheet exchange

}  // namespace talvo::app
