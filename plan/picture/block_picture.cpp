/*
 * Draws many references of a block from one set of items held in the block's own coordinates.
 * Finish derives the boxes, core, reach and index once the items are in, and the box tests rely on
 * them matching the items. ForEachPlacedItem walks an instance, lets the index pick the items near
 * the wanted box, places each through PlaceItem from its PlacedSource and descends into nested
 * instances with the combined placement. FlattenInstances runs the same walk without a box to
 * write a picture out as plain items.
 */
#include "plan/picture/block_picture.h"
#include "plan/picture/plan_index.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace talvo::picture {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Negates x. Put before a placement with Then, it makes an entity's point (3, 1) reach that
// placement as (-3, 1).
const PlanAffine kMirrorX{-1, 0, 0, 1, 0, 0};
// Boxes mapped between a block and the picture are widened by this much of
// their size, for the rounding of the two ways of placing.
constexpr double kSlack = 1e-9;

// Bounds how much a placement stretches any length.
double Stretch(const PlanAffine& xf) { return std::sqrt(xf.a * xf.a + xf.b * xf.b + xf.c * xf.c + xf.d * xf.d); }

// The argument order matters: std::min and std::max return their first argument when the second is
// NaN, so a NaN coordinate leaves the box as it was.
void AddPoint(PlanBox& b, double x, double y) {
    b.minX = std::min(b.minX, x);
    b.minY = std::min(b.minY, y);
    b.maxX = std::max(b.maxX, x);
    b.maxY = std::max(b.maxY, y);
}

// Written as a negation so that a box with a NaN bound counts as empty too.
bool Empty(const PlanBox& b) { return !(b.minX <= b.maxX && b.minY <= b.maxY); }

