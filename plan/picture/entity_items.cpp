// The items of each kind of entity the picture draws.
#include <algorithm>
#include <cmath>

#include "cad/geometry.h"
#include "cad/shapes.h"
#include "plan/picture/picture_builder.h"

namespace talvo::picture {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Pattern strokes of one hatch at most; beyond, the hatch is filled lightly.
constexpr std::size_t kMaxPatternStrokes = 20000;
// Alpha of the fill that stands in for a pattern without strokes.
constexpr std::uint8_t kLightFill = 70;

PlanPoints Map(const PlanAffine& xf, const std::vector<cad::Point3>& pts) {
    PlanPoints out;
    out.reserve(pts.size());
    for (const cad::Point3& p : pts) out.push_back(xf(p));
    return out;
}

// Strokes of a hatch's pattern lines inside its boundary (even-odd), in the
// hatch's coordinates as pairs of points; empty when there are too many.
std::vector<cad::Point3> PatternStrokes(const cad::HatchData& h) {
    std::vector<cad::Point3> out;
    for (const auto& family : h.lines) {
        const double a = family.angle * kPi / 180;
        const double dx = std::cos(a), dy = std::sin(a);
        const double nx = -dy, ny = dx;
        // Distance between neighbouring lines, measured across them. A family with almost none is
        // left out, as the line numbers below are found by dividing by it.
        const double spacing = family.offset.x * nx + family.offset.y * ny;
        if (!(std::abs(spacing) > 1e-9) || !std::isfinite(spacing)) continue;
        double lo = INFINITY, hi = -INFINITY;
        for (const auto& loop : h.loops)
            for (const cad::Point3& p : loop) {
                // Signed distance of a boundary point from the family's base line; lo and hi then
                // tell which lines can cross the hatch.
                const double s = (p.x - family.base.x) * nx + (p.y - family.base.y) * ny;
                lo = std::min(lo, s);
                hi = std::max(hi, s);
            }
        if (!(lo <= hi)) continue;
        // Numbers of the first and last line: spacing 2 with the boundary from 3 to 9 gives 1 to
        // 5. A negative spacing turns the range round, hence the swap: -2 gives -2 and -4, used as
        // -4 to -2.
        double k0 = std::floor(lo / spacing), k1 = std::ceil(hi / spacing);
        if (k0 > k1) std::swap(k0, k1);
        // Checked before the loop, so a tiny spacing in a large hatch costs no time; the empty
        // result makes AddHatch fill lightly.
        if (k1 - k0 > double(kMaxPatternStrokes)) return {};
        double length = 0;
        for (double dash : family.dashes) length += std::abs(dash);
        std::vector<double> ts;
        for (double k = k0; k <= k1; ++k) {
            // The whole offset is applied, including its part along the line, which staggers the
            // dashes from one line to the next.
            const double ox = family.base.x + k * family.offset.x, oy = family.base.y + k * family.offset.y;
            ts.clear();
            for (const auto& loop : h.loops)
                for (std::size_t i = 0; i < loop.size(); ++i) {
                    const cad::Point3& p = loop[i];
                    const cad::Point3& q = loop[(i + 1) % loop.size()];
                    const double sp = (p.x - ox) * nx + (p.y - oy) * ny, sq = (q.x - ox) * nx + (q.y - oy) * ny;
                    // A point on the line counts as above it, so a line passing through a corner
                    // is counted once and not by both edges. Edges lying along the line drop out,
                    // and the division below cannot be by zero.
                    if ((sp >= 0) == (sq >= 0)) continue;
                    // Share of the way from p to q at which the edge crosses: distances 3 and -1
                    // give 0.75.
                    const double u = sp / (sp - sq);
                    const double x = p.x + u * (q.x - p.x), y = p.y + u * (q.y - p.y);
                    ts.push_back((x - ox) * dx + (y - oy) * dy);
                }
            std::sort(ts.begin(), ts.end());
            // Sorted crossings taken two by two are the stretches inside by the even-odd rule, so
            // an inner loop leaves a gap.
            for (std::size_t i = 0; i + 1 < ts.size(); i += 2) {
                const double t0 = ts[i], t1 = ts[i + 1];
                auto stroke = [&](double s0, double s1) {
                    out.push_back({ox + s0 * dx, oy + s0 * dy, 0});
                    out.push_back({ox + s1 * dx, oy + s1 * dy, 0});
                };
                if (family.dashes.empty() || !(length > 1e-9)) {
                    stroke(t0, t1);
                } else {
                    // Bounds the rounds of the loop below before it starts, for dashes tiny
                    // against the hatch.
                    if ((t1 - t0) / length > double(kMaxPatternStrokes)) return {};
                    // Starts at a whole repeat of the pattern counted from the line's own origin,
                    // not at the boundary: length 5 and t0 7 start at 5, so dashes keep in step
                    // across holes and edges.
                    double s = std::floor(t0 / length) * length;
                    while (s < t1) {
                        for (double dash : family.dashes) {
                            const double e = s + std::abs(dash);
                            // Negative dashes are gaps and only move s on; a zero dash is a dot.
                            // Dashes partly outside the stretch are cut to it by the next line.
                            if (dash >= 0 && e >= t0 && s <= t1) {
                                const double from = std::max(s, t0), to = std::min(e, t1);
                                stroke(from, std::max(to, from + length * 1e-3));   // dots as short strokes
                            }
                            s = e;
                        }
                    }
                }
                // Two points make a stroke. The count runs over all families, and going beyond the
                // limit discards the strokes already made.
                if (out.size() / 2 > kMaxPatternStrokes) return {};
            }
        }
    }
    return out;
}

}  // namespace

