/*
 * Turns a duration into the rainfall intensity stored in a line's Inten. SetLineIntensity matches
 * the line's period to one of the two rains, then works from that rain's coefficients (formulas 0
 * to 2) or its curve (formula 3). Both routes store a single-precision value, which is rounded to
 * 0.01 at the end. An exception raised while computing leaves as an ArithmeticFault whose text
 * names the storm, the duration and the values used.
 */
#include "engine/intensity.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "common/rounding.h"
#include "engine/arithmetic.h"

namespace talvo::engine {

double FormulaIntensity(int formula, double a, double b, double c, double t) {
    switch (formula) {
        case 0:
            return a * Pow(t, b) + c;
        case 1: {
            const double lt = Log(t);
            return Exp(a * lt * lt + b * lt + c);
        }
        case 2:
            return a * Pow(t + b, c);
        default:
            throw ArithmeticFault("Invalid procedure call");
    }
}

bool CurveInOrder(const model::IntensityCurve& k) {
    // Strict comparisons also refuse equal times, whose equal logarithms would make a divisor in
    // CurveIntensity zero.
    return k.T1 < k.T2 && k.T2 < k.T3 && k.I1 > k.I2 && k.I2 > k.I3;
}

double CurveIntensity(const model::IntensityCurve& k, double t) {
    if (t < k.T1) t = k.T1;
    if (t <= k.T2)
        return Exp((Log(t) - Log(k.T1)) * (Log(k.I2) - Log(k.I1)) / (Log(k.T2) - Log(k.T1)) + Log(k.I1));
    // Serves the last segment and everything beyond T3. With T2 = 20, T3 = 40, I2 = 50 and I3 =
    // 25, the intensity halves as the time doubles, so t = 80 gives 12.5.
    return Exp((Log(t) - Log(k.T2)) * (Log(k.I3) - Log(k.I2)) / (Log(k.T3) - Log(k.T2)) + Log(k.I2));
}

namespace {

// Names the rainfall values of the project whose intensity is beyond what
// the records hold.
std::string IntensityOverflow(const char* values, int storm, double t) {
    char minutes[32];
    std::snprintf(minutes, sizeof minutes, "%.5g", t);
    return "Overflow: the rainfall intensity of storm " + std::to_string(storm) + " at " + minutes +
           " min, from the project's rainfall values " + values + ", is beyond the range of the records";
}

void SetFormulaIntensity(int formula, double a, double b, double c, double t, const char* values,
                                           int storm, model::SewerLine& s) {
    try {
        // The conversion stays inside the try so that a fault it raises gets the same message as
        // one from the formula.
        s.Inten = common::ToSingle(FormulaIntensity(formula, a, b, c, t));
    } catch (const std::exception&) {
        throw ArithmeticFault(IntensityOverflow(values, storm, t));
    }
}

// False, with Inten untouched, when the curve is out of order.
bool SetCurveIntensity(const model::IntensityCurve& k, double t, int storm, model::SewerLine& s) {
    if (!CurveInOrder(k)) return false;
    try {
        s.Inten = common::ToSingle(CurveIntensity(k, t));
    } catch (const std::exception&) {
        throw ArithmeticFault(IntensityOverflow("of the curve", storm, t));
    }
    return true;
}

}  // namespace

bool FormulaKnown(int formula) { return formula >= 0 && formula <= 3; }

namespace {

// The line holds its period in single precision, as it took it from the
// project: 2.33 years there is 2.33 here.
bool SamePeriod(float period, double returnPeriod) {
    // The range test comes first because casting a double beyond float's range is undefined; a NaN
    // fails it too and matches no period.
    return std::fabs(returnPeriod) <= std::numeric_limits<float>::max() &&
           period == static_cast<float>(returnPeriod);
}

}  // namespace

int RainOfPeriod(const model::ProjectSettings& p, const model::SewerLine& s) {
    return SamePeriod(s.Period, p.Rain1.ReturnPeriod) ? 1 : SamePeriod(s.Period, p.Rain2.ReturnPeriod) ? 2 : 0;
}

bool SetLineIntensity(model::ProjectSettings& p, model::SewerLine& s, double t) {
    // This writes to the project's settings, not to a copy, which is why RetimedDesign saves and
    // restores both break times.
    if (p.Rain1.IntTc <= p.Rain1.MinTc) p.Rain1.IntTc = 180;
    if (p.Rain2.IntTc <= p.Rain2.MinTc) p.Rain2.IntTc = 180;
    const int formula = p.IntensityFormula;
    const int rain = RainOfPeriod(p, s);
    const bool period1 = rain == 1;
    const bool period2 = rain == 2;
    if (formula >= 0 && formula <= 2 && (period1 || period2)) {
        const model::RainData& r = period1 ? p.Rain1 : p.Rain2;
        // A time equal to the break takes the second set: with a break of 180, 179 uses A1, B1, C1
        // and 180 uses A2, B2, C2.
        const bool first = period1 ? (s.CT < r.IntTc) : (t < r.IntTc);
        const double a = first ? r.A1 : r.A2, b = first ? r.B1 : r.B2, c = first ? r.C1 : r.C2;
        SetFormulaIntensity(formula, a, b, c, t, first ? "A1, B1, C1" : "A2, B2, C2", period1 ? 1 : 2, s);
    } else if (formula == 3 && (period1 || period2)) {
        if (!SetCurveIntensity(period1 ? p.Curve1 : p.Curve2, t, period1 ? 1 : 2, s)) return false;
    }
    // Reached with or without a matching rain; 47.126 becomes 4712.6, then 4713, then 47.13.
    s.Inten = common::ToSingle(common::RoundHalfEven(static_cast<double>(s.Inten) * 100) / 100);
    return true;
}

}  // namespace talvo::engine