// Boxes that only touch do meet, and an empty box (INFINITY to -INFINITY) meets none.
bool Meets(const PlanBox& a, const PlanBox& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

PlanBox Widened(PlanBox b, double by) {
    // The slack grows with the coordinates as well as the size, as rounding does: a flat box from
    // x 1000 to 1010 at y 0 gets 1e-9 * (1010 + 10 + 0), about 1e-6.
    const double slack = kSlack * (std::max({std::abs(b.minX), std::abs(b.maxX), std::abs(b.minY), std::abs(b.maxY)}) +
                                   (b.maxX - b.minX) + (b.maxY - b.minY));
    by += slack;
    return {b.minX - by, b.minY - by, b.maxX + by, b.maxY + by};
}

// Takes the bounds of all four corners, since a rotation can make any of them the extreme one: a
// unit square turned by 45 degrees needs a box about 1.41 wide.
PlanBox Mapped(const PlanBox& b, const PlanAffine& xf) {
    PlanBox out{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (auto [x, y] : {std::pair{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}}) {
        const PlanPoint p = xf(x, y);
        AddPoint(out, p.x, p.y);
    }
    return out;
}

// The block box that holds every block point the placement takes into the
// box; none when the placement flattens the block.
bool Unplaced(const PlanBox& b, const PlanAffine& xf, PlanBox& out) {
    // A zero, NaN or overflowing determinant has no usable inverse; the false sends Walk::Block
    // through all items instead of the index.
    const double det = xf.a * xf.d - xf.b * xf.c;
    if (!(std::abs(det) > 0) || !std::isfinite(det)) return false;
    const PlanAffine inverse{xf.d / det,
                             -xf.b / det,
                             -xf.c / det,
                             xf.a / det,
                             (xf.b * xf.ty - xf.d * xf.tx) / det,
                             (xf.c * xf.tx - xf.a * xf.ty) / det};
    out = Widened(Mapped(b, inverse), 0);
    return std::isfinite(out.minX) && std::isfinite(out.minY) && std::isfinite(out.maxX) && std::isfinite(out.maxY);
}

// The core of an instance: its items' boxes placed, texts by their anchors.
PlanBox PlacedCore(const PlanInstance& instance) {
    // An empty core has infinite corners, which a rotation could map to infinite or NaN bounds, so
    // it is passed on as empty without being mapped.
    if (!instance.block || Empty(instance.block->core)) return {INFINITY, INFINITY, -INFINITY, -INFINITY};
    return Mapped(instance.block->core, instance.xf);
}

struct Walk {
    // Null when everything is wanted; then neither the index nor the box test is used.
    const PlanBox* within;
    const std::function<void(const PlanItem&)>& visit;
    // Handle of the outermost instance. Items from nested blocks get it too, so whatever is
    // visited leads back to the item in the picture.
    std::uint64_t handle;

    void Block(const PlanBlockPicture& block, const PlanAffine& xf) {
        // Local to each level, because the loop below recurses while it is still reading its own
        // hits.
        std::vector<std::uint32_t> hits;
        PlanBox query;
        // The boxes hold texts as bare anchors, so the wanted box is first widened by how far
        // texts can reach at this placement; otherwise a text anchored outside but extending
        // inside would be missed. Without a box, an index or an inverse, all items are tried.
        const bool indexed = within && block.index && Unplaced(Widened(*within, block.reach * Stretch(xf)), xf, query);
        if (indexed)
            block.index->Query(query, block.boxes, hits);
        else {
            hits.resize(block.items.size());
            for (std::size_t i = 0; i < hits.size(); ++i) hits[i] = std::uint32_t(i);
        }
        for (std::uint32_t i : hits) {
            const PlanItem& item = block.items[i];
            if (item.kind == PlanItem::Kind::Instance) {
                // PlacedIn combines the nested placement with this one, and the nested block then
                // runs its own query with the same `within`.
                if (item.Instance() && item.Instance()->block)
                    Block(*item.Instance()->block, item.Instance()->PlacedIn(xf));
                continue;
            }
            PlanItem placed = PlaceItem(item, block.sources[i], xf);
            placed.handle = handle;
            // The query was widened and went through bounds of a mapped box, so it can return too
            // much; the box of the placed item decides.
            if (within && !Meets(ItemBox(placed), *within)) continue;
            visit(placed);
        }
    }
};

}  // namespace

// A direct instance takes the outer placement unchanged. Otherwise its own placement comes first,
// then the mirror if it is seen from below, then the outer one; another order would mirror about
// the wrong axis.
PlanAffine PlanInstance::PlacedIn(const PlanAffine& outer) const {
    if (direct) return outer;
    return own.Then(mirrored ? kMirrorX.Then(outer) : outer);
}

void PlanBlockPicture::Finish() {
    boxes.clear();
    boxes.reserve(items.size());
    core = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    reach = 0;
    for (const PlanItem& item : items) {
        PlanBox b;
        if (item.kind == PlanItem::Kind::Text && !item.points.empty()) {
            // A text adds only its anchor to the box and its farthest finite corner to reach:
            // anchored at (10, 5) with a box up to (14, 8), it gives hypot(4, 3) = 5.
            const PlanPoint at = item.points[0];
            const PlanBox full = ItemBox(item);
            for (auto [x, y] : {std::pair{full.minX, full.minY},
                                {full.maxX, full.maxY},
                                {full.minX, full.maxY},
                                {full.maxX, full.minY}})
                if (std::isfinite(x) && std::isfinite(y)) reach = std::max(reach, std::hypot(x - at.x, y - at.y));
            b = {at.x, at.y, at.x, at.y};
        } else if (item.kind == PlanItem::Kind::Instance && item.Instance()) {
            // A nested block's reach is scaled by Stretch, which may overstate but not understate:
            // reach 5 placed at twice the size gives 5 * sqrt(8), about 14.1, where 10 would do.
            b = PlacedCore(*item.Instance());
            if (item.Instance()->block)
                reach = std::max(reach, item.Instance()->block->reach * Stretch(item.Instance()->xf));
        } else {
            b = ItemBox(item);
        }
        // Pushed even when not finite, because the index and Walk::Block use a box's position as
        // the item's number; only the core leaves such boxes out.
        boxes.push_back(b);
        if (std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) && std::isfinite(b.maxY)) {
            AddPoint(core, b.minX, b.minY);
            AddPoint(core, b.maxX, b.maxY);
        }
    }
    index = std::make_shared<const PlanIndex>(boxes, 0);
}

