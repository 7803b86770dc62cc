#pragma once
// Rainfall intensity (mm/h) at a duration (min): the three intensity
// formulas with a coefficient set, and the three-point intensity curve
// (straight lines between the points on logarithmic scales).

#include "model/records.h"

namespace talvo::engine {

// formula 0: A t^B + C; 1: exp(A (ln t)^2 + B ln t + C); 2: A (t + B)^C.
// ArithmeticFault when the formula has no value at t.
double FormulaIntensity(int formula, double a, double b, double c, double t);

// Durations rising and intensities falling: T1 < T2 < T3, I1 > I2 > I3.
bool CurveInOrder(const model::IntensityCurve& curve);

// Intensity from a curve in order; a duration below T1 counts as T1, one
// beyond T3 extends the last segment.
double CurveIntensity(const model::IntensityCurve& curve, double t);

}  // namespace talvo::engine
