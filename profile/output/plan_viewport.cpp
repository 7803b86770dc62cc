#include "profile/output/plan_viewport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "cad/cad_app.h"
#include "cad/cad_errors.h"
#include "cad/procedures/document_prologue.h"
#include "cad/record_fields.h"
#include "common/print_form.h"
#include "profile/output/output_marks.h"

namespace talvo::profile::output {

namespace {

constexpr double kDeg = 180 / 3.14;

// The line at a profile position, or 0 when the position names none.
std::int32_t LineAt(const model::ProjectData& d, std::int32_t pos) {
    if (pos < 1 || pos >= static_cast<std::int32_t>(d.LineLinks.size())) return 0;
    const std::int32_t line = d.LineLinks[static_cast<std::size_t>(pos)].PosLine;
    return d.IsLine(line) && line < static_cast<std::int32_t>(d.SewerLines.size()) ? line : 0;
}

const model::PathRow* PathOf(const model::ProjectData& d, std::int32_t line) {
    const std::int32_t p = d.LineLinks[static_cast<std::size_t>(line)].Path;
    if (p < 1 || p >= static_cast<std::int32_t>(d.PathTable.size())) return nullptr;
    return &d.PathTable[static_cast<std::size_t>(p)];
}

struct Extents {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    void Add(double x, double y) {
        minX = std::min(minX, x), minY = std::min(minY, y);
        maxX = std::max(maxX, x), maxY = std::max(maxY, y);
    }
    bool Empty() const { return minX > maxX; }
    // Whether the points are surely no wider than `limit` across any
    // direction, as WidthAcross reckons it: the box's width plus height
    // bounds that width, with room for its rounding. False when unsure.
    bool SurelyWithin(double limit) const {
        const double size = std::max(std::abs(minX), std::abs(maxX)) + std::max(std::abs(minY), std::abs(maxY));
        return (maxX - minX) + (maxY - minY) + 1e-9 * (size + 1) < limit;
    }
};

// Whether the group's plan is wider than `limit` across the direction
// theta (degrees): it must fit the strip once the viewport turns the group
// along the band. The width only grows with each point, so the first
// point past the limit settles it.
bool WiderThan(const std::vector<cad::Point3>& points, double theta, double limit) {
    const double r = theta * 3.14159 / 180;
    const double nx = -std::sin(r), ny = std::cos(r);
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const cad::Point3& p : points) {
        const double v = p.x * nx + p.y * ny;
        lo = std::min(lo, v), hi = std::max(hi, v);
        if (hi - lo > limit) return true;
    }
    return false;
}


class GroupDrawer {
public:
    GroupDrawer(PlanStripServices& s, PlanBand& b) : s_(s), b_(b), m_(s.memo ? *s.memo : own_) {}

