#pragma once
// The table commands the Qt windows build on: the design run of Latral
// before its table is shown, and the reload of the diameter and canal
// tables before theirs.

namespace talvo::app {

class Session;

// Runs Latral with the session's services; true when it ran to its end.
bool RunLatralDesign(Session& s);
// Reload of the table from the drawing (a message box on failure, the table
// kept). Throws cad::NoDocument when no drawing is bound.
void ReloadDiameterTable(Session& s);
void ReloadCanalTable(Session& s);

}  // namespace talvo::app
