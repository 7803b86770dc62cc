#include "engine/start_depths.h"

#include <algorithm>
#include <optional>
#include <string>

#include "model/start_depth.h"

namespace talvo::engine {

void NameStartDepthsNotTaken(Engine& e) {
    const std::vector<model::InflowStart>& blocks = e.d.InflowStarts;
    for (std::int32_t i = 1; i <= e.d.LineCount; ++i) {
        const model::SewerLine& s = e.Line(i);
        if (model::StartDepthTaken(s.Mindep)) continue;
        const auto block = std::find_if(blocks.begin(), blocks.end(),
                                        [&](const model::InflowStart& b) { return b.line == i; });
        const std::optional<std::string> inv =
            block == blocks.end() ? std::nullopt : std::optional<std::string>(block->inv);
        e.sv.Log("Start depth: " + LineNames(e, i) + ": " + model::StartDepthNotTakenText(s.Mindep, s.GrUp, inv));
    }
}

}  // namespace talvo::engine
