// Paper space for the plan window: its own entities and what each viewport
// shows of model space.
#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "cad/record_fields.h"
#include "plan/picture/plan_items.h"

namespace talvo::picture {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kGrid = 128;   // cells per side of the model picture's index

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
            lx -= it.radius, ly -= it.radius, hx += it.radius, hy += it.radius;
            for (int cy = Cell(ly, y0_, ch_); cy <= Cell(hy, y0_, ch_); ++cy)
                for (int cx = Cell(lx, x0_, cw_); cx <= Cell(hx, x0_, cw_); ++cx)
                    cells_[static_cast<std::size_t>(cy * kGrid + cx)].push_back(static_cast<std::uint32_t>(i));
        }
    }
    template <class F>
    void Visit(double lx, double ly, double hx, double hy, F&& f) {
        if (cells_.empty()) return;
        ++round_;
        for (int cy = Cell(ly, y0_, ch_); cy <= Cell(hy, y0_, ch_); ++cy)
            for (int cx = Cell(lx, x0_, cw_); cx <= Cell(hx, x0_, cw_); ++cx)
                for (std::uint32_t i : cells_[static_cast<std::size_t>(cy * kGrid + cx)])
                    if (stamp_[i] != round_) {
                        stamp_[i] = round_;
                        f(*items_[i]);
                    }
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

}  // namespace

PlanPicture BuildPaperPicture(const cad::Drawing& drawing) {
    PlanPicture out = BuildPaperSpaceItems(drawing);
    PlanPicture model;
    bool modelBuilt = false;
    std::unique_ptr<ItemGrid> grid;
    std::vector<PlanItem> shown;   // of the viewport at hand
    auto add = [&](PlanItem item) {
        for (const PlanPoint& p : item.points) {
            out.bounds.Add(p.x - item.radius, p.y - item.radius);
            out.bounds.Add(p.x + item.radius, p.y + item.radius);
        }
        shown.push_back(std::move(item));
    };
    // Each viewport's items join the picture as a run of their own: one
    // vector of them all would be moved whole each time it grows.
    auto endRun = [&] {
        if (!shown.empty()) out.items.AddRun(std::move(shown));
        shown = {};
    };
    for (const auto& e : drawing.entities) {
        endRun();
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

        // Model point p shows at centre + s (R(twist) (p - target) - view centre).
        const double vh = cad::FieldReal(*e, 45, h);
        if (!(vh > 0)) continue;
        const double s = h / vh;
        const double tw = cad::FieldReal(*e, 51, 0) * kPi / 180;
        const double c = std::cos(tw), sn = std::sin(tw);
        const double tx = cad::FieldReal(*e, 17, 0), ty = cad::FieldReal(*e, 27, 0);
        const double vx = cad::FieldReal(*e, 12, 0), vy = cad::FieldReal(*e, 22, 0);
        auto toPaper = [&](PlanPoint p) {
            const double mx = p.x - tx, my = p.y - ty;
            return PlanPoint{cx + s * (c * mx - sn * my - vx), cy + s * (sn * mx + c * my - vy)};
        };
        // The viewport's window in model space: its corners mapped back.
        double mlx = INFINITY, mly = INFINITY, mhx = -INFINITY, mhy = -INFINITY;
        for (const PlanPoint& q : frame.points) {
            const double px = (q.x - cx) / s + vx, py = (q.y - cy) / s + vy;
            const double mx = c * px + sn * py + tx, my = -sn * px + c * py + ty;
            mlx = std::min(mlx, mx), mhx = std::max(mhx, mx), mly = std::min(mly, my), mhy = std::max(mhy, my);
        }
        if (!modelBuilt) {
            model = BuildPlanPicture(drawing);
            grid = std::make_unique<ItemGrid>(model);
            modelBuilt = true;
        }
        grid->Visit(mlx, mly, mhx, mhy, [&](const PlanItem& it) {
            auto addClipped = [&](PlanPoint a, PlanPoint b) {
                a = toPaper(a);
                b = toPaper(b);
                if (!Clip(a, b, lx, ly, hx, hy)) return;
                PlanItem seg;
                seg.points = {a, b};
                seg.rgb = it.rgb;
                seg.handle = it.handle;
                add(std::move(seg));
            };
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
                // Filled whole when it lies inside the viewport, else its outline cut at the edges.
                PlanItem copy = it;
                bool inside = true;
                for (PlanPoint& p : copy.points) {
                    p = toPaper(p);
                    inside = inside && p.x >= lx && p.x <= hx && p.y >= ly && p.y <= hy;
                }
                if (inside) {
                    add(std::move(copy));
                    return;
                }
                std::uint32_t begin = 0;
                for (std::uint32_t end : it.ringEnds) {
                    for (std::uint32_t k = begin; k < end && end <= it.points.size(); ++k)
                        addClipped(it.points[k], it.points[k + 1 < end ? k + 1 : begin]);
                    begin = end;
                }
                return;
            }
            const PlanPoint at = toPaper(it.points[0]);
            if (at.x < lx || at.x > hx || at.y < ly || at.y > hy) return;
            PlanItem copy = it;
            copy.points = {at};
            copy.radius *= s;
            copy.height *= s;
            copy.pitch *= s;
            copy.fitWidth *= s;
            copy.rotation += tw * 180 / kPi;
            copy.startAngle += tw * 180 / kPi;
            copy.endAngle += tw * 180 / kPi;
            add(std::move(copy));
        });
    }
    endRun();
    return out;
}

}  // namespace talvo::picture
