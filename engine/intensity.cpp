#include "engine/intensity.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "common/rounding.h"
#include "engine/arithmetic.h"
#include "engine/fast_power.h"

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

namespace {

// ToSingle(RoundHalfEven(v * 100) / 100). v * 100 is exact (24 + 7
// bits). For 0 < |v| < 2^20, in the default rounding mode, which the
// engine runs in, adding and taking away 1.5 2^52 rounds it half to even;
// and n * 0.01 rounds to the single n / 100 rounds to: that quotient lies
// at least 2^-31.6 of itself from any midpoint between singles, the
// product within 2^-52 of it. Both are shorter waits than the conversions
// through an integer and the division.
constexpr double kWholeShift = 0x1.8p52;

bool HundredthsShort(float v) {
    const float size = std::fabs(v);
    return size > 0 && size < 0x1p20f;
}

float Hundredths(float v) {
    if (HundredthsShort(v)) return static_cast<float>(((static_cast<double>(v) * 100 + kWholeShift) - kWholeShift) * 0.01);
    return common::ToSingle(common::RoundHalfEven(static_cast<double>(v) * 100) / 100);
}

#if defined(__x86_64__)
// d, the formula's value, where its single is sure to be the single of the
// value through pow.
[[gnu::target("fma"), gnu::flatten]] bool FusedFormulaIntensity(int formula, double a, double b, double c, double t,
                                                                double& value) {
    const double base = formula == 0 ? t : t + b;
    const double exponent = formula == 0 ? b : c;
    if (!FastPowerTakes(base, exponent)) return false;
    const double added = formula == 0 ? c : 0;
    const double d = FastScaledPower(base, exponent, a, added);
    // pow errs by less than an ulp, 2^-52 of the power; with the roundings
    // of the product and the sum, the formula's value through pow lies
    // within 2^-51.4 (|a P| + |d|) of a P + c, and d within kFastPowerError
    // |a P| + 2^-52 |d| (|a P|, not |d|: c may cancel most of it; |d - c|
    // falls short of |a P| by no more than that; a P's own floor, 2^-1074,
    // is far below 2^-52 |d| for the d taken). The reach is over three
    // times the sum, so that d - reach and d + reach, rounded, still hold
    // the value through pow between them.
    const double reach = 0x1p-40 * (std::fabs(d - added) + std::fabs(d));
    const auto low = static_cast<float>(d - reach);
    if (!(low == static_cast<float>(d + reach) && std::fabs(d) >= 0x1p-100 && std::isfinite(low))) return false;
    value = d;
    return true;
}

// The intensity to 0.01 where the formula's single is sure. Its hundredths
// n come from d, without waiting for the single: they are the single's
// where 100 d lies farther from a half than 100 times the single's distance
// from d, which is below 100 2^-24 |d| < 2^-17 |d|.
[[gnu::target("fma"), gnu::flatten]] bool FusedLineIntensity(int formula, double a, double b, double c, double t,
                                                             float& intensity) {
    double d;
    if (!FusedFormulaIntensity(formula, a, b, c, t, d)) return false;
    const double n = __builtin_fma(d, 100, kWholeShift) - kWholeShift;   // 100 d rounded half to even
    const bool clear = std::fabs(__builtin_fma(d, 100, -n)) < 0.5 - 0x1p-16 * std::fabs(d);
    intensity = clear && std::fabs(d) < 0x1p19 ? static_cast<float>(n * 0.01) : Hundredths(static_cast<float>(d));
    return true;
}
#endif

bool QuickLineIntensity(int formula, double a, double b, double c, double t, float& intensity) {
#if defined(__x86_64__)
    if ((formula == 0 || formula == 2) && FastPowerHere()) return FusedLineIntensity(formula, a, b, c, t, intensity);
#endif
    return false;
}

}  // namespace

bool QuickFormulaIntensity(int formula, double a, double b, double c, double t, float& single) {
#if defined(__x86_64__)
    double value;
    if ((formula == 0 || formula == 2) && FastPowerHere() && FusedFormulaIntensity(formula, a, b, c, t, value)) {
        single = static_cast<float>(value);
        return true;
    }
#endif
    return false;
}

bool CurveInOrder(const model::IntensityCurve& k) {
    return k.T1 < k.T2 && k.T2 < k.T3 && k.I1 > k.I2 && k.I2 > k.I3;
}

double CurveIntensity(const model::IntensityCurve& k, double t) {
    if (t < k.T1) t = k.T1;
    if (t <= k.T2)
        return Exp((Log(t) - Log(k.T1)) * (Log(k.I2) - Log(k.I1)) / (Log(k.T2) - Log(k.T1)) + Log(k.I1));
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

// Out of line, so that the quick way keeps its values in registers.
[[gnu::noinline]] void SetFormulaIntensity(int formula, double a, double b, double c, double t, const char* values,
                                           int storm, model::SewerLine& s) {
    try {
        s.Inten = common::ToSingle(FormulaIntensity(formula, a, b, c, t));
    } catch (const std::exception&) {
        throw ArithmeticFault(IntensityOverflow(values, storm, t));
    }
}

// False, with Inten untouched, when the curve is out of order.
[[gnu::noinline]] bool SetCurveIntensity(const model::IntensityCurve& k, double t, int storm, model::SewerLine& s) {
    if (!CurveInOrder(k)) return false;
    try {
        s.Inten = common::ToSingle(CurveIntensity(k, t));
    } catch (const std::exception&) {
        throw ArithmeticFault(IntensityOverflow("of the curve", storm, t));
    }
    return true;
}

}  // namespace

bool SetLineIntensity(model::ProjectSettings& p, model::SewerLine& s, double t) {
    if (p.Rain1.IntTc <= p.Rain1.MinTc) p.Rain1.IntTc = 180;
    if (p.Rain2.IntTc <= p.Rain2.MinTc) p.Rain2.IntTc = 180;
    const int formula = p.IntensityFormula;
    const bool period1 = s.Period == p.Rain1.ReturnPeriod;
    const bool period2 = !period1 && s.Period == p.Rain2.ReturnPeriod;
    if (formula >= 0 && formula <= 2 && (period1 || period2)) {
        const model::RainData& r = period1 ? p.Rain1 : p.Rain2;
        const bool first = period1 ? (s.CT < r.IntTc) : (t < r.IntTc);
        const double a = first ? r.A1 : r.A2, b = first ? r.B1 : r.B2, c = first ? r.C1 : r.C2;
        if (QuickLineIntensity(formula, a, b, c, t, s.Inten)) return true;
        SetFormulaIntensity(formula, a, b, c, t, first ? "A1, B1, C1" : "A2, B2, C2", period1 ? 1 : 2, s);
    } else if (formula == 3 && (period1 || period2)) {
        if (!SetCurveIntensity(period1 ? p.Curve1 : p.Curve2, t, period1 ? 1 : 2, s)) return false;
    }
    s.Inten = Hundredths(s.Inten);
    return true;
}

}  // namespace talvo::engine
