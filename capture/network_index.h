#pragma once
// The network lines of one command in a plan index of their own, for the
// selections the command makes of its own lines on the sewer layer: Edit
// asks one fence per line and one window per junction. The drawing's index
// would have to be built for them and then follow every line Edit turns or
// snaps; this one holds only the network and moves a line's box when the
// command says it moved it. Each look-up gives what the crossing or fence
// selections with LinesOn(layer) of each of its layers give, by position
// (for one layer, its drawing order).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/entities/line.h"

namespace talvo::capture {

class NetworkIndex {
public:
    // `lines` in drawing order, [0] unused: every LINE on the layers the
    // command may meet (the network selection and nothing added since).
    NetworkIndex(cad::CadDoc& doc, const std::vector<cad::Line>& lines, std::string_view layer);
    NetworkIndex(cad::CadDoc& doc, const std::vector<cad::Line>& lines, const std::vector<std::string>& layers);
    ~NetworkIndex();

    // False where the look-up cannot stand for the selections: a layer name
    // with wildcards, or the layer error markers are drawn on. The caller
    // then selects as before.
    bool Usable() const { return usable_; }

    // Positions of the lines on the layers crossing or inside the window.
    std::vector<std::int32_t> Crossing(const cad::Point3& corner1, const cad::Point3& corner2);
    // Positions of the lines on the layers that the fence meets.
    std::vector<std::int32_t> Fence(const std::vector<cad::Point3>& fence);
    // Line k's ends changed.
    void Moved(std::int32_t k);

private:
    bool OnLayers(const cad::Line& l) const;
    template <class Test>
    std::vector<std::int32_t> Find(const cad::Box3& area, Test test);

    struct Tree;
    cad::CadDoc& doc_;
    const std::vector<cad::Line>& lines_;
    std::vector<std::string> layers_;
    bool usable_;
    std::unique_ptr<Tree> tree_;
};

}  // namespace talvo::capture
