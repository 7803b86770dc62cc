#pragma once
// The model space entities of one type on one layer whose outline crosses a
// window, asked for window after window while the drawing changes: the
// entities and the order a crossing selection with that type and layer
// gives. The layer's entities are gathered into an index of their own, so
// no query builds the drawing's index over the whole of model space (the
// first command to ask a window of a large drawing would pay for all of
// it); the host's own outline test decides.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/selection_set.h"

namespace talvo::plan {

class LayerCrossings {
public:
    // Gathers nothing yet: the first query does, through a whole-drawing
    // selection in the named set `setName` (a set of that name is lost, as
    // with any selection made under it).
    LayerCrossings(cad::CadDoc& doc, std::string_view setName, std::string_view type, std::string_view layer);
    ~LayerCrossings();

    // Entities crossing the window from corner1 to corner2, in drawing
    // order. Entities added, edited, erased or moved to or from the layer
    // since the last query are followed one by one where the drawing lists
    // them, else everything is gathered anew. Throws InvalidInput for a
    // corner that is not a number.
    std::vector<cad::Entity> Crossing(const cad::Point3& corner1, const cad::Point3& corner2);

    // How many times the layer was gathered whole: a change the drawing
    // could not list makes the next query gather again.
    int Gathered() const { return gathered_; }

private:
    struct Index;
    void Gather();
    void Follow();
    // Takes the entity at the ordinal in, or out, as it is now.
    void Place(std::size_t ordinal, cad::BlockBoxCache& blocks);

    cad::CadDoc& doc_;
    std::string setName_;
    cad::FilterTest filter_;
    std::uint8_t typeKind_ = 0;   // CadDoc::TypeKind of the type; 0: read the record
    std::unique_ptr<Index> index_;
    bool ready_ = false;
    std::uint64_t revision_ = 0;  // of the drawing as last followed
    std::size_t count_ = 0;       // entities the drawing had then
    int gathered_ = 0;
};

}  // namespace talvo::plan