// Finds the colour, or returns false for an entity that is not to be seen. The layer is settled
// first, because it decides both visibility and the colour "by layer"; a true colour then goes
// before the colour number.
bool Builder::Resolve(const cad::Fields& r, const Context& ctx, int depth, std::uint32_t& rgb) {
    if (Int(r, 60) == 1) return false;  // invisible entity
    const cad::Tag* layerTag = r.Find(8);
    std::string_view layerName = layerTag ? layerTag->value() : std::string_view("0");
    // Inside a block, layer "0" stands for the layer of the reference, so the same block can show
    // in different colours or be hidden by reference.
    if (depth > 0 && cad::TrimBlanks(layerName) == "0") layerName = ctx.insertLayer;
    const Layer layer = LayerNamed(layerName);
    if (!layer.visible) return false;
    if (const cad::Tag* tc = r.Find(420)) {
        rgb = TrueColour(*tc);
        return true;
    }
    // 256, also the default, is "by layer" and 0 is "by block", which outside a block has nothing
    // to refer to and becomes white.
    const long long colour = Int(r, 62, 256);
    if (colour == 256)
        rgb = layer.rgb;
    else if (colour == 0)
        rgb = depth > 0 ? ctx.blockRgb : 0xFFFFFF;
    else
        rgb = RgbOfAci(colour);
    return true;
}

void Builder::AddPolyline(PlanPoints&& pts, bool closed, const Context& ctx, std::uint32_t rgb) {
    if (pts.empty()) return;
    // A single point, from a POINT or a path with one vertex, becomes a Point item, as there is no
    // line to draw.
    PlanItem item = Item(pts.size() == 1 ? PlanItem::Kind::Point : PlanItem::Kind::Polyline, ctx, rgb);
    item.points = std::move(pts);
    item.closed = closed;
    Add(std::move(item));
}

