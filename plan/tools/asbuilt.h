#pragma once
// As-built data of the network lines: the group "ASBILT" (20 items) on each
// line, written from the design records ("Command39") or from a worksheet,
// and the diameter comparison ("Asbuilt- dia").

#include "cad/entities/entity.h"
#include "model/asbuilt_record.h"
#include "plan/tools/tool_context.h"

namespace talvo::plan {

// "Command39": the k-th network line gets the record of line k. Lines
// beyond the loaded records get nothing, and the log says how many.
CommandOutcome WriteAsBuiltFromDesign(ToolContext& ctx);
// "Asbuilt- dia": every network line and every LINE on "sewer1" coloured
// by its as-built diameter against its design diameter.
CommandOutcome CompareAsBuiltDiameters(ToolContext& ctx);

}  // namespace talvo::plan
