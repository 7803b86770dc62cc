#include "plan/tools/near_texts.h"

#include <cmath>

#include "cad/cad_errors.h"
#include "common/text.h"

namespace talvo::plan {

NearTexts::NearTexts(cad::CadDoc& doc, std::string_view layer)
    : doc_(doc), layer_(layer), blocks_(doc.drawing()) {}

std::vector<cad::Entity> NearTexts::Crossing(const cad::Point3& corner1, const cad::Point3& corner2) {
    for (const cad::Point3& p : {corner1, corner2})
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) throw cad::InvalidInput("a selection point that is not a number");
    cad::Box3 window;
    window.Add(cad::Point3{corner1.x, corner1.y, -1e300});
    window.Add(cad::Point3{corner2.x, corner2.y, 1e300});
    std::vector<cad::Entity> out;
    const auto& records = doc_.drawing().entities;
    for (std::uint32_t i : doc_.QueryIndex(window, false)) {
        cad::Record& r = *records[i];
        if (r.erased || !common::SameName(r.Type(), "TEXT")) continue;
        const cad::Entity e = doc_.ObjectOf(&r);
        if (e.InPaperSpace() || !common::SameName(common::Trim(e.Layer()), layer_)) continue;
        if (cad::OutlineCrossesBox(cad::RecordOutline(r, blocks_), window)) out.push_back(e);
    }
    return out;
}

}  // namespace talvo::plan
