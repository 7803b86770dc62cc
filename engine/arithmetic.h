#pragma once
// Checked arithmetic of the line design. The design treats a division by
// zero differently from other arithmetic failures (the first costs the
// line's drop and the step's result, the second ends the line's design), so
// both are exceptions of their own rather than silent infinities.

#include <cmath>
#include <stdexcept>

#include <string>

#include "common/rounding.h"

namespace talvo::engine {

struct DivideByZero : std::runtime_error {
    DivideByZero() : std::runtime_error("Division by zero") {}
};

struct ArithmeticFault : std::runtime_error {
    explicit ArithmeticFault(const char* what) : std::runtime_error(what) {}
    explicit ArithmeticFault(const std::string& what) : std::runtime_error(what) {}
};

inline double Div(double a, double b) {
    if (b == 0) throw DivideByZero();
    return a / b;
}

inline double Sqrt(double x) {
    if (!(x >= 0)) throw ArithmeticFault("Invalid procedure call");
    return std::sqrt(x);
}

inline double Log(double x) {
    if (!(x > 0)) throw ArithmeticFault("Invalid procedure call");
    return std::log(x);
}

inline double Pow(double base, double exponent) {
    if (base == 0 && exponent < 0) throw DivideByZero();
    const double r = std::pow(base, exponent);
    if (std::isnan(r)) throw ArithmeticFault("Invalid procedure call");
    if (std::isinf(r)) throw ArithmeticFault("Overflow");
    return r;
}

inline double Exp(double x) {
    const double r = std::exp(x);
    if (!std::isfinite(r)) throw ArithmeticFault("Overflow");
    return r;
}

// A value as a single-precision record field holds it.
inline double Single(double v) {
    if (std::isnan(v)) throw ArithmeticFault("Overflow");
    return static_cast<double>(common::ToSingle(v));
}

// 4^(5/3), the constant of the circular full-bore Manning formula.
inline const double kFourPow53 = std::pow(4.0, 5.0 / 3.0);

}  // namespace talvo::engine
