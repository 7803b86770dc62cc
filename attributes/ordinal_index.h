#pragma once
// Plan boxes known by their position in a list, for the commands that look
// up texts around many points: built once per run (the commands add none of
// the texts they search while they search), queried in selection order.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "cad/cad_types.h"

namespace talvo::attributes {

class OrdinalIndex {
public:
    // Box k of the list is known as k; a point is a box of its own.
    explicit OrdinalIndex(const std::vector<cad::Box3>& boxes) {
        std::vector<Entry> entries;
        entries.reserve(boxes.size());
        for (std::uint32_t k = 0; k < boxes.size(); ++k)
            entries.emplace_back(Box(Point(boxes[k].min.x, boxes[k].min.y), Point(boxes[k].max.x, boxes[k].max.y)), k);
        tree_ = Tree(entries.begin(), entries.end());
    }

    // Positions of the boxes that meet the window, ascending.
    void Window(double x0, double y0, double x1, double y1, std::vector<std::uint32_t>& out) const {
        hits_.clear();
        tree_.query(boost::geometry::index::intersects(Box(Point(x0, y0), Point(x1, y1))), std::back_inserter(hits_));
        out.clear();
        for (const Entry& h : hits_) out.push_back(h.second);
        std::sort(out.begin(), out.end());
    }

private:
    using Point = boost::geometry::model::point<double, 2, boost::geometry::cs::cartesian>;
    using Box = boost::geometry::model::box<Point>;
    using Entry = std::pair<Box, std::uint32_t>;
    using Tree = boost::geometry::index::rtree<Entry, boost::geometry::index::rstar<16>>;

    Tree tree_;
    mutable std::vector<Entry> hits_;
};

}  // namespace talvo::attributes
