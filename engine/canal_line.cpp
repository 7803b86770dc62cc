// Canal step of the line design: bed width from the canal table (never
// narrower than an incoming canal), normal depth of the trapezoid by
// Newton's method, wider rows while the depth ratio is too large, flattening
// for velocity and depth, bed levels under the incoming lines, and the
// spacing of drop structures on steep ground.

#include <algorithm>
#include <cmath>
#include <string>

#include "common/rounding.h"
#include "engine/arithmetic.h"
#include "engine/canal_height.h"
#include "engine/line_steps.h"
#include "engine/option_code.h"

namespace talvo::engine {

namespace {

using common::ToSingle;

struct NormalDepth {
    double depth = 0;
    double area = 0;
    bool converged = false;
};

// Normal depth y of a trapezoid of bed width b and side slope z carrying
// q m3/s at slope S, Newton from y0. Steps that would leave the depth at or
// below zero are halved towards zero instead.
NormalDepth SolveNormalDepth(double b, double z, double q, double slope, double n, double y0) {
    const double side = std::sqrt(1 + z * z);
    const double target = Div(q * n, Sqrt(slope));
    NormalDepth out;
    double y = y0;
    for (int it = 0; it < kNewtonLimit; ++it) {
        const double area = (b + z * y) * y;
        const double perimeter = b + 2 * y * side;
        const double radius = Div(area, perimeter);
        const double dR = Div((b + 2 * z * y) * perimeter - 2 * side * area, perimeter * perimeter);
        const double r23 = Pow(radius, 2.0 / 3.0);
        const double f = area * r23 - target;
        const double df = r23 * (b + 2 * z * y) + (2.0 / 3.0) * area * Pow(radius, -1.0 / 3.0) * dR;
        double next = y - Div(f, df);
        if (!std::isfinite(next)) throw ArithmeticFault("Overflow");
        if (next <= 0) next = y / 2;
        out.area = area;
        out.depth = y;
        if (std::fabs(y - next) < 0.0001) {
            out.converged = true;
            return out;
        }
        y = next;
    }
    out.depth = y;
    out.area = (b + z * y) * y;
    return out;
}

// The section calculation: bed width, normal depth and velocity of line i,
// stepping to wider rows in design mode. Stores nothing when it fails.
void SectionCalc(Engine& e, LineWalk& w) {
    const std::int32_t i = w.line;
    model::SewerLine& s = e.Line(i);
    model::LineResult& res = e.Result(i);
    const bool design = e.DesignMode();
    const std::int32_t u = e.Up(i);
    double widest = 0;
    if (u > 0) {
        for (std::int32_t x : {u, e.Up2(u), e.Up3(u)})
            if (x > 0 && IsCanal(e.Line(x))) widest = std::max<double>(widest, e.Line(x).Dia);
    }
    std::int32_t k = widest == 0 ? 1 : model::FindCanalRow(e.d, widest);
    if (k == 0) k = 1;
    const double n = CodeNOr(s, e.CanalRowAt(k).N);
    e.d.CurrentN = n;
    const bool existing = HasOption(s, 'E');
    const bool given = GivesSize(s);
    for (;;) {
        const model::CanalRow& row = e.CanalRowAt(k);
        double dia = s.Dia;
        if (design && !existing && (!given || dia == 0)) dia = row.BedWidth;
        if (dia == 0) dia = row.BedWidth;
        e.canalSideSlope = CanalSideSlopeOf(s);
        const NormalDepth y = SolveNormalDepth(Single(dia), e.canalSideSlope, res.Qd / 1000.0, s.Slope, n, 0.05);
        if (!y.converged)
            e.ReportOnce(2, i, "Line #" + std::to_string(i) + ": canal depth not settled after " +
                                   std::to_string(kNewtonLimit) + " steps");
        const double vd = Div(Div(res.Qd, y.area), 1000);
        s.Dia = ToSingle(dia);
        s.WaterDepth = ToSingle(y.depth);
        res.Vd = ToSingle(vd);
        if (design && !given && !existing && Div(s.WaterDepth, s.Dia) > row.MaxHB) {
            if (k < e.CanalCount()) {
                ++k;
                continue;
            }
            e.sv.Log(kDataError);
            throw EndLineDesign();
        }
        return;
    }
}

// The upstream bed level of a designed canal for its section as it stands,
// of height `m`: its top `Mindep` below the ground at a head, else level
// with the top of the incoming conduit and never higher than that; a lift
// starts as a pipe's would, whatever enters it, its bed width standing in
// for a diameter.
void PlaceCanalBed(Engine& e, std::int32_t i, double m) {
    model::SewerLine& s = e.Line(i);
    const std::int32_t u = e.Up(i);
    if (u == 0) {
        s.InvUp = ToSingle(s.GrUp - s.Mindep - m);
    } else {
        const model::CanalRow& own = e.CanalRowFor(s.Dia);
        double inv = e.Line(u).InvDown;
        std::int32_t setter = u;
        for (std::int32_t side : {e.Up2(u), e.Up3(u)}) {
            if (side > 0 && e.Line(side).InvDown < inv) {
                inv = e.Line(side).InvDown;
                if (IsCanal(e.Line(side))) setter = side;
            }
        }
        double top = IsCanal(e.Line(u)) ? static_cast<double>(e.CanalRowFor(e.Line(setter).Dia).MinDepth)
                                        : e.Line(u).Dia / 1000.0;
        top = std::min<double>(top, own.MinDepth);
        s.InvUp = ToSingle(inv + top - own.MinDepth);
        if (s.InvUp > s.GrUp - s.Mindep - m) s.InvUp = ToSingle(s.GrUp - s.Mindep - m);
    }
    if (HasOption(s, 'L')) s.InvUp = ToSingle(s.GrUp - s.Mindep - s.Dia / 1000.0);
}

}  // namespace

void CanalStep(Engine& e, LineWalk& w) {
    const std::int32_t i = w.line;
    model::SewerLine& s = e.Line(i);
    model::LineResult& res = e.Result(i);
    const bool design = e.DesignMode();
    const std::int32_t u = e.Up(i);
    const bool lift = HasOption(s, 'L');
    double m = 0;

    if (!HasOption(s, 'E')) {
        s.Slope = std::max(s.Slope, e.CanalRowFor(s.Dia).MinSlope);
        DesignStep(e, w, [&] { SectionCalc(e, w); });
        for (int k = 0;; ++k) {
            const model::CanalRow& row = e.CanalRowFor(s.Dia);
            if (!(res.Vd > row.MaxVel && s.Slope > row.MinSlope && !HasOption(s, 'S') && design)) break;
            if (k == kRepairLoopLimit) {
                e.ReportOnce(1, i, "Velocity still above the limit of its size after flattening: " + LineNames(e, i));
                break;
            }
            s.Slope = ToSingle(s.Slope - 0.0005);
            DesignStep(e, w, [&] { SectionCalc(e, w); });
        }
        m = CanalHeight(e, s);
        PlaceCanalBed(e, i, m);
        s.InvDown = model::InvDownAlongSlope(s);
        if (!lift) {
            for (int k = 0; k < kRepairLoopLimit; ++k) {
                const model::CanalRow& row = e.CanalRowFor(s.Dia);
                if (!((s.GrDown - s.Mindep - m) - s.InvDown > 0.001 && s.Slope > row.MinSlope + 0.0005 &&
                      !HasOption(s, 'S') && design))
                    break;
                s.Slope = ToSingle(s.Slope - 0.0005);
                const float width = s.Dia;
                DesignStep(e, w, [&] { SectionCalc(e, w); });
                // A flatter canal may run wider or deeper: its bed is placed
                // for the section it has now, as a check of it would place it.
                const double height = CanalHeight(e, s);
                if (s.Dia != width || height != m) {
                    m = height;
                    PlaceCanalBed(e, i, m);
                }
                s.InvDown = model::InvDownAlongSlope(s);
            }
        }
    } else {
        if (s.Dia == 0) s.Dia = e.CanalRowAt(1).BedWidth;
        // Flat or rising, it has no normal depth: no flow by gravity,
        // which the criteria name.
        if (s.Slope > 0) {
            DesignStep(e, w, [&] { SectionCalc(e, w); });
        } else {
            s.WaterDepth = 0;
            res.Vd = 0;
        }
        m = CanalHeight(e, s);
        // Levels it was typed without are placed on every pass.
        if (s.InvUp == 0 || s.LevelsPlaced) {
            s.InvUp = ToSingle(s.GrUp - s.Mindep - m);
            s.LevelsPlaced = true;
        }
        s.InvDown = model::InvDownAlongSlope(s);
    }

    // Drops.
    const model::CanalRow& row = e.CanalRowFor(s.Dia);
    const double excess = common::RoundHalfEven((s.GrUp - s.InvUp - row.MinDepth) * 100.0) / 100.0;
    double dropFree = 0;
    DesignStep(e, w, [&] {
        const double g = Div(s.GrUp - s.GrDown, s.Len);
        if (excess > 0 && Single(g - s.Slope) > 0) dropFree = Div(excess, g - s.Slope);
    });
    if (dropFree <= 0) dropFree = 0;
    const double height = (s.InvDown + m) - (s.GrDown - s.Mindep);
    res.DropSpacing = s.Len;
    double drops = 0;
    if (s.Drop >= 0.1 && height > 0.1) drops = std::floor(height / s.Drop);
    if (drops > 0) {
        if (dropFree < s.Len / drops) dropFree = 0;
        res.DropSpacing = ToSingle((s.Len - dropFree) / drops);
    }
    if (s.GrDown - row.MinDepth + 0.05 < s.InvDown) {
        drops += 1;
        res.DropSpacing = ToSingle((s.Len - dropFree) / drops);
    }
    if (res.DropSpacing < 1) res.DropSpacing = s.Len;

    if (u > 0) {
        double inv = e.Line(u).InvDown;
        const std::int32_t side = e.Up2(u);
        if (side > 0 && e.Line(side).InvDown < inv) inv = e.Line(side).InvDown;
        if (inv < s.InvUp && !lift) s.InvUp = ToSingle(inv);
    }
    s.InvDown = model::InvDownAlongSlope(s);
}

}  // namespace talvo::engine
