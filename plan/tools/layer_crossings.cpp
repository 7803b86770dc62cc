#include "plan/tools/layer_crossings.h"

#include <algorithm>
#include <array>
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

namespace {
// Slots of entities taken out that are carried, at least, before the layer
// is gathered anew.
constexpr std::size_t kDeadSlotsKept = 4096;
}  // namespace

// The entities held, by slot: the gathered first, in drawing order, then
// those placed since. The tree holds each live slot under its plan box, as
// the drawing's own index would box the entity. A text's outline is its
// four corners in plan (all the crossing test reads), made with its box;
// any other outline is made when a window first reaches the entity. A
// layer holds tens of thousands of texts: each is one slot of an array, not
// an allocation or three of its own.
struct LayerCrossings::Index {
    using Point = bg::model::d2::point_xy<double>;
    using Box = bg::model::box<Point>;
    using Value = std::pair<Box, std::uint32_t>;
    static constexpr std::uint32_t kNone = ~std::uint32_t(0);
    struct Held {
        Box box;
        std::array<Point, 4> ring;                // a text's corners, where hasRing
        std::unique_ptr<cad::Outline> outline;    // any other outline, once made
        std::uint32_t ordinal = 0;
        bool hasRing = false;
        bool live = true;
    };
    bgi::rtree<Value, bgi::rstar<16>> tree;
    std::vector<Held> held;
    // The ordinals of the gathered slots, ascending (a slot's position);
    // and the slots placed since, by ordinal.
    std::vector<std::uint32_t> gathered;
    std::unordered_map<std::uint32_t, std::uint32_t> placed;
    std::size_t dead = 0;   // slots taken out since the gathering

    // The live slot of the entity at the ordinal, or kNone.
    std::uint32_t SlotOf(std::uint32_t ordinal) const {
        if (const auto p = placed.find(ordinal); p != placed.end()) return p->second;
        const auto g = std::lower_bound(gathered.begin(), gathered.end(), ordinal);
        if (g == gathered.end() || *g != ordinal) return kNone;
        const auto slot = static_cast<std::uint32_t>(g - gathered.begin());
        return held[slot].live ? slot : kNone;
    }
    // Holds the entity's box, and its outline where one came with it, in a new slot.
    std::uint32_t Hold(std::uint32_t ordinal, const Box& box, std::optional<cad::Outline> outline) {
        const auto slot = static_cast<std::uint32_t>(held.size());
        Held& h = held.emplace_back();
        h.box = box;
        h.ordinal = ordinal;
        if (outline && outline->kind == cad::Outline::Kind::Area && outline->paths.size() == 1 &&
            outline->paths[0].size() == h.ring.size()) {
            h.hasRing = true;
            for (std::size_t k = 0; k < h.ring.size(); ++k) h.ring[k] = Point(outline->paths[0][k].x, outline->paths[0][k].y);
        } else if (outline) {
            h.outline = std::make_unique<cad::Outline>(std::move(*outline));
        }
        return slot;
    }
    void Clear() {
        tree.clear();
        held.clear();
        gathered.clear();
        placed.clear();
        dead = 0;
    }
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
    Index& x = *index_;
    x.Clear();
    x.held.reserve(found.size());
    x.gathered.reserve(found.size());
    std::vector<Index::Value> values;
    values.reserve(found.size());
    for (const cad::Entity& e : found) {
        cad::BoxAndOutline shape = cad::RecordBoxAndOutline(*e.record(), blocks);
        const std::optional<cad::Box3>& b = shape.box;
        if (!b) continue;
        const Index::Box box({b->min.x, b->min.y}, {b->max.x, b->max.y});
        const auto at = static_cast<std::uint32_t>(doc_.OrdinalOf(e.record()));
        x.gathered.push_back(at);
        values.emplace_back(box, x.Hold(at, box, std::move(shape.outline)));
    }
    // The packing constructor builds a better tree than one-by-one inserts.
    x.tree = decltype(x.tree)(values.begin(), values.end());
    ready_ = true;
}