PlanItem PlaceCircleOrArc(PlanItem item, const PlacedSource& s, const PlanAffine& xf) {
    const double cx = s.x, cy = s.y, rr = s.size, a0 = s.a0, a1 = s.a1;
    if (!xf.Uniform()) {  // stretched by its block: an ellipse, drawn as points
        // Brings the sweep into the range above 0 up to 360: an arc from 350 to 10 gives -340 and
        // then 20, and a circle from 0 to 360 gives 0 and then 360.
        double sweep = std::fmod(a1 - a0, 360.0);
        if (sweep <= 0) sweep += 360;
        PlanPoints pts;
        const int steps = 96;
        for (int i = 0; i <= steps; ++i) {
            const double t = (a0 + sweep * i / steps) * kPi / 180;
            pts.push_back(xf(cx + rr * std::cos(t), cy + rr * std::sin(t)));
        }
        item.kind = PlanItem::Kind::Polyline;
        item.points = std::move(pts);
        // The points of a full circle already end where they began, and an arc must stay open.
        item.closed = false;
        item.SetRadius(0);
        item.SetStartAngle(0);
        item.SetEndAngle(0);
        return item;
    }
    item.kind = s.arc ? PlanItem::Kind::Arc : PlanItem::Kind::Circle;
    // Set before the angles, since angleOf measures from this placed centre.
    item.points = {xf(cx, cy)};
    item.SetRadius(rr * xf.Scale());
    item.SetStartAngle(0);
    item.SetEndAngle(0);
    if (s.arc) {
        // Through the end points, so that rotated and mirrored blocks come out right.
        auto angleOf = [&](double deg) {
            const PlanPoint p = xf(cx + rr * std::cos(deg * kPi / 180), cy + rr * std::sin(deg * kPi / 180));
            return std::atan2(p.y - item.points[0].y, p.x - item.points[0].x) * 180 / kPi;
        };
        double start = angleOf(a0), end = angleOf(a1);
        // A mirror reverses the direction round the centre. Mirrored in x, an arc from 0 to 90 has
        // its ends at 180 and 90, and swapping them gives 90 to 180.
        if (xf.Mirrored()) std::swap(start, end);
        item.SetStartAngle(start);
        item.SetEndAngle(end);
    }
    return item;
}

void PlaceText(PlanItem& item, const PlacedSource& s, const PlanAffine& xf, std::optional<double> widthFactor) {
    item.points = {xf(s.x, s.y)};
    PlanItemExtra::Look look = item.TextLook();
    if (widthFactor) look.widthFactor = *widthFactor;
    look.height = s.size * xf.Scale();
    look.rotation = s.a0 + xf.Angle();
    look.fitWidth = 0;
    if (s.fitted) {  // aligned and fit: stretched between the two points
        const PlanPoint end = xf(s.ex, s.ey);
        const double len = std::hypot(end.x - item.points[0].x, end.y - item.points[0].y);
        // When both points fall together there is no direction to take, so the text keeps its
        // plain rotation and no fit width.
        if (len > 0) {
            look.fitWidth = len;
            look.rotation = std::atan2(end.y - item.points[0].y, end.x - item.points[0].x) * 180 / kPi;
        }
    }
    item.SetLook(look);
}

void PlaceNote(PlanItem& item, const PlacedSource& s, const PlanAffine& xf) {
    item.points = {xf(s.x, s.y)};
    PlanItemExtra::Look look = item.TextLook();
    look.height = s.size * xf.Scale();
    look.pitch = s.a1 * xf.Scale();
    // A note's rotation is stored in radians, unlike a text's, and the look holds degrees.
    look.rotation = s.a0 * 180 / kPi + xf.Angle();
    item.SetLook(look);
}

