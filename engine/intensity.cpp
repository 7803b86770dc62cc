#include "engine/intensity.h"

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
    return k.T1 < k.T2 && k.T2 < k.T3 && k.I1 > k.I2 && k.I2 > k.I3;
}

double CurveIntensity(const model::IntensityCurve& k, double t) {
    if (t < k.T1) t = k.T1;
    if (t <= k.T2)
        return Exp((Log(t) - Log(k.T1)) * (Log(k.I2) - Log(k.I1)) / (Log(k.T2) - Log(k.T1)) + Log(k.I1));
    return Exp((Log(t) - Log(k.T2)) * (Log(k.I3) - Log(k.I2)) / (Log(k.T3) - Log(k.T2)) + Log(k.I2));
}

}  // namespace talvo::engine
