#pragma once
// As-built data of the network lines: the group "ASBILT" (20 items) on each
// line, written from the design records ("Command39") or from a worksheet,
// and the diameter comparison ("Asbuilt- dia").

#include <string_view>

#include "cad/entities/entity.h"
#include "model/records.h"
#include "plan/tools/tool_context.h"

namespace talvo::plan {

inline constexpr std::string_view kAsBuiltApp = "ASBILT";
inline constexpr int kAsBuiltItems = 20;

// The empty record: "ASBILT" and items 1..20 under their group codes
// (texts 1, 2, 8, 15, 20; reals the others), every value 0.
cad::XDataList AsBuiltTemplate();
// The record of a line's values: items 7 (length), 9 (diameter), 10
// (slope), 11 and 12 (ground levels), 14 (upstream invert) from the record,
// items 1 and 2 the manhole names when `withNames` (else 0), the rest 0.
cad::XDataList AsBuiltFromRecord(const model::SewerLine& line, bool withNames);

// "Command39": the k-th network line gets the record of line k. Lines
// beyond the loaded records get nothing, and the log says how many.
CommandOutcome WriteAsBuiltFromDesign(ToolContext& ctx);
// "Asbuilt- dia": every network line and every LINE on "sewer1" coloured
// by its as-built diameter against its design diameter.
CommandOutcome CompareAsBuiltDiameters(ToolContext& ctx);

}  // namespace talvo::plan