    void Draw(const model::SewerLine& line, double refX, double refY, double endX, double endY, const Extents& ext) {
        cad::CadDoc& doc = *s_.doc;
        doc.SetActiveSpace(cad::ActiveSpaceKind::PaperSpace);
        const double h = b_.planHeight;
        const cad::Point3 p1{b_.insert.x + b_.x - 2.5, b_.insert.y + h / 2 + b_.bandY, 0};
        const cad::Point3 p2{b_.insert.x + b_.xNext, p1.y, 0};
        const cad::Point3 c{(p1.x + p2.x) / 2, p1.y + 3, 0};
        const cad::Point3 t{p1.x + 0.3, c.y + h / 2 + 0.2, 0};
        const cad::Point3 n{p1.x + 2, c.y + h / 5, 0};
        // The layer is made at the first group, where it always was; its
        // spelling stays for the band (for the command, with a shared memo).
        if (m_.pview.empty()) m_.pview = doc.Layers().Add("Pview").Name();
        const std::string& pview = m_.pview;

        cad::Space paper = doc.PaperSpace();
        if (const cad::XDataGroup* mark = m_.mark.Ready()) {
            // Built whole, as the calls below leave it.
            if (!m_.batch) m_.batch.emplace(paper);
            cad::EntityBatch::TextLook look;
            look.height = 0.6;
            look.layer = m_.batch->Layer(pview);
            look.colour = 3;
            look.xdata = mark;
            m_.batch->AddText(line.LatName.Blanked(), t, look);
        } else {
            // The first label makes the mark ready where it always did.
            cad::Text label = paper.AddText(line.LatName.Blanked(), t, 0.6);
            label.SetLayer(pview);
            label.SetColor(3);
            m_.mark.Mark(doc, label);
        }

        double angle = std::atan2(endY - refY, endX - refX);
        if (angle < 0) angle += 2 * 3.14159265358979323846;
        const double deg = angle * kDeg;
        if (const cad::XDataGroup* mark = m_.mark.Ready()) {
            // Built with its layer and mark, as the calls below leave it.
            if (!m_.batch) m_.batch.emplace(paper);
            cad::EntityBatch::InsertLook look;
            look.layer = m_.batch->Layer(pview);
            look.colour = 3;
            look.xdata = mark;
            InsertNorth(n, -deg * 3.1416 / 180, look);
        } else {
            cad::BlockReference arrow = InsertNorth(paper, n, -deg * 3.1416 / 180);
            arrow.SetColor(3);
            arrow.SetLayer(pview);
            m_.mark.Mark(doc, arrow);
        }

        // The view looks at the group's centre (the view target), its own
        // centre at the target, so the twist turns the group about it.
        // The view: turned by -deg about the group's centre, which the
        // viewport shows in its middle, at 1:10.
        cad::EntityBatch::ViewportLook view;
        view.center = c;
        view.width = 2 + std::abs(b_.xNext - b_.x);
        view.height = h;
        view.target = {(ext.minX + ext.maxX) / 2, (ext.minY + ext.maxY) / 2, 0};
        view.twist = -deg;
        view.scale = 0.1;
        view.xdata = m_.mark.Ready();
        if (view.xdata && std::isfinite(view.twist) && std::isfinite(view.target.x) && std::isfinite(view.target.y)) {
            // Built whole, as the calls below leave it.
            if (!m_.batch) m_.batch.emplace(paper);
            m_.batch->AddViewport(view);
            doc.SetMSpace(true);
        } else {
            cad::Viewport vp = paper.AddPViewport(c, view.width, h, {0, 0, 0});
            vp.SetDisplayOn(true);
            doc.SetMSpace(true);
            vp.SetTwistAngle(view.twist);
            vp.SetTarget(view.target);
            vp.SetCustomScale(*view.scale);
            m_.mark.Mark(doc, vp);
        }
        ++viewports;
    }

    int viewports = 0;

private:
    cad::BlockReference InsertNorth(cad::Space& paper, const cad::Point3& at, double rotation) {
        try {
            return paper.InsertBlock(at, "North", 1, 1, 1, rotation);
        } catch (const cad::BlockNotDefined&) {
            // Defined once from the configuration, then inserted again;
            // a second failure ends the pass.
            if (s_.defineFormats) s_.defineFormats();
            return paper.InsertBlock(at, "North", 1, 1, 1, rotation);
        }
    }

    cad::BlockReference InsertNorth(const cad::Point3& at, double rotation, const cad::EntityBatch::InsertLook& look) {
        try {
            return m_.batch->InsertBlock(at, "North", 1, 1, 1, rotation, nullptr, &look);
        } catch (const cad::BlockNotDefined&) {
            if (s_.defineFormats) s_.defineFormats();
            return m_.batch->InsertBlock(at, "North", 1, 1, 1, rotation, nullptr, &look);
        }
    }

    PlanStripServices& s_;
    PlanBand& b_;
    PlanStripMemo own_;
    PlanStripMemo& m_;
};

}  // namespace

double CalcAng(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    if (dy > 0 && dx > 0) return std::atan(dy / dx) * kDeg;
    if (dy > 0) return 90 + std::atan(std::abs(dx) / dy) * kDeg;
    if (dx > 0) return -std::atan(std::abs(dy) / dx) * kDeg;
    if (dx < 0) return 180 + std::atan(dy / dx) * kDeg;
    return 180;
}

