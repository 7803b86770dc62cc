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

// Whether the project's intensity formula is one the step knows (0..3).
bool FormulaKnown(int formula);

// 1 or 2 when the line's return period is that of Rain1 or (else) Rain2,
// whose rain data then give its intensity; 0 when it matches neither.
int RainOfPeriod(const model::ProjectSettings& p, const model::SewerLine& s);

// Sets s.Inten, rounded to 0.01, for duration t from the rain data of the
// line's return period (a break time at or below the minimum duration is
// set to 180 first); a period with no rain data leaves it as it was, only
// rounded. False, with Inten untouched, when that period's curve is out
// of order.
bool SetLineIntensity(model::ProjectSettings& p, model::SewerLine& s, double t);

}  // namespace talvo::engine
