// Where items lie: an item's box and its distance from a point, the
// extents of a picture, and its index over the items' boxes.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "plan/picture/block_picture.h"
#include "plan/picture/plan_index.h"
#include "plan/picture/plan_items.h"

namespace talvo::picture {

namespace {

// Works out where items lie: a box around an item, its distance from a point, and extents that
// grow point by point. IndexPicture stores one box per item, in item order, and builds the index
// over them; Query then asks that index for the items near a box. Boxes and index must therefore
// describe the same items in the same order. An instance is measured through what it places, not
// through points of its own.
constexpr double kPi = 3.14159265358979323846;

double SegmentDistance(PlanPoint a, PlanPoint b, double x, double y) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // Projects the point onto the segment; a zero-length segment takes t = 0, which avoids
    // dividing by zero and measures to a.
    double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(a.x + t * dx - x, a.y + t * dy - y);
}

std::size_t Utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

void PlanBounds::Add(double x, double y) {
    // An infinite or NaN first point would otherwise stay in the extents for good.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (empty) {
        minX = maxX = x;
        minY = maxY = y;
        empty = false;
        return;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
}

std::vector<std::uint32_t> PlanPicture::Query(const PlanBox& box) const {
    if (!index.empty()) {
        std::vector<std::uint32_t> out;
        for (const auto& run : index) run->Query(box, boxes, out);   // runs in drawing order
        return out;
    }
    // Without an index the box is ignored and every item is returned, so callers must treat
    // results as candidates.
    std::vector<std::uint32_t> all(items.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = std::uint32_t(i);
    return all;
}

void IndexPicture(PlanPicture& picture) {
    // Only counts are compared, so a repeated call with no items added or removed returns at once.
    if (picture.indexed == picture.items.size() && picture.boxes.size() == picture.items.size()) return;
    picture.boxes.clear();
    picture.boxes.reserve(picture.items.size());
    for (const PlanItem& item : picture.items) picture.boxes.push_back(ItemBox(item));
    picture.index = {std::make_shared<const PlanIndex>(picture.boxes, 0)};
    picture.indexed = picture.items.size();
}

PlanBox ItemBox(const PlanItem& item) {
    // Starts inside out, so the first add sets all four sides; an item with nothing to measure
    // returns it like this and meets no finite box.
    PlanBox b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    auto add = [&](double x, double y) {
        b.minX = std::min(b.minX, x);
        b.minY = std::min(b.minY, y);
        b.maxX = std::max(b.maxX, x);
        b.maxY = std::max(b.maxY, y);
    };
    // Must precede the points test, since an instance may hold no points.
    if (item.kind == PlanItem::Kind::Instance) return item.Instance() ? InstanceBox(*item.Instance()) : b;
    if (item.points.empty()) return b;
    if (item.kind == PlanItem::Kind::Text) {
        // Generous: a character as wide as the text is high, descenders below.
        std::size_t lines = 1, longest = 0, current = 0;
        std::size_t start = 0;
        const std::string_view text = item.Text();
        // Using <= lets an empty text or a trailing newline still count as a line; "A\nBCD" gives
        // 2 lines, longest 3.
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            current = Utf8Length(text.substr(start, end - start));
            longest = std::max(longest, current);
            if (end < text.size()) ++lines;
            start = end + 1;
        }
        const double h = item.Height();
        const double w = item.FitWidth() > 0 ? item.FitWidth() : h * item.WidthFactor() * double(longest);
        // Height 2, pitch 3 and two lines give 2 + 1 * 3 = 5.
        const double total = h + double(lines - 1) * item.Pitch();
        // Height of the text's top above its anchor: 0 hangs it below, total stands it on the
        // anchor, and h puts the first line's foot there.
        const double top = item.VAlign() == 3 ? 0 : item.VAlign() == 2 ? total / 2 : item.VAlign() == 1 ? total : h;
        // HAlign 0, 1 and 2 start the text at 0, -w/2 and -w from the anchor.
        const double x0 = -w * item.HAlign() / 2.0;
        const double a = item.Rotation() * kPi / 180, c = std::cos(a), s = std::sin(a);
        const PlanPoint p = item.points[0];
        for (auto [u, v] : {std::pair{x0 - h, top - total - 0.4 * h}, {x0 + w + h, top - total - 0.4 * h},
                            {x0 + w + h, top + 0.2 * h}, {x0 - h, top + 0.2 * h}})
            add(p.x + u * c - v * s, p.y + u * s + v * c);
        return b;
    }
    const double r = item.Radius();
    for (const PlanPoint& p : item.points) {
        add(p.x - r, p.y - r);
        add(p.x + r, p.y + r);
    }
    return b;
}

double DistanceToItem(const PlanItem& item, double x, double y) {
    if (item.kind == PlanItem::Kind::Instance) {
        double best = INFINITY;
        // Recurses on each laid-out item; if none is placed, the distance stays infinite.
        ForEachPlacedItem(item, nullptr, [&](const PlanItem& placed) { best = std::min(best, DistanceToItem(placed, x, y)); });
        return best;
    }
    if (item.points.empty()) return INFINITY;
    switch (item.kind) {
    case PlanItem::Kind::Polyline:
    case PlanItem::Kind::Point: {
        // Starting from the first point gives a single-point item a distance too.
        double best = std::hypot(item.points[0].x - x, item.points[0].y - y);
        for (std::size_t i = 1; i < item.points.size(); ++i)
            best = std::min(best, SegmentDistance(item.points[i - 1], item.points[i], x, y));
        if (item.closed && item.points.size() > 2)
            best = std::min(best, SegmentDistance(item.points.back(), item.points.front(), x, y));
        return best;
    }
    case PlanItem::Kind::Segments: {
        double best = INFINITY;
        // Points pair up as separate strokes; an odd last point is left out.
        for (std::size_t i = 0; i + 1 < item.points.size(); i += 2)
            best = std::min(best, SegmentDistance(item.points[i], item.points[i + 1], x, y));
        return best;
    }
    case PlanItem::Kind::Fill: {
        double best = INFINITY;
        int crossings = 0;
        std::uint32_t begin = 0;
        for (std::uint32_t end : item.RingEnds()) {
            // Ends are exclusive: 4 and 8 mean points 0-3 and 4-7. A ring reaching past the points
            // is skipped.
            for (std::uint32_t i = begin; i < end && end <= item.points.size(); ++i) {
                const PlanPoint& a = item.points[i];
                const PlanPoint& b = item.points[i + 1 < end ? i + 1 : begin];
                best = std::min(best, SegmentDistance(a, b, x, y));
                // Counts edges crossed to the right of the point. The one-sided y test counts a
                // shared corner once and rules out level edges, so the division is never by zero.
                if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) ++crossings;
            }
            begin = end;
        }
        // Odd means inside, at distance 0; within a hole the count is even and the nearest edge
        // decides.
        return crossings % 2 ? 0 : best;
    }
    case PlanItem::Kind::Circle:
    case PlanItem::Kind::Arc:
        // Measured to the full circle for arcs too; the centre of a radius 5 circle is 5 away.
        return std::abs(std::hypot(item.points[0].x - x, item.points[0].y - y) - item.Radius());
    case PlanItem::Kind::Text:
        return std::max(0.0, std::hypot(item.points[0].x - x, item.points[0].y - y) - item.Height());
    case PlanItem::Kind::Instance:
        break;
    }
    return INFINITY;
}

}  // namespace talvo::picture
