// Binds the panel's buttons of the plan annotation (Set Data, Direct, DS Block, SetDataBlock, Latname).
#include "app/panel/commands.h"
#include "app/panel/session.h"
#include "cad/cad_errors.h"
#include "plan/annotation/direct.h"
#include "plan/annotation/ds_block.h"
#include "plan/annotation/latname.h"
#include "plan/annotation/result_labels.h"
#include "plan/annotation/set_data.h"

namespace talvo::app {
namespace {

annotation::AnnotationContext AnnotationOf(Session& s) {
    s.BoundDocument();
    return {s.cad, *s.doc, s.SewerLayer(), s.reporter, s.prompter, s.esc, s.DataOfBoundDrawing()};
}

}  // namespace

void BindAnnotationCommands(Session& session) {
    auto& others = session.commands.others;
    others[Control::SetData] = [](Session& s) {
        annotation::AnnotationContext ctx = AnnotationOf(s);
        annotation::SetData(ctx);
    };
    others[Control::Direct] = [](Session& s) {
        annotation::AnnotationContext ctx = AnnotationOf(s);
        annotation::Direct(ctx);
    };
    others[Control::DsBlock] = [](Session& s) {
        annotation::AnnotationContext ctx = AnnotationOf(s);
        // The colour of the lines to label is the number in the value box.
        annotation::DsBlock(ctx, s.panel.Text(Control::ValueBox));
    };
    others[Control::SetDataBlock] = [](Session& s) {
        annotation::AnnotationContext ctx = AnnotationOf(s);
        annotation::SetDataBlock(ctx);
    };
    others[Control::Latname] = [](Session& s) {
        annotation::AnnotationContext ctx = AnnotationOf(s);
        annotation::Latname(ctx);
    };
}

}  // namespace talvo::app
