#include "plan/tools/layer_crossings.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "cad/cad_errors.h"
#include "cad/geometry.h"
#include "model/command_helpers.h"

namespace talvo::plan {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

// The plan boxes of the entities held, as the drawing's own index would
// hold them, by ordinal; and by ordinal the same box, to take one out, with
// the outline the crossing test reads (made once, with the box where that
// costs nothing, else when a window first reaches the entity).
struct LayerCrossings::Index {
    using Point = bg::model::d2::point_xy<double>;
    using Box = bg::model::box<Point>;
    using Value = std::pair<Box, std::uint32_t>;
    struct Held {
        Box box;
        std::optional<cad::Outline> outline;
    };
    bgi::rtree<Value, bgi::rstar<16>> tree;
    std::unordered_map<std::uint32_t, Held> held;
};

LayerCrossings::LayerCrossings(cad::CadDoc& doc, std::string_view setName, std::string_view type,
                               std::string_view layer)
    : doc_(doc), setName_(setName), filter_(model::TypeOn(type, layer)), index_(std::make_unique<Index>()) {
    if (type.find_first_of("*?,") == std::string_view::npos) typeKind_ = cad::CadDoc::TypeKind(type);
}

LayerCrossings::~LayerCrossings() = default;

void LayerCrossings::Gather() {
    ++gathered_;
    revision_ = doc_.Revision();
    count_ = doc_.drawing().entities.size();
    // The host's whole-drawing selection turns other types away by their
    // kind and reads the layer without splitting the record.
    const std::vector<cad::Entity> found = model::SelectAll(doc_, setName_, filter_.filter());
    cad::BlockBoxCache blocks(doc_.drawing());
    std::vector<Index::Value> values;
    values.reserve(found.size());
    index_->held.clear();
    for (const cad::Entity& e : found) {
        cad::BoxAndOutline shape = cad::RecordBoxAndOutline(*e.record(), blocks);
        const std::optional<cad::Box3>& b = shape.box;
        if (!b) continue;
        const Index::Box box({b->min.x, b->min.y}, {b->max.x, b->max.y});
        const auto at = static_cast<std::uint32_t>(doc_.OrdinalOf(e.record()));
        values.emplace_back(box, at);
        index_->held.emplace(at, Index::Held{box, std::move(shape.outline)});
    }
    // The packing constructor builds a better tree than one-by-one inserts.
    index_->tree = decltype(index_->tree)(values.begin(), values.end());
    ready_ = true;
}

void LayerCrossings::Place(std::size_t ordinal, cad::BlockBoxCache& blocks) {
    const auto at = static_cast<std::uint32_t>(ordinal);
    if (const auto held = index_->held.find(at); held != index_->held.end()) {
        index_->tree.remove(Index::Value(held->second.box, at));
        index_->held.erase(held);
    }
    const cad::Record& r = *doc_.drawing().entities[ordinal];
    if (!filter_.Passes(r)) return;
    cad::BoxAndOutline shape = cad::RecordBoxAndOutline(r, blocks);
    const std::optional<cad::Box3>& b = shape.box;
    if (!b) return;
    const Index::Box box({b->min.x, b->min.y}, {b->max.x, b->max.y});
    index_->tree.insert(Index::Value(box, at));
    index_->held.emplace(at, Index::Held{box, std::move(shape.outline)});
}

void LayerCrossings::Follow() {
    const std::size_t n = doc_.drawing().entities.size();
    if (!ready_ || n < count_) return Gather();
    if (revision_ == doc_.Revision() && count_ == n) return;
    const auto changed = doc_.EntityChangesSince(revision_, count_);
    if (!changed || doc_.BoxNamesAddedSince(revision_)) return Gather();
    cad::BlockBoxCache blocks(doc_.drawing());
    for (const cad::CadDoc::EntityChanged& c : *changed) {
        // A change of look alone (a name coloured once found) moves no
        // outline: an entity held stays unless it left the layer.
        if (c.what == cad::Change::Look && index_->held.count(static_cast<std::uint32_t>(c.ordinal)) &&
            filter_.Passes(*doc_.drawing().entities[c.ordinal]))
            continue;
        Place(c.ordinal, blocks);
    }
    const std::vector<std::uint8_t>& kinds = doc_.EntityKinds();
    for (std::size_t i = count_; i < n; ++i) {
        // Only model space passes a filter without a space pair.
        if (typeKind_ != 0 && kinds[i] != typeKind_) continue;
        Place(i, blocks);
    }
    revision_ = doc_.Revision();
    count_ = n;
}

std::vector<cad::Entity> LayerCrossings::Crossing(const cad::Point3& corner1, const cad::Point3& corner2) {
    for (const cad::Point3& p : {corner1, corner2})
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) throw cad::InvalidInput("a selection point that is not a number");
    Follow();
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
    std::optional<cad::BlockBoxCache> blocks;
    for (const std::uint32_t k : ordinals) {
        const cad::Record* r = doc_.drawing().entities[k].get();
        if (r->erased) continue;
        std::optional<cad::Outline>& outline = index_->held.at(k).outline;
        if (!outline) {
            if (!blocks) blocks.emplace(doc_.drawing());
            outline = cad::RecordOutline(*r, *blocks);
        }
        if (cad::OutlineCrossesBox(*outline, window)) out.push_back(doc_.ObjectOf(r));
    }
    return out;
}

}  // namespace talvo::plan