void Builder::AddFill(const std::vector<std::vector<cad::Point3>>& rings, const Affine& xf, const Context& ctx,
                      std::uint32_t rgb, bool evenOdd, std::uint8_t alpha) {
    PlanItem item = Item(PlanItem::Kind::Fill, ctx, rgb);
    item.evenOdd = evenOdd;
    item.alpha = alpha;
    std::size_t total = 0, count = 0;
    // Rings of fewer than three points enclose nothing. They are left out here and in the loop
    // below by the same test, and with none left no item is added.
    for (const auto& ring : rings)
        if (ring.size() >= 3) total += ring.size(), ++count;
    if (count == 0) return;
    item.points.reserve(total);
    std::vector<std::uint32_t> ends;
    ends.reserve(count);
    for (const auto& ring : rings) {
        if (ring.size() < 3) continue;
        for (const cad::Point3& p : ring) item.points.push_back(xf(p));
        // Each end is the running count of points: rings of 4 and 3 points give 4 and 7.
        ends.push_back(static_cast<std::uint32_t>(item.points.size()));
    }
    item.SetRingEnds(std::move(ends));
    Add(std::move(item));
}

void Builder::AddText(const cad::Fields& r, const Context& ctx, std::uint32_t rgb, int vCode) {
    PlanItem item = Item(PlanItem::Kind::Text, ctx, rgb);
    const cad::Tag* text = r.Find(1);
    if (!text) return;
    const std::string plain = cad::PlainText(text->value());
    if (plain.empty()) return;
    item.SetText(plain);
    PlacedSource source;
    source.kind = PlacedSource::Kind::Text;
    source.mirrored = cad::ExtrusionDown(r);
    const Affine xf = source.mirrored ? kMirrorX.Then(ctx.xf) : ctx.xf;
    const long long h = Int(r, 72), v = Int(r, vCode);
    // Texts not set from the left baseline are anchored at their second point (11, 21), if
    // present. Aligned (3) and fit (5) texts with v 0 keep the first point as the anchor and use
    // the second as their far end.
    const bool useSecond = (h != 0 && h != 3 && h != 5) || v != 0;
    source.x = useSecond && r.Find(11) ? Num(r, 11) : Num(r, 10);
    source.y = useSecond && r.Find(21) ? Num(r, 21) : Num(r, 20);
    source.size = std::abs(Num(r, 40, 1));
    source.a0 = Num(r, 50);
    const cad::Tag* wf = r.Find(41);
    // The text's own factor goes before its style's; the clamp keeps a zero or absurd one from
    // collapsing or exploding the text.
    const double widthFactor = std::clamp(std::abs(wf ? Num(r, 41, 1) : StyleWidth(r)), 0.01, 100.0);
    item.SetHAlign((h == 1 || h == 4) ? 1 : h == 2 ? 2 : 0);
    // Middle (h 4) centres the text vertically whatever v says; bottom (v 1) is treated like the
    // baseline.
    item.SetVAlign(h == 4 ? 2 : v == 3 ? 3 : v == 2 ? 2 : 0);
    if ((h == 3 || h == 5) && r.Find(11)) {
        source.fitted = true;
        source.ex = Num(r, 11);
        source.ey = Num(r, 21);
    }
    PlaceText(item, source, xf, widthFactor);
    // The source goes along in the entity's own coordinates with its mirrored flag, so that
    // PlaceItem can later place the text afresh for each reference.
    Add(std::move(item), source);
}

void Builder::AddMText(const cad::Fields& r, const Context& ctx, std::uint32_t rgb, int depth) {
    const cad::MTextLayout m = cad::LayoutMText(r);
    if (depth == 0) Know(m.corners);
    PlanItem item = Item(PlanItem::Kind::Text, ctx, rgb);
    std::string lines;
    for (std::size_t i = 0; i < m.lines.size(); ++i) {
        if (i) lines += '\n';
        lines += m.lines[i];
    }
    // A note of blanks and line ends alone draws nothing, though its corners have been passed to
    // Know by then.
    if (lines.find_first_not_of(" \n") == std::string::npos) return;
    item.SetText(lines);
    PlacedSource source;
    source.kind = PlacedSource::Kind::Note;
    source.x = m.at.x;
    source.y = m.at.y;
    source.size = m.height;
    source.a0 = m.rotation;
    source.a1 = m.pitch;
    PlaceNote(item, source, ctx.xf);
    // Attachments 1 to 9 run row by row from the top left: 6 gives column 2, right, and row 1,
    // which becomes vertical alignment 2, the middle.
    item.SetHAlign((m.attachment - 1) % 3);
    const int row = (m.attachment - 1) / 3;
    item.SetVAlign(row == 0 ? 3 : row == 1 ? 2 : 1);
    Add(std::move(item), source);
}

