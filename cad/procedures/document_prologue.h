#pragma once
// The start of a long command: the drawing the user sees is the one the
// command works on, and the log says which one it is.

#include "cad/cad_app.h"
#include "cad/report/reporter.h"

namespace talvo::cad {

// Activates `doc` in `app` and logs "Active Document =" and its name.
void BeginDocumentCommand(CadApp& app, CadDoc& doc, Reporter& reporter);

// Zooms the plan window to the window p1-p2, then out by half, and brings
// the application to the front. Failures pass to the caller.
void ZoomToWindow(CadApp& app, const Point3& p1, const Point3& p2);

}  // namespace talvo::cad
