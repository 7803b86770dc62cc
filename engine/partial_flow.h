#pragma once
// Partial-flow hydraulics of circular pipes by Manning's formula: full-bore
// capacity, the central angle of the water surface at a flow (Newton's method
// on Manning's equation), velocity and depth ratio at the design flow, and
// the Manning n that each routine uses for a line.

#include <cstdint>
#include <limits>
#include <optional>

#include "engine/engine.h"

namespace talvo::engine {

// (D/1000)^(8/3) for a diameter of `diaMm`.
double DiaPower(double diaMm);

// 3.14159 / (n 4^(5/3)): capacity = 1000 sqrt(S) (D/1000)^(8/3) x this, l/s.
double ManningFactor(double n);
// Full-bore capacity, l/s, of a pipe of `diaMm` at slope `slope`, not
// rounded; DivideByZero for n = 0.
double FullBoreCapacity(double diaMm, double slope, double n);
// The same rounded down to 0.01 l/s, as the flow ratio uses it.
double RoundedFullBoreCapacity(double diaMm, double slope, double n);

struct AngleSolution {
    double theta = 0;
    int iterations = 0;
    bool converged = false;
};
// Central angle (radians) of the water surface in a pipe of radius r (m) at
// slope S carrying v m3/s with roughness n: Newton from 3.14159, stopping when
// a step is below `tolerance` or after `maxIterations` (then the last value).
AngleSolution SolvePartialFlowAngle(double r, double slope, double n, double v, int maxIterations,
                                    double tolerance = 0.001);

// Depth ratio h/D of a central angle.
double DepthRatioOfAngle(double theta);
// Ratio of the depth-dependent Manning n to the full-pipe n at depth ratio f.
double NRatioCurve(double f);
// Empirical curve of the flow ratio, 0 < q <= 1.
float EvalPartialFlowCurve(double q);
float CalcArcCos(double x);

// The n of a pipe line: the number after "N" in its code when it lies in
// 0.01..0.04, else the n of the table row for `dia`.
double PipeLineN(const Engine& e, const model::SewerLine& s, double dia);
// The n of an existing ("E") or full-flow ("F") line in the hydraulics:
// after "N", or the whole code read as a number; 0.013 outside 0.01..0.03.
double FixedLineN(const model::SewerLine& s);
// Whether the line's n comes from its code alone (an "E" or "F" line).
bool HasFixedN(const model::SewerLine& s);

// The routines below read a line with one n, the one its hydraulics use:
// FixedLineN for an "E" or "F" line, else PipeLineN of its own size. A pipe
// whose size no table row serves and whose code gives no n has none.

// The flow ratio of a flow in a pipe of no capacity: one laid flat or
// rising carries no flow by gravity, and runs full under any flow.
inline constexpr double kNoCapacityRatio = std::numeric_limits<double>::infinity();

// Q / rounded full-bore capacity of the line, with its n; 0 for Q = 0; no
// value for a canal, a line without a size or an n. A sized pipe of zero
// capacity (laid without fall) gives kNoCapacityRatio. Sets CurrentN.
std::optional<double> CalcFullFlowRatio(Engine& e, double q, std::int32_t line);
// The same, 0 where it has no value.
double FullFlowRatioOrZero(Engine& e, double q, std::int32_t line);
// The one decision of a pipe running full: its flow `q` reaches its
// full-bore capacity as the flow ratio rounds it, with its own n.
bool ReachesFullBore(Engine& e, double q, std::int32_t line);
// Whether a line runs full as it lies, before its hydraulics run: its
// design flow reaches its full-bore capacity, and it is no full-flow ("F")
// line, whose hydraulics first give it the slope that carries its flow.
bool RunsFullAsLaid(Engine& e, std::int32_t line);

// Central angle of the water surface of the line at Q (at the capacity when
// overloaded), no value when overloaded by 10 % or more. Writes WaterDepth and DiaM
// of the line and the n ratio.
std::optional<double> CalcPartialFlowAngle(Engine& e, double q, double& nratio, std::int32_t line);
// Velocity and depth ratio of the line at its design flow, on the record's
// own Qd, Vd, Slope and Dia; full-bore slope of an "F" line. A pipe whose
// flow reaches the full-bore capacity (ReachesFullBore) runs full
// (RunFull); one without an n is left as it is.
void CalcLineHydraulics(Engine& e, std::int32_t line, double& yD);
// A pipe at or over its full-bore capacity runs full: its water depth is its
// diameter (y/D 1) and its velocity the flow over the full area. Nothing
// for a line without a size.
void RunFull(Engine& e, std::int32_t line);
// The velocity and depth of a pipe line once its size and slope are set:
// part full below its full-bore capacity (CalcLineHydraulics), full at or
// over it (RunsFullAsLaid). True when it ran CalcLineHydraulics.
bool LineHydraulics(Engine& e, std::int32_t line);
// The same for a pipe line without "E" or "F" in its code whose angle at
// its design flow, CalcPartialFlowAngle's answer about the line as it
// stands (with its n ratio `nr`), is solved already.
void PipeHydraulicsAtAngle(Engine& e, std::int32_t line, const std::optional<double>& theta, double nr);

}  // namespace talvo::engine
