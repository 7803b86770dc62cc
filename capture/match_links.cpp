/*
 * Finds each line's neighbours by comparing end points, using one R-tree of the starts and one of
 * the ends. A line's end is looked up among the starts for its downstream line, and its start
 * among the ends for its upstream lines. Positions in the input serve as addresses from 1, which
 * leaves 0 to mean no neighbour.
 */
#include "capture/match_links.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

namespace talvo::capture {

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using PlanPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using PlanBox = bg::model::box<PlanPoint>;
using Entry = std::pair<PlanPoint, std::int32_t>;
using PointTree = bgi::rtree<Entry, bgi::rstar<16>>;

// The bounds are strict, and a difference that is not a number fails both comparisons.
bool Near(double a, double b) {
    double d = a - b;
    return d < kPointTolerance && d > -kPointTolerance;
}

// Positions of the points within the tolerance square of (x, y), ascending.
void Around(const PointTree& tree, double x, double y, std::vector<std::int32_t>& out) {
    out.clear();
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    PlanBox box(PlanPoint(x - kPointTolerance, y - kPointTolerance),
                PlanPoint(x + kPointTolerance, y + kPointTolerance));
    for (auto it = tree.qbegin(bgi::intersects(box)); it != tree.qend(); ++it) {
        // The box also takes in points on its border, which the strict test turns away.
        if (Near(bg::get<0>(it->first), x) && Near(bg::get<1>(it->first), y))
            out.push_back(it->second);
    }
    // The tree yields its hits in no useful order, while the caller takes the last as the highest
    // position and fills the upstream slots from the first.
    std::sort(out.begin(), out.end());
}

PointTree BuildTree(const std::vector<MatchLine>& lines, bool starts) {
    std::vector<Entry> entries;
    entries.reserve(lines.size());
    for (std::size_t p = 1; p < lines.size(); ++p) {
        const MatchLine& l = lines[p];
        double x = starts ? l.x1 : l.x2, y = starts ? l.y1 : l.y2;
        // A point that is not a number meets nothing in the pair test either.
        if (std::isfinite(x) && std::isfinite(y))
            entries.emplace_back(PlanPoint(x, y), static_cast<std::int32_t>(p));
    }
    return PointTree(entries.begin(), entries.end());
}

}  // namespace

MatchLinks ComputeMatchLinks(const std::vector<MatchLine>& lines) {
    MatchLinks out;
    const std::int32_t n = lines.empty() ? 0 : static_cast<std::int32_t>(lines.size() - 1);
    out.rows.assign(n + 1, MatchRow{});
    if (n == 0) return out;
    const PointTree startTree = BuildTree(lines, true);
    const PointTree endTree = BuildTree(lines, false);
    std::vector<std::int32_t> near;
    for (std::int32_t i = 1; i <= n; ++i) {
        MatchRow& row = out.rows[i];
        row[1] = i;
        const MatchLine& li = lines[i];
        Around(startTree, li.x2, li.y2, near);
        if (!near.empty()) row[2] = near.back();
        Around(endTree, li.x1, li.y1, near);
        for (std::int32_t j : near) {
            if (row[3] == 0 && lines[j].key == li.key) {
                row[3] = j;
            } else if (row[4] == 0) {
                row[4] = j;
            } else if (row[5] == 0) {
                row[5] = j;
            } else if (row[6] == 0) {
                row[6] = j;
            } else {
                out.overflows.push_back({i, j});
                row[6] = j;
            }
        }
    }
    return out;
}

}  // namespace talvo::capture
