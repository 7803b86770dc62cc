#pragma once
// The TEXTs of one layer whose outline crosses a small window, asked for
// many windows in a row (a crossing selection per window gives the same
// texts in the same order): the drawing host's spatial index gives the
// candidates and the host's own outline test decides, without a named
// selection set per window.

#include <string>
#include <string_view>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/geometry.h"

namespace talvo::plan {

class NearTexts {
public:
    NearTexts(cad::CadDoc& doc, std::string_view layer);

    // Model space texts on the layer crossing the window from corner1 to
    // corner2, in drawing order. Throws InvalidInput for a corner that is
    // not a number.
    std::vector<cad::Entity> Crossing(const cad::Point3& corner1, const cad::Point3& corner2);

private:
    cad::CadDoc& doc_;
    std::string layer_;
    cad::BlockBoxCache blocks_;
};

}  // namespace talvo::plan
