#pragma once
// The TEXTs of one layer whose outline crosses a small window, asked for
// many windows in a row (a crossing selection per window gives the same
// texts in the same order). The layer's texts are gathered once into an
// index of their own, so a query neither brings the drawing's index up to
// entities added since (a whole network's labels) nor walks other layers;
// the host's own outline test decides, without a named selection set per
// window.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/geometry.h"

namespace talvo::plan {

class NearTexts {
public:
    // Gathers the model space texts on the layer as they are now, with
    // their outlines: texts erased later drop out; texts added, moved or
    // rewritten later are not seen as they are then (the commands that ask
    // add none to the layer and change none but their colour).
    NearTexts(cad::CadDoc& doc, std::string_view layer);
    ~NearTexts();

    // Model space texts on the layer crossing the window from corner1 to
    // corner2, in drawing order. Throws InvalidInput for a corner that is
    // not a number.
    std::vector<cad::Entity> Crossing(const cad::Point3& corner1, const cad::Point3& corner2);

private:
    struct Index;
    cad::CadDoc& doc_;
    cad::BlockBoxCache blocks_;
    std::vector<cad::Entity> texts_;   // the layer's texts, in drawing order
    std::vector<std::array<cad::Point3, 4>> corners_;   // their outlines, as gathered
    std::unique_ptr<Index> index_;
};

}  // namespace talvo::plan
