#include "plan/tools/near_texts.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "cad/cad_errors.h"
#include "cad/shapes.h"
#include "common/text.h"
#include "model/command_helpers.h"

namespace talvo::plan {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

// The texts' plan boxes as the drawing's own index holds them, by position in texts_.
struct NearTexts::Index {
    using Point = bg::model::d2::point_xy<double>;
    using Box = bg::model::box<Point>;
    using Value = std::pair<Box, std::uint32_t>;
    bgi::rtree<Value, bgi::rstar<16>> tree;
};

NearTexts::NearTexts(cad::CadDoc& doc, std::string_view layer)
    : doc_(doc), blocks_(doc.drawing()), index_(std::make_unique<Index>()) {
    // The host's own whole-drawing selection reads each record's type,
    // space and layer without splitting it into tags; a drawing holds far
    // more texts of other layers than of this one.
    texts_ = model::SelectAll(doc_, "NEAR_TEXTS", model::TypeOn("TEXT", layer));
    std::vector<Index::Value> values;
    values.reserve(texts_.size());
    corners_.resize(texts_.size());
    std::vector<cad::Tag> room;
    for (std::size_t k = 0; k < texts_.size(); ++k) {
        // A text's outline is its corners, and its box theirs (seen from
        // below, x runs the other way: the drawing's own box then).
        const cad::Record& r = *texts_[k].record();
        const std::vector<cad::Point3> corners = cad::TextCorners(r, doc_.drawing());
        std::copy(corners.begin(), corners.end(), corners_[k].begin());
        std::optional<cad::Box3> b;
        if (cad::ExtrusionDown(cad::Fields(r, room))) {
            b = cad::RecordBox(r, blocks_);
        } else {
            cad::Box3 box;
            for (const cad::Point3& p : corners) box.Add(p);
            if (!box.Empty()) b = box;
        }
        if (b) values.emplace_back(Index::Box({b->min.x, b->min.y}, {b->max.x, b->max.y}), std::uint32_t(k));
    }
    // The packing constructor builds a better tree than one-by-one inserts.
    index_->tree = bgi::rtree<Index::Value, bgi::rstar<16>>(values.begin(), values.end());
}

NearTexts::~NearTexts() = default;

std::vector<cad::Entity> NearTexts::Crossing(const cad::Point3& corner1, const cad::Point3& corner2) {
    for (const cad::Point3& p : {corner1, corner2})
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) throw cad::InvalidInput("a selection point that is not a number");
    cad::Box3 window;
    window.Add(cad::Point3{corner1.x, corner1.y, -1e300});
    window.Add(cad::Point3{corner2.x, corner2.y, 1e300});
    std::vector<Index::Value> hits;
    index_->tree.query(bgi::intersects(Index::Box({window.min.x, window.min.y}, {window.max.x, window.max.y})),
                       std::back_inserter(hits));
    // Positions in texts_, which is in drawing order.
    std::vector<std::uint32_t> positions;
    positions.reserve(hits.size());
    for (const Index::Value& h : hits) positions.push_back(h.second);
    std::sort(positions.begin(), positions.end());
    std::vector<cad::Entity> out;
    cad::Outline outline;   // as RecordOutline gives a text's, from the corners kept
    outline.kind = cad::Outline::Kind::Area;
    outline.paths.resize(1);
    for (std::uint32_t k : positions) {
        const cad::Entity& e = texts_[k];
        if (e.Erased()) continue;
        outline.paths[0].assign(corners_[k].begin(), corners_[k].end());
        if (cad::OutlineCrossesBox(outline, window)) out.push_back(e);
    }
    return out;
}

}  // namespace talvo::plan
