/*
 * Makes sure the drawing defines the lateral name block: an existing definition is left untouched,
 * a missing one is created, and both cases end as Done with their own log line.
 */
#include "plan/annotation/latname.h"

#include "plan/annotation/annotation_blocks.h"

namespace talvo::annotation {

CommandOutcome Latname(AnnotationContext& ctx) {
    try {
        if (ctx.doc.Blocks().Find(kLateralBlock)) {
            ctx.reporter.LogMessage("Latname: the block Latblock is defined; insert it where a lateral takes its name");
            return CommandOutcome::Done;
        }
        DefineLatblock(ctx.doc);
        ctx.reporter.LogMessage("Latname: the block Latblock is now defined; insert it where a lateral takes its name");
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        return model::EndFailed(ctx, e);
    }
}

}  // namespace talvo::annotation