void LayerCrossings::Place(std::size_t ordinal, cad::BlockBoxCache& blocks) {
    Index& x = *index_;
    const auto at = static_cast<std::uint32_t>(ordinal);
    if (const std::uint32_t slot = x.SlotOf(at); slot != Index::kNone) {
        Index::Held& h = x.held[slot];
        x.tree.remove(Index::Value(h.box, slot));
        h.live = false;
        h.outline.reset();
        x.placed.erase(at);
        ++x.dead;
    }
    const cad::Record& r = *doc_.drawing().entities[ordinal];
    if (!filter_.Passes(r)) return;
    cad::BoxAndOutline shape = cad::RecordBoxAndOutline(r, blocks);
    const std::optional<cad::Box3>& b = shape.box;
    if (!b) return;
    const Index::Box box({b->min.x, b->min.y}, {b->max.x, b->max.y});
    const std::uint32_t slot = x.Hold(at, box, std::move(shape.outline));
    x.placed.emplace(at, slot);
    x.tree.insert(Index::Value(box, slot));
}

void LayerCrossings::Follow() {
    const std::size_t n = doc_.drawing().entities.size();
    // Slots taken out stay until the layer is gathered anew: once there
    // are more of them than live ones (and not just a few), it is.
    const Index& x = *index_;
    if (!ready_ || n < count_ || (x.dead >= kDeadSlotsKept && x.dead > x.held.size() - x.dead)) return Gather();
    if (revision_ == doc_.Revision() && count_ == n) return;
    const auto changed = doc_.EntityChangesSince(revision_, count_);
    if (!changed || doc_.BoxNamesAddedSince(revision_)) return Gather();
    cad::BlockBoxCache blocks(doc_.drawing());
    for (const cad::CadDoc::EntityChanged& c : *changed) {
        // A change of look alone (a name coloured once found) moves no
        // outline: an entity held stays unless it left the layer.
        if (c.what == cad::Change::Look && x.SlotOf(static_cast<std::uint32_t>(c.ordinal)) != Index::kNone &&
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
    Index& x = *index_;
    cad::Box3 window;
    window.Add(cad::Point3{corner1.x, corner1.y, -1e300});
    window.Add(cad::Point3{corner2.x, corner2.y, 1e300});
    std::vector<Index::Value> hits;
    x.tree.query(bgi::intersects(Index::Box({window.min.x, window.min.y}, {window.max.x, window.max.y})),
                 std::back_inserter(hits));
    // In drawing order: by ordinal, each with its slot.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
    found.reserve(hits.size());
    for (const Index::Value& h : hits) found.emplace_back(x.held[h.second].ordinal, h.second);
    std::sort(found.begin(), found.end());
    std::vector<cad::Entity> out;
    std::optional<cad::BlockBoxCache> blocks;
    cad::Outline ring;   // a held ring as the outline the test reads
    ring.kind = cad::Outline::Kind::Area;
    ring.paths.resize(1);
    for (const auto& [k, slot] : found) {
        const cad::Record* r = doc_.drawing().entities[k].get();
        if (r->erased) continue;
        Index::Held& h = x.held[slot];
        const cad::Outline* outline = &ring;
        if (h.hasRing) {
            ring.paths[0].clear();
            for (const Index::Point& p : h.ring) ring.paths[0].push_back(cad::Point3{p.x(), p.y(), 0});
        } else {
            if (!h.outline) {
                if (!blocks) blocks.emplace(doc_.drawing());
                h.outline = std::make_unique<cad::Outline>(cad::RecordOutline(*r, *blocks));
            }
            outline = h.outline.get();
        }
        if (cad::OutlineCrossesBox(*outline, window)) out.push_back(doc_.ObjectOf(r));
    }
    return out;
}

}  // namespace talvo::plan
