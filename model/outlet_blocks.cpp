/*
 * Collects the places of the outlet blocks from the drawing and answers whether one of them meets
 * a given line end.
 */
#include "model/outlet_blocks.h"

#include <algorithm>

#include "cad/entities/block_reference.h"
#include "common/rounding.h"
#include "model/command_helpers.h"
#include "model/end_point_index.h"

namespace talvo::model {

std::vector<PlanXY> ReadOutletBlocks(cad::CadDoc& doc) {
    std::vector<PlanXY> out;
    for (const cad::Entity& e : SelectAll(doc, "TEST_SS1", {{0, "INSERT"}, {2, std::string(cad::kOutletBlock)}})) {
        const cad::Point3 at = cad::BlockReference(e).InsertionPoint();
        try {
            // Both coordinates are converted before anything is added, so an overflow in either
            // drops the whole point and the loop goes on to the next block.
            out.push_back({common::ToSingle(common::RoundHalfEven(at.x)), common::ToSingle(common::RoundHalfEven(at.y))});
        } catch (const common::OverflowError&) {
            // A block beyond the records' range marks no line's end.
        }
    }
    return out;
}

// AllocateLines and ResetProject empty data.OutletBlocks, so the places must be stored after those
// calls; with no places the answer is false.
bool OutletBlockAt(const ProjectData& data, float x, float y) {
    return std::any_of(data.OutletBlocks.begin(), data.OutletBlocks.end(),
                       [&](const PlanXY& p) { return EndsMeet(p.X, p.Y, x, y); });
}

}  // namespace talvo::model