PlanStripResult ScrPlan(const model::ProjectData& data, PlanBand& band, std::int32_t plno, std::int32_t plno1,
                        PlanStripServices& s) {
    PlanStripResult result;
    if (!band.planDraw) return result;
    if (s.esc.EscPressed()) {
        s.reporter.ShowCancelled();
        result.cancelled = true;
        return result;
    }
    const std::int32_t l0 = LineAt(data, plno);
    if (l0 == 0 || plno1 > plno) return result;
    const model::PathRow* path0 = PathOf(data, l0);
    band.direction = path0 && path0->DrawOption == 2 ? 2 : 1;
    band.startX = band.direction == 2 ? 83.4 : 8.4;
    band.x = band.xNext = band.startX;
    const double sign = band.direction == 2 ? -1 : 1;
    const bool drawing = band.plotMode == 4 && s.doc != nullptr;

    const model::SewerLine& first = data.SewerLines[static_cast<std::size_t>(l0)];
    double refX = first.X1, refY = first.Y1;
    Extents ext;
    std::vector<cad::Point3> groupPoints;
    GroupDrawer drawer(s, band);
    try {
        if (drawing) s.doc->SetActiveSpace(cad::ActiveSpaceKind::PaperSpace);
        for (std::int32_t i = plno; i >= plno1; --i) {
            const std::int32_t li = LineAt(data, i);
            if (li == 0) continue;   // a position that names no line adds nothing
            const model::SewerLine& l = data.SewerLines[static_cast<std::size_t>(li)];
            ext.Add(l.X1, l.Y1);
            ext.Add(l.X2, l.Y2);
            band.xNext += sign * l.Len / 10;
            const double endX = l.X2, endY = l.Y2;
            const model::PathRow* path = PathOf(data, li);
            const bool pathEnd = path && path->End == li;
            groupPoints.push_back({l.X1, l.Y1, 0});
            groupPoints.push_back({l.X2, l.Y2, 0});
            // A group whose box fits wherever it turns needs no turning.
            const double limit = band.planHeight * 10 + 15;
            const bool doesNotFit =
                !ext.SurelyWithin(limit) && WiderThan(groupPoints, CalcAng(refX, refY, endX, endY), limit);
            if (!(doesNotFit || i == plno1 || pathEnd)) continue;
            if (drawing) drawer.Draw(l, refX, refY, endX, endY, ext);
            if (pathEnd || i == plno1)
                band.x = band.xNext + sign * 5;
            else
                band.x = band.xNext + sign * 2;
            band.xNext = band.x;
            ext = Extents{};
            groupPoints.clear();
            if (pathEnd && i != plno1) {
                if (const std::int32_t prev = LineAt(data, i - 1)) {
                    refX = data.SewerLines[static_cast<std::size_t>(prev)].X1;
                    refY = data.SewerLines[static_cast<std::size_t>(prev)].Y1;
                }
            }
        }
    } catch (const std::exception& e) {
        if (s.showFailure) s.showFailure(e.what());
        else s.prompter.Message(e.what(), cad::Buttons::Ok);
        result.failed = true;
        result.viewports = drawer.viewports;
        return result;
    }
    result.viewports = drawer.viewports;

    band.xNext = 0;
    band.x = band.startX;
    for (std::int32_t i = plno; i >= plno1; --i) {
        const std::int32_t li = LineAt(data, i);
        band.xNext = band.x + (li ? sign * data.SewerLines[static_cast<std::size_t>(li)].Len / 10 : 0);
        if (i >= std::min<std::int32_t>(band.selectionStart, band.selectedPosition) &&
            i <= std::max<std::int32_t>(band.selectionStart, band.selectedPosition))
            band.selectionBandY = band.bandY;
        band.x = band.xNext;
    }
    band.startX = band.direction == 2 ? 83.4 : 8.4;
    if (band.rowTextHeight > 0.5) band.rowTextHeight = 0.5;
    if (band.profileType == 2 && band.tableDepth > 26 && band.bandY > 40) band.bandY += band.tableDepth - 22;
    return result;
}

bool ZoomPlanToPosition(cad::CadApp& app, const model::ProjectData& data, std::int32_t position) {
    const std::int32_t li = LineAt(data, position);
    if (li == 0) return false;
    const model::SewerLine& l = data.SewerLines[static_cast<std::size_t>(li)];
    cad::ZoomToWindow(app, {l.X1, l.Y1, 0}, {l.X2, l.Y2, 0});
    return true;
}

}  // namespace talvo::profile::output
