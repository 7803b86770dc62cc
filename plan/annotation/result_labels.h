#pragma once
// "SetDataBlock": result labels on layer "OUT-TEXT". Every loaded line gets
// a pipe label ("SW-Out") at its midpoint, turned to read along it, with its
// design values; the manhole at its upstream end, and at the downstream end
// of an outlet line, gets a manhole label ("MH-OUT") beside it with its
// name and levels, joined to it by a short leader. The labels of earlier
// runs go first, but for those of the lines of other packages after a load
// of one package; the engineer's own lines and blocks on the layer stay.

#include <optional>
#include <string>
#include <string_view>

#include "model/project_data.h"
#include "plan/annotation/annotation_drawing.h"

namespace talvo::annotation {

// The text of the pipe label's attribute `upperTag` for line i, or nothing
// for a tag it does not fill.
std::optional<std::string> PipeLabelValue(const model::ProjectData& d, std::int32_t i, std::string_view upperTag);
// The manhole label's text at the upstream (or downstream) end of line i.
std::optional<std::string> ManholeLabelValue(const model::SewerLine& s, bool upstream, std::string_view upperTag);

// The five lines of help the command logs at every start.
inline constexpr std::string_view kResultLabelHelp[] = {
    "----------------------Set Block ------------------------------",
    ">>> The drawing's own SW-Out and MH-OUT blocks are used as they are defined >>>",
    ">>> Attrib:QD VD DIA LEN SLOPE LATERAL PRF H DEP C TC >>>",
    ">>> A drawing without them gets the standard ones; open one whose blocks lack an Attrib "
    "or change its Color/layer/Height/Width to label so >>>",
    "--------------------------------------------------------------",
};

// Esc, read once a line's labels are complete, ends the run there, and the
// log says how many lines have their labels.
CommandOutcome SetDataBlock(AnnotationContext& ctx);

}  // namespace talvo::annotation
