#include "cad/spatial_index.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "cad/geometry.h"
#include "cad/record_fields.h"

namespace talvo::cad {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using BgPoint = bg::model::d2::point_xy<double>;
using BgBox = bg::model::box<BgPoint>;
using Value = std::pair<BgBox, std::uint32_t>;
using Tree = bgi::rtree<Value, bgi::rstar<16>>;

// What the box list holds for an entity without one.
const BgBox kNoBox(BgPoint(0, 0), BgPoint(0, 0));

// The tree of one space and the entities of that space it has looked at.
struct SpaceTree {
    Tree tree;
    std::vector<std::uint32_t> ordinals;          // of the space's entities, ascending
    // By place in `ordinals`, the box and whether there is one (none when
    // erased or shapeless): apart, since a drawing holds millions.
    std::vector<BgBox> boxes;
    std::vector<bool> boxed;
    std::size_t covered = 0;                      // entities of the drawing looked at
    bool built = false;

    std::optional<BgBox> Box(std::size_t place) const {
        return boxed[place] ? std::optional<BgBox>(boxes[place]) : std::nullopt;
    }
    void SetBox(std::size_t place, const std::optional<BgBox>& box) {
        boxed[place] = box.has_value();
        boxes[place] = box.value_or(kNoBox);
    }
    void PushBox(const std::optional<BgBox>& box) {
        boxed.push_back(box.has_value());
        boxes.push_back(box.value_or(kNoBox));
    }
    // The tree packed anew from the boxes at hand; the lists, grown a batch
    // at a time, give back the room they took ahead.
    void Pack() {
        std::vector<Value> values;
        values.reserve(ordinals.size());
        for (std::size_t k = 0; k < ordinals.size(); ++k)
            if (boxed[k]) values.emplace_back(boxes[k], ordinals[k]);
        tree = Tree(values.begin(), values.end());
        ordinals.shrink_to_fit();
        boxes.shrink_to_fit();
        boxed.shrink_to_fit();
    }

    // Place of the ordinal in `ordinals`, or npos.
    std::size_t Find(std::uint32_t ordinal) const {
        const auto it = std::lower_bound(ordinals.begin(), ordinals.end(), ordinal);
        return it != ordinals.end() && *it == ordinal ? std::size_t(it - ordinals.begin()) : std::size_t(-1);
    }
    void Clear() {
        // Swapped out rather than cleared: the room is given back.
        Tree().swap(tree);
        std::vector<std::uint32_t>().swap(ordinals);
        std::vector<BgBox>().swap(boxes);
        std::vector<bool>().swap(boxed);
        covered = 0;
        built = false;
    }
};

std::optional<BgBox> BoxOf(const Record& r, BlockBoxCache& blocks) {
    if (r.erased) return std::nullopt;
    auto b = RecordBox(r, blocks);
    if (!b) return std::nullopt;
    return BgBox(BgPoint(b->min.x, b->min.y), BgPoint(b->max.x, b->max.y));
}

bool SamePlanBox(const std::optional<BgBox>& a, const std::optional<BgBox>& b) {
    if (!a || !b) return !a && !b;
    return a->min_corner().x() == b->min_corner().x() && a->min_corner().y() == b->min_corner().y() &&
           a->max_corner().x() == b->max_corner().x() && a->max_corner().y() == b->max_corner().y();
}

// A batch of appended entities at least 1/kRepackShare of those held is
// packed in with them rather than inserted.
constexpr std::size_t kRepackShare = 16;

}  // namespace

struct SpatialIndex::Impl {
    SpaceTree spaces[2];   // model, paper
};

SpatialIndex::SpatialIndex() : impl_(std::make_unique<Impl>()) {}
SpatialIndex::~SpatialIndex() = default;
SpatialIndex::SpatialIndex(SpatialIndex&&) noexcept = default;
SpatialIndex& SpatialIndex::operator=(SpatialIndex&&) noexcept = default;

void SpatialIndex::Sync(const Drawing& drawing, bool paper) {
    Sync(drawing, paper, {}, {});
}

void SpatialIndex::Sync(const Drawing& drawing, bool paper, const std::vector<std::uint8_t>& kinds,
                        const std::vector<KnownBoxes>& known) {
    SpaceTree& s = impl_->spaces[paper ? 1 : 0];
    const std::size_t n = drawing.entities.size();
    if (s.built && s.covered == n) return;
    BlockBoxCache blocks(drawing);
    const bool byKind = kinds.size() == n;
    auto inSpace = [&](std::size_t i) {
        return (byKind ? (kinds[i] & kPaperKind) != 0 : InPaperSpace(*drawing.entities[i])) == paper;
    };
    // The known box of the entity, read only when none is known.
    auto run = known.begin();
    auto boxAt = [&](std::size_t i) -> std::optional<BgBox> {
        while (run != known.end() && run->to <= i) ++run;
        if (run != known.end() && run->from <= i) {
            const PlanBox& b = run->boxes[i - run->from];
            if (b.Empty()) return std::nullopt;
            return BgBox(BgPoint(b.x0, b.y0), BgPoint(b.x1, b.y1));
        }
        return BoxOf(*drawing.entities[i], blocks);
    };
    if (!s.built || n < s.covered) {
        s.Clear();
        // The space's entities first, so that the boxes take no more room than they need.
        for (std::size_t i = 0; i < n; ++i)
            if (inSpace(i)) s.ordinals.push_back(std::uint32_t(i));
        s.boxes.reserve(s.ordinals.size());
        s.boxed.reserve(s.ordinals.size());
        for (const std::uint32_t i : s.ordinals) s.PushBox(boxAt(i));
        // The packing constructor builds a better tree than one-by-one inserts.
        s.Pack();
        s.covered = n;
        s.built = true;
        return;
    }
    const std::size_t held = s.ordinals.size();
    for (std::size_t i = s.covered; i < n; ++i) {
        if (!inSpace(i)) continue;
        s.ordinals.push_back(std::uint32_t(i));
        s.PushBox(boxAt(i));
    }
    s.covered = n;
    // One by one, an insert costs many times its share of a packed build:
    // a large batch (a command that labelled every line) packs the tree
    // anew from the boxes at hand. Queries find the same entities either way.
    const std::size_t added = s.ordinals.size() - held;
    if (added * kRepackShare >= held) {
        s.Pack();
        return;
    }
    for (std::size_t k = held; k < s.ordinals.size(); ++k)
        if (s.boxed[k]) s.tree.insert(Value(s.boxes[k], s.ordinals[k]));
}

