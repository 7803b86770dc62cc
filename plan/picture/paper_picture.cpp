// Paper space for the plan window: its own entities and what each viewport
// shows of model space.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/record_fields.h"
#include "plan/picture/plan_index.h"
#include "plan/picture/plan_items.h"

namespace talvo::picture {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kGrid = 128;   // cells per side of the model picture's index
// Boxes mapped between model and paper are widened by this much of their
// size, for the rounding of the two ways of mapping.
constexpr double kSlack = 1e-9;
std::atomic<bool> shareViewports{true};

// The model items by cells of their extents, so that a viewport looks only
// at what may fall inside it.
class ItemGrid {
public:
    explicit ItemGrid(const PlanPicture& model) {
        // Viewports cut items one by one: shared blocks are laid out, the
        // rest taken as they are.
        for (const PlanItem& item : model.items)
            ForEachPlacedItem(item, nullptr, [&](const PlanItem& it) {
                if (&it == &item) {
                    items_.push_back(&item);
                } else {
                    placed_.push_back(it);
                    items_.push_back(&placed_.back());
                }
            });
        stamp_.assign(items_.size(), 0);
        const PlanBounds& b = model.bounds;
        if (b.empty) return;
        x0_ = b.minX, y0_ = b.minY;
        cw_ = std::max((b.maxX - b.minX) / kGrid, 1e-9);
        ch_ = std::max((b.maxY - b.minY) / kGrid, 1e-9);
        cells_.resize(kGrid * kGrid);
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const PlanItem& it = *items_[i];
            if (it.points.empty()) continue;
            double lx = it.points[0].x, hx = lx, ly = it.points[0].y, hy = ly;
            for (const PlanPoint& p : it.points) lx = std::min(lx, p.x), hx = std::max(hx, p.x), ly = std::min(ly, p.y), hy = std::max(hy, p.y);
            lx -= it.Radius(), ly -= it.Radius(), hx += it.Radius(), hy += it.Radius();
            for (int cy = Cell(ly, y0_, ch_); cy <= Cell(hy, y0_, ch_); ++cy)
                for (int cx = Cell(lx, x0_, cw_); cx <= Cell(hx, x0_, cw_); ++cx)
                    cells_[static_cast<std::size_t>(cy * kGrid + cx)].push_back(static_cast<std::uint32_t>(i));
        }
    }
    // The items near the box, in drawing order.
    template <class F>
    void Visit(double lx, double ly, double hx, double hy, F&& f) {
        if (cells_.empty()) return;
        ++round_;
        std::vector<std::uint32_t> near;
        for (int cy = Cell(ly, y0_, ch_); cy <= Cell(hy, y0_, ch_); ++cy)
            for (int cx = Cell(lx, x0_, cw_); cx <= Cell(hx, x0_, cw_); ++cx)
                for (std::uint32_t i : cells_[static_cast<std::size_t>(cy * kGrid + cx)])
                    if (stamp_[i] != round_) {
                        stamp_[i] = round_;
                        near.push_back(i);
                    }
        std::sort(near.begin(), near.end());
        for (std::uint32_t i : near) f(*items_[i]);
    }

private:
    static int Cell(double v, double origin, double size) {
        const double c = std::floor((v - origin) / size);
        return static_cast<int>(std::clamp(c, 0.0, double(kGrid - 1)));
    }
    std::vector<const PlanItem*> items_;   // in drawing order
    std::deque<PlanItem> placed_;          // the items of shared blocks, laid out
    std::vector<std::vector<std::uint32_t>> cells_;
    std::vector<unsigned> stamp_;
    unsigned round_ = 0;
    double x0_ = 0, y0_ = 0, cw_ = 1, ch_ = 1;
};

// Liang-Barsky: the part of segment a-b inside the box, if any.
bool Clip(PlanPoint& a, PlanPoint& b, double lx, double ly, double hx, double hy) {
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x - lx, hx - a.x, a.y - ly, hy - a.y};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const PlanPoint s{a.x + t0 * dx, a.y + t0 * dy}, e{a.x + t1 * dx, a.y + t1 * dy};
    a = s, b = e;
    return true;
}

