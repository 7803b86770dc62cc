/*
 * Logs each line whose start depth the design will not take, and changes no record.
 */
#include "engine/start_depths.h"

#include <optional>
#include <string>

#include "model/start_depth.h"

namespace talvo::engine {

// Must run before EstimateFlows, which overwrites Mindep with the depth used; after that the
// entered value can no longer be reported.
void NameStartDepthsNotTaken(Engine& e) {
    for (std::int32_t i = 1; i <= e.d.LineCount; ++i) {
        const model::SewerLine& s = e.Line(i);
        if (model::StartDepthTaken(s.Mindep)) continue;
        const model::InflowStart* block = model::FindInflowStart(e.d, i);
        const std::optional<std::string> inv = block ? std::optional<std::string>(block->inv) : std::nullopt;
        e.sv.Log("Start depth: " + LineNames(e, i) + ": " + model::StartDepthNotTakenText(s.Mindep, s.GrUp, inv));
    }
}

}  // namespace talvo::engine
