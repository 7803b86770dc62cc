/*
 * Runs short sequences of application calls; one that throws leaves the later ones undone.
 */
#include "cad/procedures/document_prologue.h"

#include <string>

namespace talvo::cad {

void BeginDocumentCommand(CadApp& app, CadDoc& doc, Reporter& reporter) {
    app.Activate(doc);
    reporter.LogMessage("Active Document =" + doc.Name());
}

void ZoomToWindow(CadApp& app, const Point3& p1, const Point3& p2) {
    app.ZoomWindow(p1, p2);
    // Relative to the view just set, so the window zoom must come first.
    app.ZoomScaled(0.5, ZoomScaleType::RelativeToView);
    app.SetVisible(true);
    app.ActivateWindow();
}

}  // namespace talvo::cad
