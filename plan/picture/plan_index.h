#pragma once
// The R-tree over a run of picture items' boxes: a run of the plan picture,
// or the items of a block picture shared by its references.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "plan/picture/plan_items.h"

namespace talvo::picture {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

class PlanIndex {
public:
    // Single-precision boxes, rounded outwards, halve the tree of a large
    // picture; what they find is then checked against the items' own boxes.
    using Point = bg::model::point<float, 2, bg::cs::cartesian>;
    using Box = bg::model::box<Point>;
    using Value = std::pair<Box, std::uint32_t>;
    using Tree = bgi::rtree<Value, bgi::rstar<16>>;
    // Items first .. first + boxes.size() - 1; the tree holds them counted
    // from its run's start, so that a run is indexed before the runs ahead
    // of it know their sizes, and taken over by a later picture where its
    // run starts elsewhere.
    PlanIndex(const std::vector<PlanBox>& boxes, std::size_t first) : first_(first) {
        std::vector<Value> values;
        values.reserve(boxes.size());
        std::vector<std::uint32_t> far;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const PlanBox& b = boxes[i];
            if (!(std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) && std::isfinite(b.maxY)))
                continue;
            if (Near(b.minX) && Near(b.minY) && Near(b.maxX) && Near(b.maxY))
                values.emplace_back(Outward(b), std::uint32_t(i));
            else
                far.push_back(std::uint32_t(i));
        }
        tree_ = std::make_shared<const Tree>(values.begin(), values.end());   // packed
        if (!far.empty()) far_ = std::make_shared<const std::vector<std::uint32_t>>(std::move(far));
    }
    // The same tree for the run starting at `first`.
    PlanIndex(const PlanIndex& other, std::size_t first) : first_(first), tree_(other.tree_), far_(other.far_) {}
    // Appends the items met, ascending; `boxes` are the items' own, counted
    // as the items are (from the picture's first item, not the run's).
    void Query(const PlanBox& b, std::span<const PlanBox> boxes, std::vector<std::uint32_t>& out) const {
        std::vector<Value> hits;
        tree_->query(bgi::intersects(Outward(b)), std::back_inserter(hits));
        const std::size_t from = out.size();
        auto keep = [&](std::uint32_t k) {
            const std::size_t i = first_ + k;
            if (i >= boxes.size() || Meets(boxes[i], b)) out.push_back(std::uint32_t(i));
        };
        for (const Value& v : hits) keep(v.second);
        if (far_)
            for (std::uint32_t k : *far_) keep(k);
        std::sort(out.begin() + std::ptrdiff_t(from), out.end());
    }
    std::size_t First() const { return first_; }
    void SetFirst(std::size_t first) { first_ = first; }

    // As the tree meets boxes: apart unless one lies wholly beyond the
    // other on an axis.
    static bool Meets(const PlanBox& a, const PlanBox& b) {
        return !(a.maxX < b.minX || a.minX > b.maxX || a.maxY < b.minY || a.minY > b.maxY);
    }

private:
    // Boxes this far out would not round outwards to a finite single.
    static bool Near(double v) { return std::abs(v) <= 1e30; }
    // The nearest singles below and above (a query may reach anywhere).
    static float Down(double v) {
        constexpr double kMost = std::numeric_limits<float>::max();
        if (std::isnan(v)) return float(v);
        if (v <= -kMost) return -INFINITY;
        if (v >= kMost) return float(kMost);
        const float f = float(v);
        return double(f) > v ? std::nextafter(f, -INFINITY) : f;
    }
    static float Up(double v) {
        constexpr double kMost = std::numeric_limits<float>::max();
        if (std::isnan(v)) return float(v);
        if (v >= kMost) return INFINITY;
        if (v <= -kMost) return float(-kMost);
        const float f = float(v);
        return double(f) < v ? std::nextafter(f, INFINITY) : f;
    }
    static Box Outward(const PlanBox& b) {
        return Box(Point(Down(b.minX), Down(b.minY)), Point(Up(b.maxX), Up(b.maxY)));
    }

    std::size_t first_ = 0;
    std::shared_ptr<const Tree> tree_;
    // Items whose boxes reach beyond the singles, looked at one by one.
    std::shared_ptr<const std::vector<std::uint32_t>> far_;
};

}  // namespace talvo::picture
