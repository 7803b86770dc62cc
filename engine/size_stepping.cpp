/*
 * Moves a line to a neighbouring row of its size table, and separately works out the slope the
 * next smaller pipe would need. The step writes the new size into the line's record; the slope
 * calculation returns its proposal in a SmallerPipe and leaves the line as it was. Rows count from
 * 1, the smallest size.
 */
#include "engine/size_stepping.h"

#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "engine/arithmetic.h"
#include "engine/option_code.h"
#include "engine/partial_flow.h"

namespace talvo::engine {

void StepLineSize(Engine& e, std::string_view key, std::int32_t line) {
    if (!e.d.IsLine(line)) return;
    model::SewerLine& s = e.Line(line);
    // A line without size holds no row to step from: it steps to the first.
    if (!(s.Dia > 0)) {
        if (key != "F2") return;
        if (IsCanal(s) && e.CanalCount() > 0) s.Dia = e.CanalRowAt(1).BedWidth;
        if (!IsCanal(s) && e.DiaCount() > 0) s.Dia = e.DiaRowAt(1).Dia;
        return;
    }
    if (IsCanal(s)) {
        const std::int32_t k = model::FindCanalRow(e.d, s.Dia);
        if (key == "aF2" && k > 1) s.Dia = e.CanalRowAt(k - 1).BedWidth;
        if (key == "F2" && k < e.CanalCount()) s.Dia = e.CanalRowAt(k + 1).BedWidth;
    } else if (key == "F2") {
        const std::int32_t k = e.DiaRowIndex(s.Dia);
        if (k < e.DiaCount()) s.Dia = e.DiaRowAt(k + 1).Dia;
    }
}

SmallerPipe CalcSmallerPipeSlope(Engine& e, std::int32_t line) {
    const model::SewerLine& s = e.Line(line);
    SmallerPipe out{s.Slope, s.Dia, true};
    const double n = PipeLineN(e, s, s.Dia);
    e.d.CurrentN = n;
    const std::int32_t u = e.Up(line);
    double largestIn = e.Line(u).Dia;
    if (u > 0) {
        largestIn = std::max<double>(largestIn, e.Line(e.Up2(u)).Dia);
        largestIn = std::max<double>(largestIn, e.Line(e.Up3(u)).Dia);
    }
    const std::int32_t k = e.DiaRowIndex(s.Dia);
    // Row 1 has no smaller neighbour and 0 means no row was found. An inflow of equal size also
    // blocks the change: inflows of 200 and 300 keep a 300 line at 300.
    if (k == 1 || k == 0 || largestIn == s.Dia) return out;
    const double dia = e.DiaRowAt(k - 1).Dia;
    const double h = e.DiaRowFor(dia).MaxHD;
    // Refused for a depth limit below half full: no smaller pipe can be
    // taken, so the line keeps its own slope and diameter.
    if (h < 0.5) return out;
    out.dia = dia;
    // Water angle in radians, fitted from the depth ratio: h = 0.5 gives about 3.145, close to pi.
    const double theta =
        std::sqrt((0.0077222766 + 15.773371 * h - 13.845662 * h * h) / (1 - 1.2602747 * h + 0.31362942 * h * h));
    const double area = theta / 2 / common::kPi - std::sin(theta) / 2 / common::kPi;
    const double rho = 1 - std::sin(theta) / theta;
    // Part-full over full-bore flow by Manning, about 0.5 at half full, so a design flow of 50
    // needs a full-bore capacity near 100.
    const double flowRatio = std::pow(rho, 2.0 / 3.0) * area;
    const double required = Div(e.Result(line).Qd, flowRatio);
    if (!(required > 0)) {
        // out.dia already holds the smaller size here, while out.slope is still the line's own.
        out.slopeWritten = false;
        return out;
    }
    const double root = required / (1000 * ManningFactor(n) * DiaPower(dia));
    const double slope = root * root;
    // A slope of 0.00324 rounds to 0.0032 and returns as 0.0037.
    out.slope = common::RoundHalfEven(10000 * slope) / 10000 + 0.0005;
    return out;
}

}  // namespace talvo::engine
