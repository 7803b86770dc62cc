#pragma once
// The R-tree over a run of picture items' boxes: a run of the plan picture,
// or the items of a block picture shared by its references.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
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
    using Point = bg::model::point<double, 2, bg::cs::cartesian>;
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
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const PlanBox& b = boxes[i];
            if (std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) && std::isfinite(b.maxY))
                values.emplace_back(Box(Point(b.minX, b.minY), Point(b.maxX, b.maxY)), std::uint32_t(i));
        }
        tree_ = std::make_shared<const Tree>(values.begin(), values.end());   // packed
    }
    // The same tree for the run starting at `first`.
    PlanIndex(const PlanIndex& other, std::size_t first) : first_(first), tree_(other.tree_) {}
    // Appends the items met, ascending.
    void Query(const PlanBox& b, std::vector<std::uint32_t>& out) const {
        std::vector<Value> hits;
        tree_->query(bgi::intersects(Box(Point(b.minX, b.minY), Point(b.maxX, b.maxY))), std::back_inserter(hits));
        const std::size_t from = out.size();
        for (const Value& v : hits) out.push_back(std::uint32_t(first_ + v.second));
        std::sort(out.begin() + std::ptrdiff_t(from), out.end());
    }
    std::size_t First() const { return first_; }
    void SetFirst(std::size_t first) { first_ = first; }

private:
    std::size_t first_ = 0;
    std::shared_ptr<const Tree> tree_;
};

}  // namespace talvo::picture
