#pragma once
// Rounding and precision rules that stored designs depend on: halves go to the even
// neighbour, record fields are single precision, and the geometric and
// hydraulic formulas use pi as 3.14159.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace talvo::common {

// The formulas use this five-digit pi; results (slopes, angles,
// capacities) must match the designs already stored in drawings, so the
// full value is deliberately not used.
inline constexpr double kPi = 3.14159;

// A value that does not fit the integer or single-precision field it goes to.
class OverflowError : public std::overflow_error {
public:
    explicit OverflowError(const std::string& what) : std::overflow_error(what) {}
};

// Nearest whole number, a half to the even neighbour (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2). Independent of the floating-point rounding mode.
inline double RoundHalfEven(double v) {
    // From 2^52 up every double is whole; NaN and infinities stay as they are.
    if (!(std::fabs(v) < 4503599627370496.0)) return v;
    if (v == 0) return v;   // keeps the sign of -0
    // Truncation through an integer, not floor(): a call without SSE4.1.
    const auto t = static_cast<std::int64_t>(v);
    const double diff = std::fabs(v - static_cast<double>(t));   // exact, in [0, 1)
    // Decided in integers, without branches: which way a value goes is a
    // coin toss for the predictor, and printed numbers round on every call.
    // The bits of a non-negative double order as its value, so one more
    // for an odd t takes a tie (exactly 0.5) over the half and nothing else.
    constexpr std::uint64_t kHalfBits = 0x3FE0000000000000;   // 0.5
    const std::int64_t away = std::bit_cast<std::uint64_t>(diff) + static_cast<std::uint64_t>(t & 1) > kHalfBits;
    const std::int64_t direction = 1 - 2 * static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(v) >> 63);
    return static_cast<double>(t + away * direction);   // +0 for -0.3, as floor(-0.3) + 1 gives
}

// Value rounded to `decimals` places: times 10^d, rounded, divided by 10^d.
double RoundToDecimals(double v, int decimals);

// Exact 10^d for 0 <= d <= 22, std::pow beyond.
double PowerOfTen(int d);

// Rounded (half to even) into a 16-bit / 32-bit field; OverflowError when
// the rounded value leaves the range or is not a number.
// Throws the OverflowError; out of line, so that the checks inline.
[[noreturn]] void ThrowOverflow();

inline std::int16_t RoundToInt16(double v) {
    const double r = RoundHalfEven(v);
    if (!(r >= -32768.0 && r <= 32767.0)) ThrowOverflow();
    return static_cast<std::int16_t>(r);
}

inline std::int32_t RoundToInt32(double v) {
    const double r = RoundHalfEven(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) ThrowOverflow();
    return static_cast<std::int32_t>(r);
}

// A double stored into a single-precision record field. A finite value
// beyond the single range is an OverflowError: the field cannot hold it.
inline float ToSingle(double v) {
    const auto f = static_cast<float>(v);
    if (std::isinf(f) && std::isfinite(v)) ThrowOverflow();
    return f;
}

}  // namespace talvo::common
