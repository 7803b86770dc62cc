#pragma once
// "Update DWG": the network's line entities drawn anew in network order.
// The network falls into chains (from a line that is not its downstream
// line's main continuation up its main upstream lines to a branch head);
// the chains go in descending order of the key on their first line, each
// from its downstream end up. Then Match gives the new lines their links.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plan/tools/tool_context.h"

namespace talvo::plan {

// The order in which the lines are drawn: order[p] for p = 1..n is an
// address; element 0 is unused. `down`, `up` and `keys` are indexed by
// address 1..n. Nothing is returned, and `problem` says why, when a chain
// start has an empty key, the main upstream links leave 1..n or run in a
// cycle, or a line would be drawn twice or not at all.
std::optional<std::vector<std::int32_t>> ChainOrder(const std::vector<std::int32_t>& down,
                                                    const std::vector<std::int32_t>& up,
                                                    const std::vector<std::string>& keys, std::string& problem);

// Everything is checked before the first line is drawn; once drawing has
// begun, any failure puts the drawing back as it was (old lines, their data
// and layers; no new line left), so old and new lines never stand side by
// side and no line loses its data. Every XData group of a line goes with it.
CommandOutcome UpdateDrawing(ToolContext& ctx);

}  // namespace talvo::plan