PlanItem PlaceItem(const PlanItem& item, const PlacedSource& source, const PlanAffine& placement) {
    // An entity seen from below was turned over before its block placed it;
    // points were stored turned, and placing them is the same sum.
    const PlanAffine xf = source.mirrored ? kMirrorX.Then(placement) : placement;
    switch (source.kind) {
    case PlacedSource::Kind::CircleOrArc:
        return PlaceCircleOrArc(item, source, xf);
    case PlacedSource::Kind::Text: {
        PlanItem placed = item;
        PlaceText(placed, source, xf);
        return placed;
    }
    case PlacedSource::Kind::Note: {
        PlanItem placed = item;
        PlaceNote(placed, source, xf);
        return placed;
    }
    case PlacedSource::Kind::Points:
        break;
    }
    PlanItem placed = item;
    // Placed by `placement`, not `xf`, which would turn already turned points over a second time.
    for (PlanPoint& p : placed.points) p = placement(p.x, p.y);
    return placed;
}

PlanBox InstanceBox(const PlanInstance& instance) {
    if (instance.viewport) return instance.viewport->box;
    const PlanBox core = PlacedCore(instance);
    // Widening an empty box would add infinities of opposite sign and give NaN bounds. This return
    // also covers a null block, which the next line would dereference.
    if (Empty(core)) return core;
    return Widened(core, instance.block->reach * Stretch(instance.xf));
}

void ForEachPlacedItem(const PlanItem& item, const PlanBox* within, const std::function<void(const PlanItem&)>& visit) {
    // An item that is no instance is visited without a test against `within`; the caller has to
    // have chosen it.
    if (item.kind != PlanItem::Kind::Instance) {
        visit(item);
        return;
    }
    if (item.Instance() && item.Instance()->viewport) {
        ForEachViewportItem(*item.Instance()->viewport, within, visit);
        return;
    }
    if (!item.Instance() || !item.Instance()->block) return;
    Walk walk{within, visit, item.handle};
    walk.Block(*item.Instance()->block, item.Instance()->xf);
}

PlanPicture FlattenInstances(const PlanPicture& picture) {
    PlanPicture out;
    out.bounds = picture.bounds;
    out.notShown = picture.notShown;
    // Items added after the build stay outside the boxes and the index, as
    // they were.
    const std::size_t boxed = std::min(picture.boxes.size(), picture.items.size());
    std::size_t total = 0, totalBoxed = 0, i = 0;
    for (const PlanItem& item : picture.items) {
        // This pass only sizes the reserves. With three items, two of them boxed and the first an
        // instance showing 4, total is 6 and totalBoxed 5.
        std::size_t n = 1;
        if (item.kind == PlanItem::Kind::Instance && item.Instance() && item.Instance()->block)
            n = item.Instance()->block->flatCount;
        else if (item.kind == PlanItem::Kind::Instance)
            n = 0, ForEachPlacedItem(item, nullptr, [&](const PlanItem&) { ++n; });
        total += n;
        if (i++ < boxed) totalBoxed += n;
    }
    std::vector<PlanItem> items;
    items.reserve(total);
    out.boxes.reserve(totalBoxed);
    i = 0;
    // Everything an instance expands to follows the instance's own place before or after `boxed`,
    // so the boxes stay a prefix of the items and box k belongs to item k.
    auto keep = [&](const PlanItem& placed) {
        if (i < boxed) out.boxes.push_back(ItemBox(placed));
        items.push_back(placed);
    };
    for (const PlanItem& item : picture.items) {
        ForEachPlacedItem(item, nullptr, keep);
        ++i;
    }
    out.items.AddRun(std::move(items));
    if (!picture.index.empty()) out.index = {std::make_shared<const PlanIndex>(out.boxes, 0)};
    out.indexed = out.boxes.size();
    return out;
}

// Viewports are of this kind too, and so is an instance with nothing to show.
bool HasInstances(const PlanPicture& picture) {
    for (const PlanItem& item : picture.items)
        if (item.kind == PlanItem::Kind::Instance) return true;
    return false;
}

}  // namespace talvo::picture
