/*
 * Names network lines for messages, gathers them without duplicates, reads data items as numbers
 * and ends a command with a message. A tool such as UpdateDrawing tests what ItemValue returns
 * and, when an item is missing, passes a text holding the LineName to EndStopped.
 */
#include "plan/tools/tool_context.h"

#include <unordered_set>

#include "cad/entities/line.h"
#include "cad/entities/text.h"
#include "common/print_form.h"
#include "common/text.h"
#include "model/xdata_formats.h"

namespace talvo::plan {

std::string LineName(const cad::Entity& line) {
    const cad::XDataList design = line.GetXData(model::kLineApp);
    auto text = [&](int k) {
        return k < static_cast<int>(design.Size()) ? std::string(common::Trim(design.values[k].ToText())) : std::string();
    };
    const std::string up = text(1), down = text(2);
    // A name of "0" counts as none. Up "M12" with down "0" gives "M12-?", but a downstream name
    // alone is not used and the start point is given instead.
    if (!up.empty() && up != "0") return up + "-" + (down.empty() || down == "0" ? "?" : down);
    if (line.Type() == "LINE") {
        const cad::Point3 s = cad::Line(line).StartPoint();
        return "at (" + common::PlainForm(s.x) + ", " + common::PlainForm(s.y) + ")";
    }
    return "handle " + line.HandleText();
}

std::vector<cad::Entity> NetworkLinesAnd(ToolContext& ctx, std::string_view extraLayer) {
    std::vector<cad::Entity> lines = model::NetworkLines(ctx);
    std::unordered_set<const cad::Record*> seen;
    for (const cad::Entity& e : lines) seen.insert(e.record());
    // The extra layer may be one already selected. Records are compared by pointer, and insert
    // reports true only the first time one is seen.
    for (const cad::Entity& e : model::SelectAll(ctx.doc, "TEST_SS2", model::TypeOn("LINE", extraLayer)))
        if (seen.insert(e.record()).second) lines.push_back(e);
    return lines;
}

std::optional<double> ItemValue(const cad::XDataList& group, int k) {
    if (k < 0 || k >= static_cast<int>(group.Size())) return std::nullopt;
    return group.values[static_cast<std::size_t>(k)].ToNumber();
}

CommandOutcome EndStopped(ToolContext& ctx, const std::string& message) {
    ctx.reporter.LogMessage(message);
    ctx.reporter.ClearProgress();
    ctx.prompter.Message(message);
    return CommandOutcome::Stopped;
}

}  // namespace talvo::plan
