#pragma once
// "Set Sheet": lays a grid of plan sheets over the network when the drawing
// has none, draws every sheet's outline and coordinate grid, and names on
// every network line the sheet in which it starts.

#include <cstdint>
#include <string_view>

#include "plan/tools/tool_context.h"

namespace talvo::plan {

inline constexpr std::string_view kSheetBlock = "sheetBlock";
inline constexpr std::string_view kSheetLayer = "sheet-index";
inline constexpr std::string_view kGridLayer = "GRID";
// The link data item that holds the sheet name: after the ten items the
// network commands own, so the lateral name and the zone stay.
inline constexpr int kSheetNameItem = 11;

// More sheets or grid lines than these in one run are refused before the
// drawing is touched: a slip in the settings must not flood the drawing.
inline constexpr std::int64_t kMaxSheets = 2000;
inline constexpr std::int64_t kMaxGridLines = 200000;

CommandOutcome SetSheet(ToolContext& ctx);

// Defines "sheetBlock" (corner mark and the attributes "Name", "Length= "
// and "Height= ") when the drawing lacks it.
void DefineSheetBlock(cad::CadDoc& doc);

}  // namespace talvo::plan