// Calls add with what a model item shows through the viewport: strokes cut
// at its edges, fills whole inside it (else their outlines cut), and
// anything else whole where its anchor lies inside.
template <class Add>
void ShowThrough(const PlanViewport& v, const PlanItem& it, Add&& add) {
    const double lx = v.frame.minX, ly = v.frame.minY, hx = v.frame.maxX, hy = v.frame.maxY;
    auto addClipped = [&](PlanPoint a, PlanPoint b) {
        a = v.ToPaper(a);
        b = v.ToPaper(b);
        if (!Clip(a, b, lx, ly, hx, hy)) return;
        PlanItem seg;
        seg.points = {a, b};
        seg.rgb = it.rgb;
        seg.handle = it.handle;
        add(std::move(seg));
    };
    if (it.points.empty()) return;
    if (it.kind == PlanItem::Kind::Polyline) {
        const std::size_t n = it.points.size();
        const std::size_t segments = it.closed && n > 2 ? n : n - 1;
        for (std::size_t k = 0; k < segments; ++k) addClipped(it.points[k], it.points[(k + 1) % n]);
        return;
    }
    if (it.kind == PlanItem::Kind::Segments) {
        for (std::size_t k = 0; k + 1 < it.points.size(); k += 2) addClipped(it.points[k], it.points[k + 1]);
        return;
    }
    if (it.kind == PlanItem::Kind::Fill) {
        PlanItem copy = it;
        bool inside = true;
        for (PlanPoint& p : copy.points) {
            p = v.ToPaper(p);
            inside = inside && p.x >= lx && p.x <= hx && p.y >= ly && p.y <= hy;
        }
        if (inside) {
            add(std::move(copy));
            return;
        }
        std::uint32_t begin = 0;
        for (std::uint32_t end : it.RingEnds()) {
            for (std::uint32_t k = begin; k < end && end <= it.points.size(); ++k)
                addClipped(it.points[k], it.points[k + 1 < end ? k + 1 : begin]);
            begin = end;
        }
        return;
    }
    const PlanPoint at = v.ToPaper(it.points[0]);
    if (at.x < lx || at.x > hx || at.y < ly || at.y > hy) return;
    PlanItem copy = it;
    const double s = v.scale, tw = v.twist;
    copy.points = {at};
    // Only what the viewport changes of the kind, so that the copy keeps the
    // small form of its item (a twisted circle has no rotation to turn).
    copy.SetRadius(copy.Radius() * s);
    switch (it.kind) {
    case PlanItem::Kind::Arc:
        copy.SetStartAngle(copy.StartAngle() + tw * 180 / kPi);
        copy.SetEndAngle(copy.EndAngle() + tw * 180 / kPi);
        break;
    case PlanItem::Kind::Text: {
        PlanItemExtra::Look look = copy.TextLook();
        look.height *= s;
        look.pitch *= s;
        look.fitWidth *= s;
        look.rotation += tw * 180 / kPi;
        copy.SetLook(look);
        break;
    }
    default:
        break;
    }
    add(std::move(copy));
}

PlanBox Widened(const PlanBox& b) {
    const double by = kSlack * (std::max({std::abs(b.minX), std::abs(b.maxX), std::abs(b.minY), std::abs(b.maxY)}) +
                                (b.maxX - b.minX) + (b.maxY - b.minY));
    return {b.minX - by, b.minY - by, b.maxX + by, b.maxY + by};
}

