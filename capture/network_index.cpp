/*
 * Answers a command's crossing and fence selections from an R-tree over the plan boxes of its
 * lines. The constructor fills the tree; each look-up collects the lines whose boxes meet the
 * search area, drops erased lines and lines on other layers, and lets an outline test decide on
 * the rest. The boxes are copies taken from the line ends, so Moved has to follow a change of ends
 * before the next look-up.
 */
#include "capture/network_index.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "cad/geometry.h"
#include "cad/procedures/error_markers.h"
#include "cad/record_fields.h"
#include "common/text.h"

namespace talvo::capture {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using PlanPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using PlanBox = bg::model::box<PlanPoint>;
using Entry = std::pair<PlanBox, std::int32_t>;

// A line's plan box is the box of its ends, as the drawing's index holds it.
PlanBox BoxOfEnds(const cad::Point3& s, const cad::Point3& e) {
    return PlanBox(PlanPoint(std::min(s.x, e.x), std::min(s.y, e.y)), PlanPoint(std::max(s.x, e.x), std::max(s.y, e.y)));
}

bool Finite(const cad::Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

struct NetworkIndex::Tree {
    bgi::rtree<Entry, bgi::rstar<16>> tree;
    std::vector<PlanBox> boxes;   // by position
    std::vector<Entry> hits;      // of the last look-up, kept for its room
};

NetworkIndex::NetworkIndex(cad::CadDoc& doc, const std::vector<cad::Line>& lines, std::string_view layer)
    : NetworkIndex(doc, lines, std::vector<std::string>{std::string(layer)}) {}

NetworkIndex::NetworkIndex(cad::CadDoc& doc, const std::vector<cad::Line>& lines,
                           const std::vector<std::string>& layers)
    : doc_(doc), lines_(lines), tree_(std::make_unique<Tree>()) {
    // Starts true and can only be lowered in the loop, so a single unsuitable layer name turns the
    // whole index off.
    usable_ = true;
    for (const std::string& layer : layers) {
        layers_.emplace_back(cad::TrimBlanks(layer));
        usable_ = usable_ && layer.find_first_of("*?,") == std::string::npos &&
                  !common::SameName(layers_.back(), cad::kErrorLayer);
    }
    if (!usable_) return;
    std::vector<Entry> entries;
    entries.reserve(lines.size());
    // Slot 0 stays empty so that a box, its line and the number stored in the tree share one
    // position.
    tree_->boxes.resize(lines.size());
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const cad::Point3 s = lines[k].StartPoint(), e = lines[k].EndPoint();
        // Ends of no number: the selection decides what meets them.
        if (!Finite(s) || !Finite(e)) {
            // The tree is still empty here. With usable_ false, Moved does nothing and Crossing
            // throws instead of returning an empty result.
            usable_ = false;
            return;
        }
        tree_->boxes[k] = BoxOfEnds(s, e);
        entries.emplace_back(tree_->boxes[k], static_cast<std::int32_t>(k));
    }
    tree_->tree = decltype(tree_->tree)(entries.begin(), entries.end());
}

NetworkIndex::~NetworkIndex() = default;

void NetworkIndex::Moved(std::int32_t k) {
    if (!usable_ || k < 1 || k >= static_cast<std::int32_t>(lines_.size())) return;
    PlanBox& box = tree_->boxes[k];
    const PlanBox now = BoxOfEnds(lines_[k].StartPoint(), lines_[k].EndPoint());
    // A line turned end for end keeps its box: (0,0)-(5,2) and (5,2)-(0,0) give the same corners,
    // so the tree needs no work.
    if (bg::equals(box, now)) return;
    // The tree finds an entry by its value, so the old box must go in as it was stored; box may be
    // overwritten only after the removal.
    tree_->tree.remove(Entry(box, k));
    box = now;
    tree_->tree.insert(Entry(box, k));
}

// The layer is read from the line at each look-up, so a change of layer needs no call to Moved.
bool NetworkIndex::OnLayers(const cad::Line& l) const {
    const std::string name = l.Layer();
    const std::string_view layer = cad::TrimBlanks(name);
    return std::any_of(layers_.begin(), layers_.end(), [&](const std::string& s) { return common::SameName(s, layer); });
}

template <class Test>
std::vector<std::int32_t> NetworkIndex::Find(const cad::Box3& area, Test test) {
    const PlanBox q(PlanPoint(area.min.x, area.min.y), PlanPoint(area.max.x, area.max.y));
    tree_->hits.clear();
    tree_->tree.query(bgi::intersects(q), std::back_inserter(tree_->hits));
    std::vector<std::int32_t> out;
    out.reserve(tree_->hits.size());
    for (const Entry& e : tree_->hits) out.push_back(e.second);
    // The tree returns hits in no useful order; sorting restores the order of positions that
    // callers get.
    std::sort(out.begin(), out.end());
    cad::BlockBoxCache blocks(doc_.drawing());
    std::size_t kept = 0;
    for (std::int32_t k : out) {
        const cad::Line& l = lines_[k];
        if (l.Erased() || !OnLayers(l)) continue;
        // Survivors are packed to the front in place; kept never passes the reading position. With
        // 3, 7, 9 and 7 rejected, out becomes 3, 9 after the resize.
        if (test(cad::RecordOutline(*l.record(), blocks))) out[kept++] = k;
    }
    out.resize(kept);
    return out;
}

std::vector<std::int32_t> NetworkIndex::Crossing(const cad::Point3& corner1, const cad::Point3& corner2) {
    if (!usable_ || !Finite(corner1) || !Finite(corner2)) throw std::logic_error("the network index cannot serve this look-up");
    cad::Box3 window;
    window.Add(corner1);
    window.Add(corner2);
    // The window is opened in height, so the corners' z values cannot shut out a line that crosses
    // it in plan.
    window.min.z = -1e300;
    window.max.z = 1e300;
    return Find(window, [&](const cad::Outline& o) { return cad::OutlineCrossesBox(o, window); });
}

std::vector<std::int32_t> NetworkIndex::Fence(const std::vector<cad::Point3>& fence) {
    cad::Box3 area;
    for (const cad::Point3& p : fence) {
        if (!usable_ || !Finite(p)) throw std::logic_error("the network index cannot serve this look-up");
        area.Add(p);
    }
    // The box round all fence points is only a coarse filter: for an L-shaped fence it also covers
    // the empty corner, and the outline test drops lines lying there.
    return Find(area, [&](const cad::Outline& o) { return cad::OutlineCrossesFence(o, fence); });
}

}  // namespace talvo::capture
