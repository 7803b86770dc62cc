/*
 * Scales the table's minimum slope by the full pipe's hydraulic radius over that of the part-full
 * pipe, whose water angle is solved from design flow, slope and n.
 */
#include "engine/self_cleansing.h"

#include <cmath>

#include "common/rounding.h"
#include "engine/arithmetic.h"
#include "engine/option_code.h"
#include "engine/partial_flow.h"

namespace talvo::engine {

std::optional<double> CalcSelfCleansingSlope(Engine& e, std::int32_t line) {
    const model::SewerLine& s = e.Line(line);
    const model::LineResult& res = e.Result(line);
    if (IsCanal(s)) return std::nullopt;
    if (res.Qd == 0) return std::nullopt;
    // A line without size has no row; one beyond the table no minimum slope.
    const std::int32_t k = s.Dia > 0 ? e.DiaRowIndex(s.Dia) : 0;
    if (k == 0) return std::nullopt;
    const model::DiaRow& row = e.DiaRowAt(k);
    const double n = CodeNOr(s, row.N);
    e.d.CurrentN = n;
    const double sMin = row.MinSlope;
    const double qFull = RoundedFullBoreCapacity(s.Dia, sMin, n);
    if (Div(res.Qd, qFull) > 1) {
        e.d.StopFlag = "esc";
        e.d.StopCause = "its self-cleansing slope found the flow above the full-bore capacity at the minimum slope";
        e.d.StopLine = line;
        return sMin;
    }
    double q = static_cast<float>(res.Qd / 1000.0);
    // Millimetres to metres, halved: a 300 mm pipe gives 0.15.
    const double r = static_cast<float>(s.Dia / 2.0 / 1000.0);
    if (!(s.Slope > 0)) return std::nullopt;
    AngleSolution a = SolvePartialFlowAngle(r, s.Slope, n, q, kNewtonLimit);
    if (e.NVariable()) {
        // With a variable n the first angle only supplies the depth for the flow's correction
        // factor; the second solve is final.
        q *= NRatioCurve(DepthRatioOfAngle(a.theta));
        a = SolvePartialFlowAngle(r, s.Slope, n, q, kNewtonLimit);
    }
    // The divisor is the part-full radius relative to full: 1 at half full (angle pi), about 0.36
    // at pi/2, which asks for 2.75 times the minimum slope.
    return Div(sMin, 1 - std::sin(a.theta) / a.theta);
}

}  // namespace talvo::engine
