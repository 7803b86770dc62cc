#pragma once
// What the plan tools work on (the drawing command context) and the small
// pieces of drawing access they share.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cad/cad_doc.h"
#include "model/command_context.h"
#include "model/command_helpers.h"

namespace talvo::plan {

using ToolContext = model::CommandContext;
using model::CommandOutcome;

// How the log names a network line: by its manhole names ("M12-M13") when
// its design data hold them, else by its start point.
std::string LineName(const cad::Entity& line);

// The network lines (sewer layer, then "EDIT"), then every LINE on
// `extraLayer` not already among them, in drawing order within each layer.
std::vector<cad::Entity> NetworkLinesAnd(ToolContext& ctx, std::string_view extraLayer);

// Item k of a group as a number, nullopt when missing or not a number.
std::optional<double> ItemValue(const cad::XDataList& group, int k);

// A failure the command tells the user about and ends on: its text in a
// message box and in the log, progress cleared.
CommandOutcome EndStopped(ToolContext& ctx, const std::string& message);

}  // namespace talvo::plan
