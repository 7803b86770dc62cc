/*
 * Turns a drawing's model-space entities into a flat list of world-coordinate items and measures
 * how far a point lies from such an item. Builder first reads the layer table, then walks the
 * entities; each one is resolved to a colour or dropped as hidden, and its geometry goes through
 * the current transform into the picture and its bounds. A block reference sends its contents back
 * through the same path with a combined transform and its own layer and colour as context. Items
 * keep the handle of the top-level entity they came from, however deeply they were nested.
 */
#include "app/panel/plan_items.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "cad/record_fields.h"
#include "common/format.h"
#include "common/text.h"

namespace talvo::app {
namespace {

// Block contents are expanded while the reference's depth is below this, so a block that contains
// itself stops after 16 nested levels.
constexpr int kMaxBlockDepth = 16;
constexpr double kPi = 3.14159265358979323846;

// Numbers are read as the drawing host reads them, so the picture shows what the commands see.
double Num(const cad::Record& r, int code, double fallback = 0) { return cad::FieldReal(r, code, fallback); }
long long Int(const cad::Record& r, int code, long long fallback = 0) { return cad::FieldInt(r, code, fallback); }

// A true colour (code 420) as 0xRRGGBB.
std::uint32_t TrueColour(const cad::Tag& t) {
    // The mask keeps the low 24 bits, so anything above the three colour bytes is dropped. A value
    // that cannot be parsed gives 0, which is black.
    return static_cast<std::uint32_t>(cad::ParseInt(t.value()).value_or(0)) & 0xFFFFFF;
}

// Layer names compare without regard to case.
// A text as the CAD shows it: the control codes for the diameter, degree
// and plus-minus signs and the escaped percent sign become the characters
// (in UTF-8, as the window reads the texts).
std::string ShownText(std::string_view t) {
    // For example "45%%d" becomes 45 with a degree sign, and "50%%%" becomes "50%". The third
    // character is upper-cased first, so %%c and %%C give the same sign. An unknown code such as
    // %%u has no sign and is copied unchanged, one character at a time.
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '%' && i + 2 < t.size() && t[i + 1] == '%') {
            const char c = common::ToUpperAscii(t[i + 2]);
            const char* sign = c == 'C' ? "\xC3\x98" : c == 'D' ? "\xC2\xB0" : c == 'P' ? "\xC2\xB1" : c == '%' ? "%" : nullptr;
            if (sign) {
                out += sign;
                // Skips two characters here and the third through the loop's own step, so the code
                // letter is not copied as text.
                i += 2;
                continue;
            }
        }
        out += t[i];
    }
    return out;
}

// Both the filling of layers_ and each lookup have to go through this key; " Pipe" and "PIPE" then
// name the same layer.
std::string LayerKey(std::string_view name) { return common::ToUpper(cad::TrimBlanks(name)); }

std::uint32_t RgbOfAci(long long aci) {
    // ConvertAciToRgb gives 0x00BBGGRR; the picture wants 0xRRGGBB.
    const std::uint32_t bgr = common::ConvertAciToRgb(static_cast<int>(std::clamp(aci, -1LL, 1000LL)));
    // Swaps the outer bytes and leaves green in place: 0x00FF0000, blue in the source order,
    // becomes 0x0000FF.
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

// The defaults also serve entities whose layer is not in the table: they are drawn, in white.
struct Layer {
    std::uint32_t rgb = 0xFFFFFF;
    bool visible = true;
};

// x' = a x + b y + tx, y' = c x + d y + ty.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    PlanPoint operator()(double x, double y) const { return {a * x + b * y + tx, c * x + d * y + ty}; }
    // The order matters, since turning and then moving differs from moving and then turning. Block
    // expansion chains base point, insertion and outer transform this way.
    Affine Then(const Affine& o) const {  // this first, then o
        return {o.a * a + o.b * c, o.a * b + o.b * d, o.c * a + o.d * c, o.c * b + o.d * d,
                o.a * tx + o.b * ty + o.tx, o.c * tx + o.d * ty + o.ty};
    }
    // The square root of the area factor, used for radii and text heights. Equal scales of 2 give
    // 2; scales of 2 and 8 give 4.
    double Scale() const { return std::sqrt(std::abs(a * d - b * c)); }
    // The direction in degrees that the x axis takes after the transform.
    double Angle() const { return std::atan2(c, a) * 180 / kPi; }
    // A negative determinant means the transform reverses the sense of rotation, as one negative
    // block scale does.
    bool Mirrored() const { return a * d - b * c < 0; }
};

