// Binds the panel's buttons of the grid tables, the output configuration and the reports.
#include "app/panel/commands_tables.h"

#include "app/panel/commands.h"
#include "app/panel/session.h"
#include "cad/cad_errors.h"
#include "engine/commands.h"
#include "engine/drawing_error_marks.h"
#include "model/dia_canal_tables.h"
#include "tables/output_report.h"

namespace talvo::app {

// Chooses the marks as RunEngine does: recorded ones without a drawing, marks in the drawing
// otherwise. Only the completed flag is passed on, for the caller to decide whether to show the
// table.
bool RunLatralDesign(Session& s) {
    if (!s.doc) {
        engine::RecordingErrorMarks marks(&s.reporter);
        engine::Services services{s.reporter, s.esc, s.prompter, marks};
        return engine::Latral(s.data, services).completed;
    }
    engine::DrawingErrorMarks marks(*s.doc, s.data, s.prompter, s.reporter);
    engine::Services services{s.reporter, s.esc, s.prompter, marks};
    return engine::Latral(s.data, services).completed;
}

void ReloadDiameterTable(Session& s) {
    // Has to precede the dereference of s.doc, as it throws when no drawing is bound.
    s.BoundDocument();
    model::ReloadDiaTable(s.data, s.cad, *s.doc, s.prompter);
}

void ReloadCanalTable(Session& s) {
    s.BoundDocument();
    model::ReloadCanalTable(s.data, *s.doc, s.prompter);
}

void BindTableCommands(Session& session) {
    // s.doc is handed over as it is, without BoundDocument, so a missing drawing does not end the
    // command at this point.
    session.commands.writeOutputFile = [](Session& s) { tables::WriteOutputFile(s.data, s.doc, s.reporter, s.prompter); };
}

}  // namespace talvo::app
