/*
 * Rounds to decimals by scaling with a power of ten and back, and throws for the inline range
 * checks.
 */
#include "common/rounding.h"

namespace talvo::common {

void ThrowOverflow() { throw OverflowError("Overflow"); }

double PowerOfTen(int d) {
    static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (d >= 0 && d <= 22) return kExact[d];
    return std::pow(10.0, d);
}

double RoundToDecimals(double v, int decimals) {
    const double scale = PowerOfTen(decimals);
    // 0.125 to two places: 12.5 goes to the even 12, giving 0.12.
    return RoundHalfEven(v * scale) / scale;
}

}  // namespace talvo::common
