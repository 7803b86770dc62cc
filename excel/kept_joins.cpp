/*
 * Groups the line ends of the network into nodes and, once a sheet's points stand in the records,
 * settles node by node whether those points stay. The object must be built before the rows are
 * copied, because held_ is the only copy of the old points that Revert can put back. Keep then
 * runs TakeOrPart on each node and PartMeetingNodes until nothing more parts, and fills the two
 * lists that Log writes. End ids tie the vectors together, so the line count must not change
 * between these calls.
 */
#include "excel/kept_joins.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <boost/pending/disjoint_sets.hpp>

#include "common/counted.h"
#include "common/format.h"
#include "common/text.h"
#include "model/end_point_index.h"

namespace talvo::excel {

namespace {

// Writes the coordinates in ManholeName too, not only distances.
std::string Distance(double v) { return std::string(common::Trim(common::FormatNumber(v, 2))); }

}  // namespace

KeptJoins::KeptJoins(const model::ProjectData& d) : lines_(std::max(d.LineCount, 0)) {
    // Element 0 of OutsideLines is not counted; an empty vector gives -1 here, which the max below
    // turns into no ends.
    const auto outside = static_cast<std::int32_t>(d.OutsideLines.size()) - 1;
    const std::int32_t ends = 2 * lines_ + 2 * std::max(outside, 0);
    held_.resize(static_cast<std::size_t>(ends));
    for (std::int32_t e = 0; e < ends; ++e) {
        const model::SewerLine& s = Outside(e) ? d.OutsideLines[static_cast<std::size_t>(Line(e) - lines_)]
                                               : d.SewerLines[static_cast<std::size_t>(Line(e))];
        held_[static_cast<std::size_t>(e)] = Start(e) ? Point{s.X1, s.Y1} : Point{s.X2, s.Y2};
    }
    // The manholes: ends that meet, as the check joins them, and the ends
    // that meet those.
    model::PointIndex index;
    for (std::int32_t e = 0; e < ends; ++e) index.Add(held_[static_cast<std::size_t>(e)].x, held_[static_cast<std::size_t>(e)].y, e);
    index.Build();
    boost::disjoint_sets_with_storage<> sets(static_cast<std::size_t>(ends));
    for (std::int32_t e = 0; e < ends; ++e) {
        const Point p = held_[static_cast<std::size_t>(e)];
        index.Near(p.x, p.y, [&](std::int32_t f) {
            const Point q = held_[static_cast<std::size_t>(f)];
            // Joining is transitive: ends at x 0, 0.08 and 0.16 on one y become one node through
            // the middle one, although the outer two do not meet.
            if (f != e && model::EndsMeet(p.x, p.y, q.x, q.y)) sets.union_set(e, f);
        });
    }
    node_.assign(static_cast<std::size_t>(ends), -1);
    std::vector<std::int32_t> nodeOfRoot(static_cast<std::size_t>(ends), -1);
    // Roots come in no useful order, so nodes are numbered as their first end turns up. Walking
    // the ends upwards also keeps each node's ends rising, which the binary search in TakeOrPart
    // relies on.
    for (std::int32_t e = 0; e < ends; ++e) {
        std::int32_t& n = nodeOfRoot[sets.find_set(e)];
        if (n < 0) {
            n = static_cast<std::int32_t>(nodes_.size());
            nodes_.emplace_back();
        }
        node_[static_cast<std::size_t>(e)] = n;
        nodes_[static_cast<std::size_t>(n)].ends.push_back(e);
    }
}

KeptJoins::Point KeptJoins::PointOf(const model::ProjectData& d, std::int32_t end) const {
    if (Outside(end)) return held_[static_cast<std::size_t>(end)];
    const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(Line(end))];
    return Start(end) ? Point{s.X1, s.Y1} : Point{s.X2, s.Y2};
}

void KeptJoins::Place(model::ProjectData& d, std::int32_t end, Point p) const {
    // Ignoring an outside end lets Revert run over a node that mixes both kinds of line.
    if (Outside(end)) return;
    model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(Line(end))];
    (Start(end) ? s.X1 : s.X2) = static_cast<float>(p.x);
    (Start(end) ? s.Y1 : s.Y2) = static_cast<float>(p.y);
}

void KeptJoins::Revert(model::ProjectData& d, Node& node) const {
    for (const std::int32_t e : node.ends) Place(d, e, held_[static_cast<std::size_t>(e)]);
}

