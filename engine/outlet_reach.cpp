/*
 * Finds dead ends by checking each line's downstream links first, then looking for an outlet block
 * at its end point, and words the results for the log.
 */
#include "engine/outlet_reach.h"

#include "common/format.h"
#include "model/imported_lines.h"
#include "model/outlet_blocks.h"

namespace talvo::engine {

std::vector<std::int32_t> LinesReachingNoOutlet(Engine& e) {
    std::vector<std::int32_t> out;
    // Without this return, a drawing with no outlet blocks would have its real outlets listed too.
    if (e.d.OutletBlocks.empty()) return out;
    const model::OutletBlockIndex outlets(e.d);
    for (std::int32_t i = 1; i <= e.d.LineCount; ++i) {
        if (e.Down(i) > 0 || e.Link(i).OutDown > 0) continue;
        const model::SewerLine& s = e.Line(i);
        if (!outlets.At(s.X2, s.Y2)) out.push_back(i);
    }
    return out;
}

// Qd is read as it stands, so the line's design flow must be set before this is called.
std::string ReachingNoOutletText(Engine& e, std::int32_t i) {
    const model::SewerLine& s = e.Line(i);
    return LineNames(e, i) + " ends at (" + common::FixedText(s.X2, 2) + ", " + common::FixedText(s.Y2, 2) +
           "), where no line continues and no outlet block stands: its " + common::FixedText(e.Result(i).Qd, 1) +
           " l/s leave the network there";
}

std::string ImportedOutletsText(const model::ProjectData& d) {
    if (!model::LinesAreImported(d)) return {};
    return model::ImportedLinesText(d) +
           " have no outlet blocks to mark their outlets: each line that ends where no line continues is taken "
           "as an outlet";
}

}  // namespace talvo::engine
