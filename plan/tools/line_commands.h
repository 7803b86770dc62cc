#pragma once
// Commands that walk the network lines of the drawing: "Set Length" (the
// length texts and the length check), "Err-Display" (error markers as lines
// or circles), "Data Reset" (the line data cleared) and "Get  Mh" (manhole
// names taken from texts at the lines' upstream ends).

#include <string_view>

#include "plan/tools/tool_context.h"

namespace talvo::plan {

inline constexpr std::string_view kLengthTextLayer = "out-text";
inline constexpr std::string_view kManholeTextLayer = "MH-TEXT";

// `valueText` is the panel's Value box: ">n" marks lines of n and longer,
// "<n" lines of n and shorter.
CommandOutcome SetLength(ToolContext& ctx, std::string_view valueText);
CommandOutcome SwitchErrorMarkers(ToolContext& ctx);
CommandOutcome ResetLineData(ToolContext& ctx);
CommandOutcome NamesFromTexts(ToolContext& ctx);

}  // namespace talvo::plan