// Expects the sheet's points already in the records. Given ends at x 10.00 and 10.06 on one y are
// Taken, and an end without a point moves to one of them; at 10.00 and 10.25 the node is Apart
// with gap 0.25 and every end goes back.
void KeptJoins::TakeOrPart(model::ProjectData& d, Node& node, const std::vector<std::uint8_t>& given) {
    // The points that stand: those the sheet gave and those of other
    // packages' lines.
    std::vector<std::int32_t> anchors;
    for (const std::int32_t e : node.ends) {
        if (Outside(e) || Given(given, e)) anchors.push_back(e);
    }
    // Without an anchor the node stays Untouched: the sheet moved none of its ends.
    if (anchors.empty()) return;
    Point lo = PointOf(d, anchors.front()), hi = lo;
    for (const std::int32_t a : anchors) {
        const Point p = PointOf(d, a);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    // Points that lie within 0.1 of each other in x and in y all meet.
    if (hi.x - lo.x < 0.1 && hi.y - lo.y < 0.1) {
        node.state = State::Taken;
        // An outside end cannot be moved, so the followers go exactly to it when there is one. The
        // anchors themselves are not pulled together; each keeps its own point.
        const auto outside = std::find_if(anchors.begin(), anchors.end(), [&](std::int32_t e) { return Outside(e); });
        const Point to = PointOf(d, outside != anchors.end() ? *outside : anchors.front());
        for (const std::int32_t e : node.ends)
            if (!std::binary_search(anchors.begin(), anchors.end(), e)) Place(d, e, to);
        return;
    }
    node.state = State::Apart;
    // The gap must be measured before Revert, which overwrites the points it is taken from.
    for (std::size_t a = 0; a < anchors.size(); ++a)
        for (std::size_t b = a + 1; b < anchors.size(); ++b) {
            const Point p = PointOf(d, anchors[a]), q = PointOf(d, anchors[b]);
            node.gap = std::max(node.gap, std::hypot(p.x - q.x, p.y - q.y));
        }
    Revert(d, node);
}

// The index holds the points as they were when the pass began, while PointOf reads the current
// ones. A node put back during the pass may meet another at its old place, which is why Keep calls
// this again after any parting.
bool KeptJoins::PartMeetingNodes(model::ProjectData& d) {
    const auto ends = static_cast<std::int32_t>(held_.size());
    model::PointIndex index;
    for (std::int32_t e = 0; e < ends; ++e) {
        const Point p = PointOf(d, e);
        index.Add(p.x, p.y, e);
    }
    index.Build();
    bool parted = false;
    for (std::int32_t e = 0; e < ends; ++e) {
        const Point p = PointOf(d, e);
        index.Near(p.x, p.y, [&](std::int32_t f) {
            const std::int32_t a = node_[static_cast<std::size_t>(e)], b = node_[static_cast<std::size_t>(f)];
            const Point q = PointOf(d, f);
            if (a == b || !model::EndsMeet(p.x, p.y, q.x, q.y)) return;
            // Ends of two manholes meet only where one took the sheet's
            // points: those that held them still lie apart.
            for (const auto& [n, other] : {std::pair{a, b}, std::pair{b, a}}) {
                // Both nodes are looked at in turn: if both are Taken both go back, and if one is
                // Untouched or Apart only the other does. Leaving Taken also fixes other at the
                // first node met.
                Node& node = nodes_[static_cast<std::size_t>(n)];
                if (node.state != State::Taken) continue;
                node.state = State::Meets;
                node.other = other;
                Revert(d, node);
                parted = true;
            }
        });
    }
    return parted;
}

void KeptJoins::Keep(model::ProjectData& d, const std::vector<std::uint8_t>& given) {
    for (Node& node : nodes_) TakeOrPart(d, node, given);
    // Each pass that parts a node puts one more back where it was; nodes
    // where they were meet no other.
    for (std::size_t pass = 0; pass <= nodes_.size() && PartMeetingNodes(d); ++pass) {
    }

    for (const Node& node : nodes_) {
        const std::string at = "  manhole " + ManholeName(d, node) + " (lines " + LinesOf(d, node) + "): ";
        if (node.state == State::Apart)
            parted_.Add(at + "the sheet's points lie up to " + Distance(node.gap) + " apart");
        if (node.state == State::Meets)
            parted_.Add(at + "the sheet's points would meet those of manhole " +
                        ManholeName(d, nodes_[static_cast<std::size_t>(node.other)]));
        if (node.state != State::Taken) continue;
        for (const std::int32_t e : node.ends) {
            const Point p = PointOf(d, e), was = held_[static_cast<std::size_t>(e)];
            // Only ends that moved without a point of their own are listed; a given end stands
            // where the sheet put it.
            if (Outside(e) || Given(given, e) || (p.x == was.x && p.y == was.y)) continue;
            const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(Line(e))];
            followed_.Add("  line " + LineName(s) + ", " + (Start(e) ? "upstream" : "downstream") + " end: moved " +
                          Distance(std::hypot(p.x - was.x, p.y - was.y)) + " to manhole " + ManholeName(d, node) +
                          " as surveyed");
        }
    }
}

std::string KeptJoins::ManholeName(const model::ProjectData& d, const Node& node) const {
    for (const std::int32_t e : node.ends) {
        if (Outside(e)) continue;
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(Line(e))];
        const std::string_view name = common::Trim((Start(e) ? s.St1 : s.St2).Content());
        if (!name.empty()) return std::string(name);
    }
    // Reached when no loaded end here carries a name, as in a node of outside ends only. The point
    // is the one held before the sheet, and front() is there because a node is made together with
    // its first end.
    const Point p = held_[static_cast<std::size_t>(node.ends.front())];
    return "at (" + Distance(p.x) + ", " + Distance(p.y) + ")";
}

std::string KeptJoins::LinesOf(const model::ProjectData& d, const Node& node) const {
    std::string names;
    for (const std::int32_t e : node.ends) {
        const model::SewerLine& s = Outside(e) ? d.OutsideLines[static_cast<std::size_t>(Line(e) - lines_)]
                                               : d.SewerLines[static_cast<std::size_t>(Line(e))];
        names += (names.empty() ? "" : ", ") + LineName(s) + (Outside(e) ? " of another package" : "");
    }
    return names;
}

// Has something to report only after Keep, which fills both lists.
void KeptJoins::Log(cad::Reporter& reporter) const {
    parted_.Log(reporter,
                "Syncronize: at " + common::Counted(parted_.Count(), "manhole", "manholes") +
                    " the sheet's end points would part lines the drawing joins or join lines it keeps apart; the "
                    "lines there keep their end points, joined as drawn:");
    followed_.Log(reporter,
                  "Syncronize: " + common::Counted(followed_.Count(), "line end", "line ends") +
                      " the sheet gave no point " + (followed_.Count() == 1 ? "follows its" : "follow their") +
                      " manhole as surveyed, so the lines stay joined:");
}

}  // namespace talvo::excel