void SpatialIndex::Sync(const Drawing& drawing) {
    Sync(drawing, false);
    Sync(drawing, true);
}

void SpatialIndex::Invalidate() {
    for (SpaceTree& s : impl_->spaces) s.Clear();
}

void SpatialIndex::Update(const Drawing& drawing, std::size_t ordinal) {
    if (ordinal >= drawing.entities.size()) return;
    const Record& r = *drawing.entities[ordinal];
    const auto at = std::uint32_t(ordinal);
    BlockBoxCache blocks(drawing);
    const bool paperNow = InPaperSpace(r);
    for (int k = 0; k < 2; ++k) {
        SpaceTree& s = impl_->spaces[k];
        if (!s.built || ordinal >= s.covered) continue;
        const bool here = paperNow == (k == 1);
        std::size_t place = s.Find(at);
        if (place == std::size_t(-1)) {
            if (!here) continue;
            // An entity moved into this space: rare, so a sorted insert.
            place = std::size_t(std::lower_bound(s.ordinals.begin(), s.ordinals.end(), at) - s.ordinals.begin());
            s.ordinals.insert(s.ordinals.begin() + std::ptrdiff_t(place), at);
            s.boxes.insert(s.boxes.begin() + std::ptrdiff_t(place), kNoBox);
            s.boxed.insert(s.boxed.begin() + std::ptrdiff_t(place), false);
        }
        const std::optional<BgBox> box = s.Box(place);
        const std::optional<BgBox> now = here ? BoxOf(r, blocks) : std::nullopt;
        // A change off the plan (a level, a layer, a colour) leaves the tree as
        // it is: a remove and insert in a large tree costs more than the edit.
        if (SamePlanBox(box, now)) continue;
        if (box) s.tree.remove(Value(*box, at));
        s.SetBox(place, now);
        if (now) s.tree.insert(Value(*now, at));
    }
}

void SpatialIndex::Rebox(const Drawing& drawing, const std::vector<std::size_t>& ordinals) {
    BlockBoxCache blocks(drawing);
    for (SpaceTree& s : impl_->spaces) {
        if (!s.built) continue;
        struct Moved {
            std::size_t place;
            std::optional<BgBox> box;
        };
        std::vector<Moved> moved;
        for (const std::size_t ordinal : ordinals) {
            if (ordinal >= s.covered) break;
            const std::size_t place = s.Find(std::uint32_t(ordinal));
            if (place == std::size_t(-1)) continue;
            std::optional<BgBox> now = BoxOf(*drawing.entities[ordinal], blocks);
            if (!SamePlanBox(s.Box(place), now)) moved.push_back({place, now});
        }
        if (moved.empty()) continue;
        if (moved.size() * kRepackShare >= s.ordinals.size()) {
            for (const Moved& m : moved) s.SetBox(m.place, m.box);
            s.Pack();
            continue;
        }
        for (const Moved& m : moved) {
            const std::optional<BgBox> box = s.Box(m.place);
            const std::uint32_t at = s.ordinals[m.place];
            if (box) s.tree.remove(Value(*box, at));
            s.SetBox(m.place, m.box);
            if (m.box) s.tree.insert(Value(*m.box, at));
        }
    }
}

std::vector<std::uint32_t> SpatialIndex::Query(const Box3& box, bool paper) const {
    std::vector<std::uint32_t> out;
    if (box.Empty()) return out;
    const BgBox q(BgPoint(box.min.x, box.min.y), BgPoint(box.max.x, box.max.y));
    std::vector<Value> hits;
    impl_->spaces[paper ? 1 : 0].tree.query(bgi::intersects(q), std::back_inserter(hits));
    out.reserve(hits.size());
    for (const auto& h : hits) out.push_back(h.second);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::uint32_t> SpatialIndex::Query(const Box3& box) const {
    std::vector<std::uint32_t> model = Query(box, false), paper = Query(box, true), out;
    out.reserve(model.size() + paper.size());
    std::merge(model.begin(), model.end(), paper.begin(), paper.end(), std::back_inserter(out));
    return out;
}

bool SpatialIndex::Built() const { return Built(false) || Built(true); }
bool SpatialIndex::Built(bool paper) const { return impl_->spaces[paper ? 1 : 0].built; }
std::size_t SpatialIndex::Size() const { return impl_->spaces[0].tree.size() + impl_->spaces[1].tree.size(); }

}  // namespace talvo::cad