// Serves for one picture only, because Build moves the result out. It keeps a reference to the
// drawing, which has to outlive it.
class Builder {
public:
    explicit Builder(const cad::Drawing& drawing) : drawing_(drawing) {
        if (const cad::Table* layers = const_cast<cad::Drawing&>(drawing).FindTable("LAYER")) {
            for (const auto& entry : layers->entries) {
                if (!entry || entry->erased || entry->Type() != "LAYER") continue;
                const cad::Tag* name = entry->Find(2);
                if (!name) continue;
                Layer layer;
                const long long colour = Int(*entry, 62, 7);
                // A negative colour number marks a layer that is off, and bit 1 of code 70 one
                // that is frozen. Colour -3 therefore hides the layer, while its absolute value 3
                // still gives the colour below.
                layer.visible = colour >= 0 && (Int(*entry, 70) & 1) == 0;
                const cad::Tag* tc = entry->Find(420);
                layer.rgb = tc ? TrueColour(*tc) : RgbOfAci(std::abs(colour));
                layers_[LayerKey(name->value())] = layer;
            }
        }
    }

    PlanPicture Build() {
        for (const auto& e : drawing_.entities) {
            // Code 67 set to 1 marks a paper-space entity, which does not belong in the
            // model-space picture.
            if (!e || e->erased || Int(*e, 67) == 1) continue;
            Context top;
            top.handle = e->Handle();
            Emit(*e, top, 0);
        }
        return std::move(picture_);
    }

private:
    // What an entity inherits from the block references around it. The defaults describe the top
    // level, where the transform changes nothing.
    struct Context {
        Affine xf;
        std::string insertLayer = "0";   // what layer "0" inside a block stands for
        std::uint32_t blockRgb = 0xFFFFFF;
        std::uint64_t handle = 0;
    };

    // Returns false when the entity is not to be drawn, and rgb is then left untouched. For an
    // INSERT this happens before its block is expanded, so a hidden reference hides its whole
    // content.
    bool Resolve(const cad::Record& r, const Context& ctx, int depth, std::uint32_t& rgb) const {
        if (Int(r, 60) == 1) return false;  // invisible entity
        const cad::Tag* layerTag = r.Find(8);
        std::string layerName = layerTag ? LayerKey(layerTag->value()) : std::string("0");
        if (depth > 0 && layerName == "0") layerName = LayerKey(ctx.insertLayer);
        auto it = layers_.find(layerName);
        const Layer layer = it != layers_.end() ? it->second : Layer{};
        if (!layer.visible) return false;
        // A true colour on the entity wins over its colour number, but only after the visibility
        // checks.
        if (const cad::Tag* tc = r.Find(420)) {
            rgb = TrueColour(*tc);
            return true;
        }
        // 256 means by layer and is also the default when the code is absent; 0 means by block and
        // takes the colour of the enclosing reference, or white at the top level.
        const long long colour = Int(r, 62, 256);
        if (colour == 256)
            rgb = layer.rgb;
        else if (colour == 0)
            rgb = depth > 0 ? ctx.blockRgb : 0xFFFFFF;
        else
            rgb = RgbOfAci(colour);
        return true;
    }

    void Add(PlanItem item) {
        // The radius is 0 for polylines and texts, so those count by their points alone. Circles
        // and arcs widen the bounds by the full radius on each side.
        for (const PlanPoint& p : item.points) {
            picture_.bounds.Add(p.x - item.radius, p.y - item.radius);
            picture_.bounds.Add(p.x + item.radius, p.y + item.radius);
        }
        picture_.items.push_back(std::move(item));
    }

    // vCode is the group code of the vertical alignment, which is 73 for TEXT but 74 for ATTRIB.
    void AddText(const cad::Record& r, const Context& ctx, std::uint32_t rgb, int vCode) {
        PlanItem item;
        item.kind = PlanItem::Kind::Text;
        item.rgb = rgb;
        item.handle = ctx.handle;
        const cad::Tag* text = r.Find(1);
        item.text = text ? ShownText(text->value()) : std::string();
        if (item.text.empty()) return;
        const long long h = Int(r, 72), v = Int(r, vCode);
        // Left, aligned and fit texts (0, 3, 5) on the baseline are placed by the first point;
        // other alignments use the second. With h = 2 and v = 0 the text hangs from codes 11 and
        // 21, and a coordinate missing there falls back to the first point's.
        const bool useSecond = (h != 0 && h != 3 && h != 5) || v != 0;
        const double x = useSecond && r.Find(11) ? Num(r, 11) : Num(r, 10);
        const double y = useSecond && r.Find(21) ? Num(r, 21) : Num(r, 20);
        item.points.push_back(ctx.xf(x, y));
        item.height = Num(r, 40, 1) * ctx.xf.Scale();
        item.rotation = Num(r, 50) + ctx.xf.Angle();
        item.hAlign = (h == 1 || h == 4) ? 1 : h == 2 ? 2 : 0;
        // Horizontal value 4 is "middle", which centres the text in both directions whatever v
        // says.
        item.vAlign = h == 4 ? 2 : static_cast<int>(std::clamp(v, 0LL, 3LL));
        Add(std::move(item));
    }