// The model box that holds every model point the viewport shows in a paper box.
PlanBox ToModel(const PlanViewport& v, const PlanBox& b) {
    PlanBox out{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (auto [x, y] : {std::pair{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}}) {
        const double px = (x - v.cx) / v.scale + v.vx, py = (y - v.cy) / v.scale + v.vy;
        const double mx = v.cosT * px + v.sinT * py + v.tx, my = -v.sinT * px + v.cosT * py + v.ty;
        out.minX = std::min(out.minX, mx), out.maxX = std::max(out.maxX, mx);
        out.minY = std::min(out.minY, my), out.maxY = std::max(out.maxY, my);
    }
    return out;
}

bool Meets(const PlanBox& a, const PlanBox& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

void AddBox(PlanBox& to, const PlanBox& b) {
    to.minX = std::min(to.minX, b.minX);
    to.minY = std::min(to.minY, b.minY);
    to.maxX = std::max(to.maxX, b.maxX);
    to.maxY = std::max(to.maxY, b.maxY);
}

// Calls add with the viewport's items whose box may meet `within` (paper;
// all with none), in the model's drawing order.
template <class Add>
void WalkViewport(const PlanViewport& v, const PlanBox* within, Add&& add) {
    if (!v.model) return;
    PlanBox query = Widened(v.window);
    if (within) {
        const PlanBox seen = Widened(ToModel(v, *within));
        query = {std::max(query.minX, seen.minX), std::max(query.minY, seen.minY), std::min(query.maxX, seen.maxX),
                 std::min(query.maxY, seen.maxY)};
        if (!(query.minX <= query.maxX && query.minY <= query.maxY)) return;
    }
    const PlanPicture& model = *v.model;
    PlanItems::Walk items(model.items);
    for (std::uint32_t i : model.Query(query)) {
        const PlanItem& item = items[i];
        if (item.kind == PlanItem::Kind::Instance)
            ForEachPlacedItem(item, &query, [&](const PlanItem& placed) { ShowThrough(v, placed, add); });
        else
            ShowThrough(v, item, add);
    }
}

}  // namespace

void ShareViewports(bool on) { shareViewports = on; }

void ForEachViewportItem(const PlanViewport& viewport, const PlanBox* within,
                         const std::function<void(const PlanItem&)>& visit) {
    WalkViewport(viewport, within, [&](PlanItem&& item) {
        if (!within || Meets(ItemBox(item), *within)) visit(item);
    });
}

namespace {

// Paper space's entities, made by `makePaper` with room for the boxes to
// follow, with each viewport's outline and what it shows of the model
// picture, made by `makeModel` (or built whole when it gives none) once a
// viewport shows it. The viewports' items are made first: their boxes then
// join the paper-space ones without moving them all (a copy as large as
// the drawing's paper space).
PlanPicture AddViewports(const std::function<PlanPicture(std::size_t room)>& makePaper, const cad::Drawing& drawing,
                         const std::function<std::shared_ptr<const PlanPicture>()>& makeModel) {
    PlanBounds bounds;   // of the viewports' items
    struct Run {
        std::vector<PlanItem> items;
        std::vector<PlanBox> boxes;
    };
    std::vector<Run> runs;
    std::size_t room = 0;
    std::shared_ptr<const PlanPicture> model;
    const bool share = shareViewports;
    bool used = false;
    std::unique_ptr<ItemGrid> grid;
    std::vector<PlanItem> shown;   // since the last run
    std::vector<PlanBox> boxes;    // of those
    auto add = [&](PlanItem item) {
        for (const PlanPoint& p : item.points) {
            bounds.Add(p.x - item.Radius(), p.y - item.Radius());
            bounds.Add(p.x + item.Radius(), p.y + item.Radius());
        }
        boxes.push_back(ItemBox(item));
        shown.push_back(std::move(item));
    };
    // The viewports' items join the picture in runs, each indexed: one
    // vector of them all would be moved whole each time it grows.
    auto endRun = [&] {
        if (shown.empty()) return;
        shown.shrink_to_fit();   // kept as long as the picture
        room += boxes.size();
        runs.push_back({std::move(shown), std::move(boxes)});
        shown = {};
        boxes = {};
    };
    for (const auto& e : drawing.entities) {
        if (shown.size() >= (1u << 16)) endRun();
        if (!e || e->erased || e->Type() != "VIEWPORT" || cad::FieldInt(*e, 67, 0) != 1) continue;
        // The viewport of paper space itself (id 1) frames the sheet, not a view.
        if (cad::FieldInt(*e, 69, 2) == 1) continue;
        const double cx = cad::FieldReal(*e, 10, 0), cy = cad::FieldReal(*e, 20, 0);
        const double w = cad::FieldReal(*e, 40, 0), h = cad::FieldReal(*e, 41, 0);
        if (!(w > 0) || !(h > 0)) continue;
        const double lx = cx - w / 2, hx = cx + w / 2, ly = cy - h / 2, hy = cy + h / 2;
        PlanItem frame;
        frame.points = {{lx, ly}, {hx, ly}, {hx, hy}, {lx, hy}};
        frame.closed = true;
        frame.rgb = 0x808080;
        frame.handle = e->Handle();
        add(frame);
        if (cad::FieldInt(*e, 68, 1) <= 0) continue;   // display off

        const double vh = cad::FieldReal(*e, 45, h);
        if (!(vh > 0)) continue;
        auto viewport = std::make_shared<PlanViewport>();
        PlanViewport& v = *viewport;
        v.cx = cx, v.cy = cy;
        v.scale = h / vh;
        v.twist = cad::FieldReal(*e, 51, 0) * kPi / 180;
        v.cosT = std::cos(v.twist), v.sinT = std::sin(v.twist);
        v.tx = cad::FieldReal(*e, 17, 0), v.ty = cad::FieldReal(*e, 27, 0);
        v.vx = cad::FieldReal(*e, 12, 0), v.vy = cad::FieldReal(*e, 22, 0);
        v.frame = {lx, ly, hx, hy};
        v.window = ToModel(v, v.frame);
        if (!model && makeModel) model = makeModel();
        if (!model) model = std::make_shared<const PlanPicture>(BuildPlanPicture(drawing));
        if (!share) {
            if (!grid) grid = std::make_unique<ItemGrid>(*model);
            grid->Visit(v.window.minX, v.window.minY, v.window.maxX, v.window.maxY,
                        [&](const PlanItem& it) { ShowThrough(v, it, add); });
            continue;
        }
        v.model = model;
        used = true;
        // What it shows counts in the extents, and its box holds all of it.
        v.box = {INFINITY, INFINITY, -INFINITY, -INFINITY};
        bool any = false;
        WalkViewport(v, nullptr, [&](PlanItem&& item) {
            for (const PlanPoint& p : item.points) {
                bounds.Add(p.x - item.Radius(), p.y - item.Radius());
                bounds.Add(p.x + item.Radius(), p.y + item.Radius());
            }
            AddBox(v.box, ItemBox(item));
            any = true;
        });
        if (!any) continue;
        PlanItem item;
        item.kind = PlanItem::Kind::Instance;
        item.handle = e->Handle();
        auto instance = std::make_shared<PlanInstance>();
        instance->viewport = std::move(viewport);
        item.SetInstance(std::move(instance));
        boxes.push_back(ItemBox(item));
        shown.push_back(std::move(item));
    }
    endRun();
    PlanPicture out = makePaper(room);
    IndexPicture(out);
    out.boxes.reserve(out.boxes.size() + room);
    if (!bounds.empty) {
        out.bounds.Add(bounds.minX, bounds.minY);
        out.bounds.Add(bounds.maxX, bounds.maxY);
    }
    for (Run& run : runs) {
        out.index.push_back(std::make_shared<const PlanIndex>(run.boxes, out.items.size(), true));
        out.boxes.insert(out.boxes.end(), run.boxes.begin(), run.boxes.end());
        out.items.AddRun(std::move(run.items));
        run.boxes = {};
    }
    out.indexed = out.items.size();
    out.paper = true;
    if (used) out.model = std::move(model);
    return out;
}

}  // namespace

PlanPicture BuildPaperPicture(const cad::Drawing& drawing) {
    return AddViewports([&](std::size_t room) { return BuildPaperSpaceItems(drawing, 0, room); }, drawing, nullptr);
}

PlanPicture UpdatePaperPicture(const PlanPicture& previous, const cad::Drawing& drawing,
                               const std::vector<std::size_t>& changed, const std::vector<std::string>& namesAdded) {
    // The model picture from the one shown until now, or the one its
    // viewports showed: both were made of the same drawing at the same time.
    const PlanPicture* model = previous.paper ? previous.model.get() : &previous;
    if (model && (previous.runs.empty() || model->runs.empty() || model->runs.back().end != previous.runs.back().end))
        model = nullptr;
    auto makeModel = [&]() -> std::shared_ptr<const PlanPicture> {
        if (!model) return nullptr;
        return std::make_shared<const PlanPicture>(UpdatePlanPicture(*model, drawing, changed, namesAdded));
    };
    return AddViewports(
        [&](std::size_t room) { return UpdatePaperSpaceItems(previous, drawing, changed, namesAdded, room); }, drawing,
        makeModel);
}

std::optional<PlanPicture> UpdatePaperPicture(const PlanPicture& previous, const cad::CadDoc& doc, std::uint64_t since) {
    if (previous.runs.empty()) return std::nullopt;
    const auto changed = doc.EntitiesChangedSince(since, previous.runs.back().end);
    if (!changed) return std::nullopt;
    return UpdatePaperPicture(previous, doc.drawing(), *changed, doc.NamesAddedSince(since));
}

}  // namespace talvo::picture