void Builder::AddPath(const cad::Fields& r, const Context& ctx, std::uint32_t rgb, int depth) {
    cad::PathData& path = path_;   // its room kept from one polyline to the next
    cad::ReadPath(r, path);
    if (path.pts.empty()) {
        if (r.Type() == "POLYLINE" && (Int(r, 70) & (16 | 64))) Skip(r);   // meshes are not drawn
        return;
    }
    const bool mirrored = cad::ExtrusionDown(r);
    const Affine xf = mirrored ? kMirrorX.Then(ctx.xf) : ctx.xf;
    const std::size_t n = path.pts.size();
    // A closed path has one more segment, from the last vertex back to the first. The empty path
    // has returned above, so n - 1 cannot wrap.
    const std::size_t segs = path.closed ? n : n - 1;
    if (depth == 0 && n >= 2) KnowPath(r, path, mirrored);
    PlanPoints line{xf(path.pts[0])};
    std::vector<std::vector<cad::Point3>> quads;
    std::vector<cad::Point3>& pts = segment_;
    for (std::size_t i = 0; i < segs; ++i) {
        pts.clear();
        cad::AppendBulgePoints(pts, path.pts[i], path.pts[(i + 1) % n], path.bulges[i]);
        // Starts at 1 because the first point of a segment is the last one of the segment before
        // it.
        for (std::size_t k = 1; k < pts.size(); ++k) line.push_back(xf(pts[k]));
        const double w0 = path.startWidths[i], w1 = path.endWidths[i];
        if (!(w0 > 0 || w1 > 0) || !std::isfinite(w0) || !std::isfinite(w1)) continue;
        const std::size_t m = pts.size() - 1;
        // One quad per chord of the segment, so that wide arcs bend with their line. A chord of no
        // length has no normal and is skipped.
        for (std::size_t k = 0; k < m; ++k) {
            const cad::Point3& a = pts[k];
            const cad::Point3& b = pts[k + 1];
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            if (len == 0) continue;
            const double nx = -(b.y - a.y) / len, ny = (b.x - a.x) / len;
            // Half widths at both ends of the chord, going evenly from w0 to w1: from 2 to 4 over
            // four chords, the second runs from 1.25 to 1.5.
            const double wa = (w0 + (w1 - w0) * double(k) / double(m)) / 2;
            const double wb = (w0 + (w1 - w0) * double(k + 1) / double(m)) / 2;
            quads.push_back({{a.x + nx * wa, a.y + ny * wa, 0}, {b.x + nx * wb, b.y + ny * wb, 0},
                             {b.x - nx * wb, b.y - ny * wb, 0}, {a.x - nx * wa, a.y - ny * wa, 0}});
        }
    }
    if (path.closed && line.size() > 2) line.pop_back();   // back at the start
    AddPolyline(std::move(line), path.closed && n > 2, ctx, rgb);
    // Not even-odd: quads of neighbouring chords overlap at bends, and even-odd would cut holes
    // where they do.
    if (!quads.empty()) AddFill(quads, xf, ctx, rgb, false, 255);
}

void Builder::AddCircleOrArc(const cad::Fields& r, const Context& ctx, std::uint32_t rgb, bool arc, int depth) {
    const bool mirrored = cad::ExtrusionDown(r);
    const Affine xf = mirrored ? kMirrorX.Then(ctx.xf) : ctx.xf;
    const double cx = Num(r, 10), cy = Num(r, 20), rr = std::abs(Num(r, 40));
    // Only a whole, unmirrored circle outside a block is made known, since centre plus and minus
    // radius is its exact box just then; an arc may fill less of it.
    if (depth == 0 && !arc && !mirrored && rr > 0) Know({{cx - rr, cy - rr, 0}, {cx + rr, cy + rr, 0}});
    PlacedSource source;
    source.kind = PlacedSource::Kind::CircleOrArc;
    source.mirrored = mirrored;
    source.arc = arc;
    source.x = cx;
    source.y = cy;
    source.size = rr;
    source.a0 = arc ? Num(r, 50) : 0;
    source.a1 = arc ? Num(r, 51) : 360;
    // The kind given here is provisional: PlaceCircleOrArc sets Circle or Arc, or Polyline under a
    // stretching placement.
    Add(PlaceCircleOrArc(Item(PlanItem::Kind::Circle, ctx, rgb), source, xf), source);
}