    void Emit(const cad::Record& r, const Context& ctx, int depth) {
        std::uint32_t rgb = 0;
        if (!Resolve(r, ctx, depth, rgb)) return;
        const std::string_view type = r.Type();
        PlanItem item;
        item.rgb = rgb;
        item.handle = ctx.handle;
        if (type == "LINE") {
            item.points = {ctx.xf(Num(r, 10), Num(r, 20)), ctx.xf(Num(r, 11), Num(r, 21))};
            Add(std::move(item));
        } else if (type == "LWPOLYLINE") {
            // Vertices are repeated 10/20 pairs, so the tags are walked in order instead of looked
            // up. A 10 opens a vertex and the following 20 completes it; the walk ends where the
            // extended data begins.
            const std::size_t end = r.XDataStart();
            for (std::size_t i = 0; i < end; ++i) {
                const cad::Tag& t = r.tags[i];
                if (t.code == 10) item.points.push_back({cad::ParseReal(t.value()).value_or(0), 0});
                if (t.code == 20 && !item.points.empty()) item.points.back().y = cad::ParseReal(t.value()).value_or(0);
            }
            // The transform waits until the vertices are complete, because a turned block mixes x
            // and y.
            for (PlanPoint& p : item.points) p = ctx.xf(p.x, p.y);
            item.closed = (Int(r, 70) & 1) != 0;
            if (!item.points.empty()) Add(std::move(item));
        } else if (type == "POLYLINE") {
            if (Int(r, 70) & (16 | 64)) return;  // meshes are not drawn
            for (const cad::Record& v : r.subs)
                if (!v.erased && v.Type() == "VERTEX") item.points.push_back(ctx.xf(Num(v, 10), Num(v, 20)));
            item.closed = (Int(r, 70) & 1) != 0;
            if (!item.points.empty()) Add(std::move(item));
        } else if (type == "CIRCLE" || type == "ARC") {
            item.kind = type == "ARC" ? PlanItem::Kind::Arc : PlanItem::Kind::Circle;
            item.points = {ctx.xf(Num(r, 10), Num(r, 20))};
            item.radius = std::abs(Num(r, 40)) * ctx.xf.Scale();
            if (type == "ARC") {
                // Through the end points, so that rotated and mirrored blocks come out right.
                const double cx = Num(r, 10), cy = Num(r, 20), rr = Num(r, 40);
                auto angleOf = [&](double deg) {
                    const PlanPoint p = ctx.xf(cx + rr * std::cos(deg * kPi / 180), cy + rr * std::sin(deg * kPi / 180));
                    return std::atan2(p.y - item.points[0].y, p.x - item.points[0].x) * 180 / kPi;
                };
                item.startAngle = angleOf(Num(r, 50));
                item.endAngle = angleOf(Num(r, 51));
                // Mirroring reverses the sweep, so the ends are swapped to keep the arc running
                // counter-clockwise from start to end.
                if (ctx.xf.Mirrored()) std::swap(item.startAngle, item.endAngle);
            }
            Add(std::move(item));
        } else if (type == "TEXT") {
            AddText(r, ctx, rgb, 73);
        } else if (type == "MTEXT") {
            PlanItem text;
            text.kind = PlanItem::Kind::Text;
            text.rgb = rgb;
            text.handle = ctx.handle;
            // Long texts are split: the code 3 pieces come first and code 1 holds the last piece,
            // so this order restores the text.
            for (const cad::Tag& t : r.tags)
                if (t.code == 3) text.text += t.value();
            if (const cad::Tag* t = r.Find(1)) text.text += t->value();
            if (text.text.empty()) return;
            text.points = {ctx.xf(Num(r, 10), Num(r, 20))};
            text.height = Num(r, 40, 1) * ctx.xf.Scale();
            text.rotation = Num(r, 50) + ctx.xf.Angle();
            // Attachment points run row by row from top left (1) to bottom right (9). Point 5
            // gives hAlign 1 and vAlign 2, the middle centre; point 9 gives 2 and 1, the bottom
            // right.
            const long long attach = std::clamp(Int(r, 71, 1), 1LL, 9LL);
            text.hAlign = static_cast<int>((attach - 1) % 3);
            text.vAlign = attach <= 3 ? 3 : attach <= 6 ? 2 : 1;
            Add(std::move(text));
        } else if (type == "INSERT") {
            EmitInsert(r, ctx, rgb, depth);
        }
    }

