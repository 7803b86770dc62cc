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
#include "common/text.h"

namespace talvo::plan {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

// The texts' plan boxes as the drawing's own index holds them, by ordinal.
struct NearTexts::Index {
    using Point = bg::model::d2::point_xy<double>;
    using Box = bg::model::box<Point>;
    using Value = std::pair<Box, std::uint32_t>;
    bgi::rtree<Value, bgi::rstar<16>> tree;
};

NearTexts::NearTexts(cad::CadDoc& doc, std::string_view layer)
    : doc_(doc), blocks_(doc.drawing()), index_(std::make_unique<Index>()) {
    const std::string wanted(common::Trim(layer));
    std::vector<Index::Value> values;
    const auto& records = doc_.drawing().entities;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const cad::Record& r = *records[i];
        if (r.erased || !common::SameName(r.Type(), "TEXT")) continue;
        const cad::Entity e = doc_.ObjectOf(records[i].get());
        if (e.InPaperSpace() || !common::SameName(common::Trim(e.Layer()), wanted)) continue;
        if (const auto b = cad::RecordBox(r, blocks_))
            values.emplace_back(Index::Box({b->min.x, b->min.y}, {b->max.x, b->max.y}), std::uint32_t(i));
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
    std::vector<std::uint32_t> ordinals;
    ordinals.reserve(hits.size());
    for (const Index::Value& h : hits) ordinals.push_back(h.second);
    std::sort(ordinals.begin(), ordinals.end());
    std::vector<cad::Entity> out;
    const auto& records = doc_.drawing().entities;
    for (std::uint32_t i : ordinals) {
        cad::Record& r = *records[i];
        if (r.erased) continue;
        if (cad::OutlineCrossesBox(cad::RecordOutline(r, blocks_), window)) out.push_back(doc_.ObjectOf(&r));
    }
    return out;
}

}  // namespace talvo::plan
