#pragma once
// The R-tree over a run of picture items' boxes: a run of the plan picture,
// or the items of a block picture shared by its references.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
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
    //
    // A deferred index builds its tree when a query first needs it: one that
    // takes in all of the run's boxes, or none of them, does without. (The
    // whole of a paper space of many sheets is seen at once, and a closer
    // view meets the trees of a few sheets only.) It is then built from the
    // boxes the query is given, which must hold the whole run's: a query
    // given fewer throws std::invalid_argument and builds nothing, rather
    // than keep a tree that misses boxes.
    PlanIndex(std::span<const PlanBox> boxes, std::size_t first, bool deferred = false)
        : first_(first), shared_(std::make_shared<Shared>()) {
        Shared& s = *shared_;
        s.count = boxes.size();
        std::vector<Value> values;
        if (!deferred) values.reserve(boxes.size());
        std::vector<std::uint32_t> far;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const PlanBox& b = boxes[i];
            if (!Finite(b)) continue;
            if (Near(b)) {
                const Box box = Outward(b);
                s.Hold(box);
                if (!deferred) values.emplace_back(box, std::uint32_t(i));
            } else {
                far.push_back(std::uint32_t(i));
            }
        }
        if (!deferred) s.tree = std::make_shared<const Tree>(values.begin(), values.end());   // packed
        if (!far.empty()) s.far = std::make_shared<const std::vector<std::uint32_t>>(std::move(far));
    }
    // The same tree for the run starting at `first`.
    PlanIndex(const PlanIndex& other, std::size_t first) : first_(first), shared_(other.shared_) {}
    // Appends the items met, ascending; `boxes` are the items' own, counted
    // as the items are (from the picture's first item, not the run's).
    void Query(const PlanBox& b, std::span<const PlanBox> boxes, std::vector<std::uint32_t>& out) const {
        const Shared& s = *shared_;
        const std::size_t from = out.size();
        auto keep = [&](std::uint32_t k) {
            const std::size_t i = first_ + k;
            if (i >= boxes.size() || Meets(boxes[i], b)) out.push_back(std::uint32_t(i));
        };
        const Box q = Outward(b);
        if (s.held == 0 || s.Beside(q)) {
            // The tree would find none.
        } else if (s.Within(q) && first_ + s.count <= boxes.size()) {
            // The tree would find every box it holds: the run's finite near ones.
            for (std::size_t k = 0; k < s.count; ++k) {
                const PlanBox& box = boxes[first_ + k];
                if (Indexed(box) && Meets(box, b))
                    out.push_back(std::uint32_t(first_ + k));
            }
        } else {
            std::vector<Value> hits;
            TreeOf(boxes).query(bgi::intersects(q), std::back_inserter(hits));
            for (const Value& v : hits) keep(v.second);
        }
        if (s.far)
            for (std::uint32_t k : *s.far) keep(k);
        // Mostly ascending already: a run seen whole, or a tree's hits with no far boxes.
        if (!std::is_sorted(out.begin() + std::ptrdiff_t(from), out.end()))
            std::sort(out.begin() + std::ptrdiff_t(from), out.end());
    }
    // Whether the tree is built (a deferred one not yet needed is not).
    bool TreeBuilt() const {
        const std::lock_guard<std::mutex> lock(shared_->making);
        return shared_->tree != nullptr;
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
    static bool Near(const PlanBox& b) { return Near(b.minX) && Near(b.minY) && Near(b.maxX) && Near(b.maxY); }
    static bool Finite(const PlanBox& b) {
        return std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) && std::isfinite(b.maxY);
    }
    // Whether the box is one the run's tree holds (the rest are kept apart as far).
    static bool Indexed(const PlanBox& b) { return Finite(b) && Near(b); }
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

    // What the indexes of one run, wherever it starts, share.
    struct Shared {
        std::size_t count = 0;   // the run's items
        // The span of every coordinate of the boxes the tree holds (or is
        // to hold), and how many it holds.
        float lowX = INFINITY, lowY = INFINITY, highX = -INFINITY, highY = -INFINITY;
        std::size_t held = 0;
        mutable std::mutex making;
        std::shared_ptr<const Tree> tree;
        // Items whose boxes reach beyond the singles, looked at one by one.
        std::shared_ptr<const std::vector<std::uint32_t>> far;

        void Hold(const Box& box) {
            for (const Point& p : {box.min_corner(), box.max_corner()}) {
                lowX = std::min(lowX, bg::get<0>(p)), highX = std::max(highX, bg::get<0>(p));
                lowY = std::min(lowY, bg::get<1>(p)), highY = std::max(highY, bg::get<1>(p));
            }
            ++held;
        }
        // The query box apart from every box held, or holding them all, as
        // the tree's test of two boxes meeting has it (a NaN is neither).
        bool Beside(const Box& q) const {
            return highX < bg::get<0>(q.min_corner()) || lowX > bg::get<0>(q.max_corner()) ||
                   highY < bg::get<1>(q.min_corner()) || lowY > bg::get<1>(q.max_corner());
        }
        bool Within(const Box& q) const {
            return bg::get<0>(q.min_corner()) <= lowX && bg::get<1>(q.min_corner()) <= lowY &&
                   bg::get<0>(q.max_corner()) >= highX && bg::get<1>(q.max_corner()) >= highY;
        }
    };
    const Tree& TreeOf(std::span<const PlanBox> boxes) const {
        Shared& s = *shared_;
        const std::lock_guard<std::mutex> lock(s.making);
        if (!s.tree) {
            if (first_ + s.count > boxes.size())
                throw std::invalid_argument("a run's tree is built from boxes short of the run");
            std::vector<Value> values;
            values.reserve(s.held);
            for (std::size_t k = 0; k < s.count; ++k) {
                const PlanBox& b = boxes[first_ + k];
                if (Indexed(b)) values.emplace_back(Outward(b), std::uint32_t(k));
            }
            s.tree = std::make_shared<const Tree>(values.begin(), values.end());   // packed
        }
        return *s.tree;
    }

    std::size_t first_ = 0;
    std::shared_ptr<Shared> shared_;
};

}  // namespace talvo::picture