void Builder::AddHatch(const cad::Fields& r, const Context& ctx, std::uint32_t rgb, int depth) {
    const cad::HatchData h = cad::ReadHatch(r);
    if (depth == 0) {
        cad::Box3 box;
        for (const auto& loop : h.loops)
            for (const cad::Point3& p : loop) box.Add(p);
        known_ = box;
    }
    if (h.loops.empty()) {
        Skip(r);
        return;
    }
    if (h.solid) {
        // Even-odd, so that loops inside other loops come out as holes.
        AddFill(h.loops, ctx.xf, ctx, rgb, true, 255);
        return;
    }
    // A pattern hatch shows its boundary as well as its strokes.
    for (const auto& loop : h.loops) AddPolyline(Map(ctx.xf, loop), true, ctx, rgb);
    const std::vector<cad::Point3> strokes = PatternStrokes(h);
    // Empty both when there were too many strokes and when no line of the pattern crosses the
    // hatch; either way a light fill keeps the area visible.
    if (strokes.empty()) {
        AddFill(h.loops, ctx.xf, ctx, rgb, true, kLightFill);
        return;
    }
    PlanItem item = Item(PlanItem::Kind::Segments, ctx, rgb);
    item.points = Map(ctx.xf, strokes);
    Add(std::move(item));
}