    void EmitInsert(const cad::Record& r, const Context& ctx, std::uint32_t rgb, int depth) {
        const cad::Tag* name = r.Find(2);
        const cad::Tag* layerTag = r.Find(8);
        std::string insertLayer = layerTag ? std::string(cad::TrimBlanks(layerTag->value())) : std::string("0");
        // Passes the outer reference's layer on, so layer "0" resolves through several levels of
        // nesting.
        if (depth > 0 && insertLayer == "0") insertLayer = ctx.insertLayer;
        if (name && depth < kMaxBlockDepth) {
            const std::string_view blockName = cad::TrimBlanks(name->value());
            if (const cad::Block* block = const_cast<cad::Drawing&>(drawing_).FindBlock(blockName)) {
                const double rot = Num(r, 50) * kPi / 180;
                const double sx = Num(r, 41, 1), sy = Num(r, 42, 1);
                Affine local{sx * std::cos(rot), -sy * std::sin(rot), sx * std::sin(rot), sy * std::cos(rot),
                             Num(r, 10), Num(r, 20)};
                Affine base{1, 0, 0, 1, -Num(block->begin, 10), -Num(block->begin, 20)};
                Context inner;
                // Moves the block's base point to the origin, then scales, turns and places it,
                // then applies the outer transform. With base (5,0), scale 2, rotation 90 and
                // insertion (100,50), the block point (6,0) goes to (1,0), then (0,2), then
                // (100,52).
                inner.xf = base.Then(local).Then(ctx.xf);
                inner.insertLayer = insertLayer;
                inner.blockRgb = rgb;
                inner.handle = ctx.handle;
                for (const auto& e : block->entities)
                    if (e && !e->erased && e->Type() != "ATTDEF") Emit(*e, inner, depth + 1);
            }
        }
        // Attributes already lie in the coordinates of the space that holds the reference, so they
        // use ctx and not the inner transform. Bit 1 of code 70 marks an invisible one.
        for (const cad::Record& sub : r.subs) {
            if (sub.erased || sub.Type() != "ATTRIB" || (Int(sub, 70) & 1)) continue;
            std::uint32_t attRgb = 0;
            if (Resolve(sub, ctx, depth, attRgb)) AddText(sub, ctx, attRgb, 74);
        }
    }

    const cad::Drawing& drawing_;
    std::unordered_map<std::string, Layer> layers_;
    PlanPicture picture_;
};

// Projects the point onto the line and clamps t to the segment's ends. From (0,0) to (10,0), the
// point (13,4) has t = 1.3, clamped to 1, and distance 5. A segment of zero length uses t = 0 and
// so measures to its single point.
double SegmentDistance(PlanPoint a, PlanPoint b, double x, double y) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(a.x + t * dx - x, a.y + t * dy - y);
}

}  // namespace

void PlanBounds::Add(double x, double y) {
    // One infinite or undefined coordinate would spoil the extent of the whole picture, so such
    // points are left out.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // The first point sets all four limits; otherwise the initial zeros would pull the origin into
    // the bounds.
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

PlanPicture BuildPlanPicture(const cad::Drawing& drawing) { return Builder(drawing).Build(); }

double DistanceToItem(const PlanItem& item, double x, double y) {
    // An item without points is infinitely far away, so it cannot win a search for the nearest
    // one.
    if (item.points.empty()) return INFINITY;
    switch (item.kind) {
    case PlanItem::Kind::Polyline: {
        // Starting from the first vertex also covers a polyline with a single point, for which the
        // loop does not run.
        double best = std::hypot(item.points[0].x - x, item.points[0].y - y);
        for (std::size_t i = 1; i < item.points.size(); ++i)
            best = std::min(best, SegmentDistance(item.points[i - 1], item.points[i], x, y));
        // With two points the closing side would be the segment already measured.
        if (item.closed && item.points.size() > 2)
            best = std::min(best, SegmentDistance(item.points.back(), item.points.front(), x, y));
        return best;
    }
    case PlanItem::Kind::Circle:
    case PlanItem::Kind::Arc:
        // Measured to the outline, not the centre: with radius 5, a point 3 from the centre is 2
        // away.
        return std::abs(std::hypot(item.points[0].x - x, item.points[0].y - y) - item.radius);
    case PlanItem::Kind::Text:
        // The text height acts as a radius around the insertion point: at height 2, a point 1.5
        // away counts as distance 0 and one 5 away as 3.
        return std::max(0.0, std::hypot(item.points[0].x - x, item.points[0].y - y) - item.height);
    }
    return INFINITY;
}

}  // namespace talvo::app
