#include "model/outlet_blocks.h"

#include "cad/entities/block_reference.h"
#include "common/rounding.h"
#include "model/command_helpers.h"

namespace talvo::model {

std::vector<PlanXY> ReadOutletBlocks(cad::CadDoc& doc) {
    std::vector<PlanXY> out;
    for (const cad::Entity& e : SelectAll(doc, "TEST_SS1", {{0, "INSERT"}, {2, std::string(cad::kOutletBlock)}})) {
        const cad::Point3 at = cad::BlockReference(e).InsertionPoint();
        try {
            out.push_back({common::ToSingle(common::RoundHalfEven(at.x)), common::ToSingle(common::RoundHalfEven(at.y))});
        } catch (const common::OverflowError&) {
            // A block beyond the records' range marks no line's end.
        }
    }
    return out;
}

OutletBlockIndex::OutletBlockIndex(const ProjectData& data) : blocks_(data.OutletBlocks) {
    for (std::size_t k = 0; k < blocks_.size(); ++k) index_.Add(blocks_[k].X, blocks_[k].Y, static_cast<std::int32_t>(k));
    index_.Build();
}

bool OutletBlockIndex::At(float x, float y) const {
    bool found = false;
    index_.Near(x, y, [&](std::int32_t k) {
        const PlanXY& p = blocks_[static_cast<std::size_t>(k)];
        found = found || EndsMeet(p.X, p.Y, x, y);
    });
    return found;
}

}  // namespace talvo::model