// Draws one entity by its type, through the Add methods or by going into a block. False means it
// was given up right here, after a Skip; a hidden entity returns true, and so does one whose own
// method called Skip.
bool Builder::Emit(const cad::Fields& r, const Context& ctx, int depth) {
    if (inBlock_) {
        // Entities of a shared block are counted instead of charged to the budget.
        ++records_;
    } else {
        if (budget_ == 0) {   // blocks that nest many references of each other
            // Reports the top-level entity being drawn, not the nested one at which the budget ran
            // out. Testing before the decrement keeps the budget from wrapping.
            Skip(*top_);
            return false;
        }
        --budget_;
    }
    std::uint32_t rgb = 0;
    // Comes after the count, so hidden entities use up budget as well.
    if (!Resolve(r, ctx, depth, rgb)) return true;
    const std::string_view type = r.Type();
    if (type == "LINE") {
        const cad::Point3 a{Num(r, 10), Num(r, 20), 0}, b{Num(r, 11), Num(r, 21), 0};
        if (depth == 0) Know({a, b});
        AddPolyline({ctx.xf(a), ctx.xf(b)}, false, ctx, rgb);
    } else if (type == "LWPOLYLINE" || type == "POLYLINE") {
        AddPath(r, ctx, rgb, depth);
    } else if (type == "CIRCLE" || type == "ARC") {
        AddCircleOrArc(r, ctx, rgb, type == "ARC", depth);
    } else if (type == "ELLIPSE" || type == "SPLINE") {
        const std::vector<cad::Point3> pts = type == "ELLIPSE" ? cad::EllipsePoints(r) : cad::SplinePoints(r);
        if (depth == 0) Know(pts);
        AddPolyline(Map(ctx.xf, pts), false, ctx, rgb);
    } else if (type == "POINT") {
        AddPolyline({ctx.xf(Num(r, 10), Num(r, 20))}, false, ctx, rgb);
    } else if (type == "SOLID" || type == "TRACE" || type == "3DFACE") {
        std::vector<cad::Point3> corners;
        // Solids and traces are stored in "Z" order, faces in order round.
        static constexpr int kRound[] = {10, 11, 12, 13}, kZ[] = {10, 11, 13, 12};
        // Four corners stored as (0,0), (1,0), (0,1), (1,1) are read as (0,0), (1,0), (1,1),
        // (0,1); in stored order the outline would cross itself. A missing corner is passed over.
        for (int code : type == "3DFACE" ? kRound : kZ)
            if (auto p = r.Point(code)) corners.push_back(*p);
        const long long hidden = type == "3DFACE" ? Int(r, 70) & 15 : 0;   // edges drawn invisible
        if (type == "3DFACE" && hidden == 0) {
            AddPolyline(Map(ctx.xf, corners), true, ctx, rgb);
        } else if (type == "3DFACE") {
            PlanItem edges = Item(PlanItem::Kind::Segments, ctx, rgb);
            // Bit k hides the edge from corner k to the next: a value of 5 hides edges 0 and 2 and
            // leaves 1 and 3. With all edges hidden no item is added.
            for (std::size_t k = 0; k < corners.size(); ++k)
                if (!(hidden & (1LL << k))) {
                    edges.points.push_back(ctx.xf(corners[k]));
                    edges.points.push_back(ctx.xf(corners[(k + 1) % corners.size()]));
                }
            if (!edges.points.empty()) Add(std::move(edges));
        } else {
            const Affine xf = cad::ExtrusionDown(r) ? kMirrorX.Then(ctx.xf) : ctx.xf;
            AddFill({corners}, xf, ctx, rgb, false, 255);
        }
    } else if (type == "HATCH") {
        AddHatch(r, ctx, rgb, depth);
    } else if (type == "TEXT") {
        AddText(r, ctx, rgb, 73);
    } else if (type == "MTEXT") {
        AddMText(r, ctx, rgb, depth);
    } else if (type == "INSERT" || type == "ACAD_TABLE") {
        EmitInsert(r, ctx, rgb, depth);
    } else if (type == "DIMENSION") {
        // Its block holds its lines, arrows and text in drawing coordinates.
        const cad::Block* block = FindBlock(r.Text(2).value_or(""));
        // The depth limit ends the descent when blocks refer to each other in a ring.
        if (!block || depth >= kMaxBlockDepth) {
            Skip(r);
            return false;
        }
        const std::string_view layer = LayerOf(r, ctx, depth);
        // When PlaceShared returns false, the block's entities are emitted one by one, under the
        // unchanged ctx.xf because the block has no insertion point of its own to apply.
        if (!PlaceShared(*block, layer, rgb, Affine{}, false, true, ctx, depth))
            EmitBlock(*block, ctx.xf, layer, rgb, ctx, depth);
    } else if (type == "LEADER") {
        const std::vector<cad::Point3> pts = cad::LeaderPoints(r);
        AddPolyline(Map(ctx.xf, pts), false, ctx, rgb);
        const double size = tables_.ArrowSize(r);
        if (Int(r, 71, 1) != 0 && pts.size() >= 2 && size > 0 && std::isfinite(size)) {
            // A closed filled arrow at the first vertex, along the first segment.
            const double dx = pts[1].x - pts[0].x, dy = pts[1].y - pts[0].y, len = std::hypot(dx, dy);
            if (len > 0) {
                // Vector along the first segment, as long as the arrow. Size 3 along x from (0,0)
                // gives the corners (0,0), (3,0.5) and (3,-0.5), an arrow a third as wide as it is
                // long.
                const double ux = dx / len * size, uy = dy / len * size;
                AddFill({{pts[0], {pts[0].x + ux - uy / 6, pts[0].y + uy + ux / 6, 0},
                          {pts[0].x + ux + uy / 6, pts[0].y + uy - ux / 6, 0}}},
                        ctx.xf, ctx, rgb, false, 255);
            }
        }
    } else if (type == "ATTDEF" || type == "VIEWPORT") {
        // Attribute definitions show through their references; viewports belong to paper space.
    } else {
        // A type with no branch above is reported through Skip, so that it does not vanish
        // unnoticed.
        Skip(r);
        return false;
    }
    return true;
}

}  // namespace talvo::picture
