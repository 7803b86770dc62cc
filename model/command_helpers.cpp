/*
 * Gathers the steps that drawing commands share. The selection functions differ only in the select
 * call they hand to SelectInto, which holds the named set from its making to its deletion;
 * NetworkLines alone goes another way and leaves its set in place. The closing functions bring the
 * reporter and prompter to their end state, and the text builders only return strings.
 */
#include "model/command_helpers.h"

#include "cad/procedures/error_markers.h"
#include "cad/procedures/selection_rule.h"

namespace talvo::model {

// The pairs are DXF group codes with the value wanted, 0 for the entity type and 8 for the layer:
// TypeOn("LINE", "EDIT") gives {0, "LINE"}, {8, "EDIT"}.
cad::SelectionFilter TypeOn(std::string_view type, std::string_view layer) {
    return {{0, std::string(type)}, {8, std::string(layer)}};
}

std::vector<cad::Entity> SelectInto(cad::CadDoc& doc, std::string_view setName,
                                    const std::function<void(cad::SelectionSet&)>& fill) {
    cad::SelectionSet set = cad::MakeSelectionSet(doc, setName);
    std::vector<cad::Entity> out;
    // The entities are copied out before the set goes, and the try block covers that copy too, so
    // a failure there deletes the set just as one in `fill` does.
    try {
        fill(set);
        out = set.Entities();
    } catch (...) {
        set.Delete();
        throw;
    }
    set.Delete();
    return out;
}

std::vector<cad::Entity> SelectAll(cad::CadDoc& doc, std::string_view setName, const cad::SelectionFilter& filter) {
    return SelectInto(doc, setName, [&](cad::SelectionSet& s) { s.Select(cad::SelectMode::All, filter); });
}

std::vector<cad::Entity> SelectCrossing(cad::CadDoc& doc, std::string_view setName, const cad::Point3& corner1,
                                        const cad::Point3& corner2, const cad::SelectionFilter& filter) {
    return SelectInto(doc, setName,
                      [&](cad::SelectionSet& s) { s.Select(cad::SelectMode::Crossing, corner1, corner2, filter); });
}

std::vector<cad::Entity> SelectFence(cad::CadDoc& doc, std::string_view setName,
                                     const std::vector<cad::Point3>& fence, const cad::SelectionFilter& filter) {
    // Returning here makes no set at all, so a set that already has this name stays in the
    // drawing.
    if (fence.size() < 2) return {};
    return SelectInto(doc, setName,
                      [&](cad::SelectionSet& s) { s.SelectByPolygon(cad::SelectMode::Fence, fence, filter); });
}

std::vector<cad::Entity> SelectInsidePolygon(cad::CadDoc& doc, std::string_view setName,
                                             const std::vector<cad::Point3>& polygon,
                                             const cad::SelectionFilter& filter) {
    if (polygon.size() < 3) return {};
    return SelectInto(doc, setName, [&](cad::SelectionSet& s) {
        s.SelectByPolygon(cad::SelectMode::WindowPolygon, polygon, filter);
    });
}

std::vector<cad::Entity> NetworkLines(CommandContext& ctx) {
    // A set that tests false gives the same empty list as a set without entities.
    if (cad::SelectionSet ss = cad::SelectSewerLines(ctx.doc, ctx.sewerLayer, ctx.prompter)) return ss.Entities();
    return {};
}

void MarkError(CommandContext& ctx, const cad::Point3& at, int code, std::string_view message) {
    const cad::Point3 base{ctx.data.BasePoint[0], ctx.data.BasePoint[1], ctx.data.BasePoint[2]};
    cad::MarkError(ctx.doc, base, at, code, message, ctx.reporter);
}

void EndCancelled(CommandContext& ctx) { ctx.reporter.ShowCancelled(); }

std::string CancelText(std::string_view command, std::string_view what) {
    return "Cancel: " + std::string(command) + " stopped " + std::string(what);
}

void EndCancelledSaying(CommandContext& ctx, std::string_view command, std::string_view what) {
    EndCancelledSaying(ctx.reporter, command, what);
}

// Needs the reporter alone, for callers without a CommandContext; the other overload forwards here
// so both leave the same panels and log line.
void EndCancelledSaying(cad::Reporter& reporter, std::string_view command, std::string_view what) {
    reporter.ShowCancelled();
    reporter.LogMessage(CancelText(command, what));
}

CommandOutcome EndFailed(CommandContext& ctx, const std::exception& e) {
    ctx.prompter.Message(e.what());
    ctx.reporter.ClearProgress();
    return CommandOutcome::Failed;
}

void ClearPanels(cad::Reporter& reporter) {
    reporter.ClearProgress();
    reporter.SetStatus("");
}

std::string DesignReplacedText(std::string_view command, std::string_view from, std::string_view by,
                               std::string_view keep) {
    return std::string(command) + " loaded the records " + std::string(from) +
           ": the design made since the last Set Data is replaced by " + std::string(by) + " (" + std::string(keep) +
           ")";
}

}  // namespace talvo::model
