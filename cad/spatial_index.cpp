#include "cad/spatial_index.h"

#include <algorithm>
#include <iterator>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "cad/geometry.h"

namespace talvo::cad {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

struct SpatialIndex::Impl {
    using BgPoint = bg::model::d2::point_xy<double>;
    using BgBox = bg::model::box<BgPoint>;
    using Value = std::pair<BgBox, std::uint32_t>;

    bgi::rtree<Value, bgi::rstar<16>> tree;
    std::vector<std::optional<BgBox>> boxes;    // by ordinal
    bool built = false;

    static std::optional<BgBox> BoxOf(const Record& r, BlockBoxCache& blocks) {
        if (r.erased) return std::nullopt;
        auto b = RecordBox(r, blocks);
        if (!b) return std::nullopt;
        return BgBox(BgPoint(b->min.x, b->min.y), BgPoint(b->max.x, b->max.y));
    }
};

SpatialIndex::SpatialIndex() : impl_(std::make_unique<Impl>()) {}
SpatialIndex::~SpatialIndex() = default;
SpatialIndex::SpatialIndex(SpatialIndex&&) noexcept = default;
SpatialIndex& SpatialIndex::operator=(SpatialIndex&&) noexcept = default;

void SpatialIndex::Sync(const Drawing& drawing) {
    Impl& m = *impl_;
    const std::size_t n = drawing.entities.size();
    if (m.built && m.boxes.size() == n) return;
    BlockBoxCache blocks(drawing);
    if (!m.built || n < m.boxes.size()) {
        m.boxes.assign(n, std::nullopt);
        std::vector<Impl::Value> values;
        values.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            m.boxes[i] = Impl::BoxOf(*drawing.entities[i], blocks);
            if (m.boxes[i]) values.emplace_back(*m.boxes[i], std::uint32_t(i));
        }
        // The packing constructor builds a better tree than one-by-one inserts.
        m.tree = bgi::rtree<Impl::Value, bgi::rstar<16>>(values.begin(), values.end());
        m.built = true;
        return;
    }
    for (std::size_t i = m.boxes.size(); i < n; ++i) {
        m.boxes.push_back(Impl::BoxOf(*drawing.entities[i], blocks));
        if (m.boxes.back()) m.tree.insert(Impl::Value(*m.boxes.back(), std::uint32_t(i)));
    }
}

void SpatialIndex::Invalidate() {
    impl_->tree.clear();
    impl_->boxes.clear();
    impl_->built = false;
}

void SpatialIndex::Update(const Drawing& drawing, std::size_t ordinal) {
    Impl& m = *impl_;
    if (!m.built || ordinal >= m.boxes.size() || ordinal >= drawing.entities.size()) return;
    if (m.boxes[ordinal]) m.tree.remove(Impl::Value(*m.boxes[ordinal], std::uint32_t(ordinal)));
    BlockBoxCache blocks(drawing);
    m.boxes[ordinal] = Impl::BoxOf(*drawing.entities[ordinal], blocks);
    if (m.boxes[ordinal]) m.tree.insert(Impl::Value(*m.boxes[ordinal], std::uint32_t(ordinal)));
}

std::vector<std::uint32_t> SpatialIndex::Query(const Box3& box) const {
    std::vector<std::uint32_t> out;
    if (box.Empty()) return out;
    const Impl::BgBox q(Impl::BgPoint(box.min.x, box.min.y), Impl::BgPoint(box.max.x, box.max.y));
    std::vector<Impl::Value> hits;
    impl_->tree.query(bgi::intersects(q), std::back_inserter(hits));
    out.reserve(hits.size());
    for (const auto& h : hits) out.push_back(h.second);
    std::sort(out.begin(), out.end());
    return out;
}

bool SpatialIndex::Built() const { return impl_->built; }
std::size_t SpatialIndex::Size() const { return impl_->tree.size(); }

}  // namespace talvo::cad
