#pragma once
// Sine and cosine of an angle equal bit for bit to std::sin and std::cos,
// at a fraction of their cost for the angles of a partial flow.
//
// Both are worked out together, to within 1/2000 ulp at results of 1/8 and
// more and about 2^-73 absolute below, from a table of sin and cos at
// multiples of 1/64, and then rounded. The library rounds its own result
// correctly wherever the true value lies farther from a rounding midpoint
// than the library's error, so a result that clears the midpoint by a
// guard larger than both errors is the library's. Anything closer, and
// any angle outside 0 <= x <= 6.5 (NaN too), is handed to the library
// itself.

#include <bit>
#include <cmath>
#include <cstdint>

namespace talvo::engine {

struct SineCosine {
    double sin = 0;
    double cos = 0;
};

namespace angle_sines {

// Two lanes, sine and cosine, worked together.
using Lanes = double __attribute__((vector_size(16)));
using LaneBits = std::int64_t __attribute__((vector_size(16)));

// sin and cos of j/64 for j = 0..416, each as a head of 21 bits and the
// rest: {sin, cos}. A head's product with a multiple of 2^-21 up to 2^-7
// is exact, and so is its sum with the other head's such product: the
// smallest head but 0 is sin(201/64), near 2^-10, so both terms are
// multiples of 2^-52 and under 2 (or, beside a head that small, of 2^-42
// and under 2^-6).
struct AngleRow {
    Lanes head, rest;
};
inline constexpr int kLastRow = 416;
inline constexpr double kLastAngle = 6.5;   // rounds to row 416
extern const AngleRow kRows[kLastRow + 1];

// The library's answers, out of line: std::sin and std::cos of one angle
// together are the library's sincos, as the callers had them.
[[gnu::noinline]] SineCosine LibrarySinCos(double x);
[[gnu::noinline]] double LibrarySin(double x);
[[gnu::noinline]] double LibraryCos(double x);

// {sin x, cos x} as yh + tail, |tail| about an ulp of yh or less, for
// 0 <= x <= 6.5, from the row of the nearest j/64.
struct Unrounded {
    Lanes yh, tail;
};
[[gnu::always_inline]] inline Unrounded SinCosUnrounded(double x) {
    // Adding 1.5 x 2^46 rounds x to a multiple of 1/64, j in the low bits.
    constexpr double kShift = 0x1.8p46;
    const double jq = x + kShift;
    const AngleRow& row = kRows[static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(jq))];
    // h = x - j/64, exact (j/64 is within a factor of two of x), |h| <= 1/128.
    const double h = x - (jq - kShift);
    const double h2 = h * h;
    const double h4 = h2 * h2;
    // 1 - cos h and h - sin h by their Taylor series; the terms dropped are
    // below 2^-70.
    const double c = h2 * 0.5 - h4 * (1.0 / 24 - h2 * (1.0 / 720));
    const double s = h * h2 * ((1.0 / 6) - h2 * (1.0 / 120) + h4 * (1.0 / 5040));
    // h = hHead + hTail with hHead a multiple of 2^-21.
    constexpr double kShift21 = 0x1.8p31;
    const double hHead = (h + kShift21) - kShift21;
    const double hTail = h - hHead;
    // With {S, C} = head + rest, and {C, -S} the other way round:
    //   sin(a + h) = S (1 - c) + C (h - s)
    //   cos(a + h) = C (1 - c) - S (h - s)
    // = head + other head hHead (exact, and exactly summed: no two-sum on
    //   the way) + (rest + other head hTail + other rest h - other s - own c).
    const Lanes head = row.head, rest = row.rest;
    const Lanes otherHead = {head[1], -head[0]}, otherRest = {rest[1], -rest[0]};
    const Lanes whole = head + rest, otherWhole = otherHead + otherRest;
    const Lanes yh = head + otherHead * hHead;
    const Lanes small = rest + (otherHead * hTail + otherRest * h);
    const Lanes curve = otherWhole * s + whole * c;
    return {yh, small - curve};
}

// The values above are off by under 1/2000 ulp at results of 1/8 and
// more, and by about 2^-73 absolute below (the roundings of terms under
// 2^-20). The library's error before its rounding, against quad precision
// (see bench/exact_trig), reaches 1/64 ulp and, at results of 1/8 and more
// (worked from its table, with errors of absolute size), 2^-60.9. The
// guard is the lesser of 1/32 ulp and 1.5 x 2^-60, plus 2^-70 for ours
// (at 1/8 and more, the guard's margin over the library's error holds
// ours many times): yh + tail, rounded, must round the same across yh +
// tail +- guard, where the true value and the library's unrounded one lie.
// Lanes that do are all ones.
struct Rounded {
    Lanes value;
    LaneBits clear;
};
[[gnu::always_inline]] inline Lanes Lesser(Lanes a, Lanes b) {
#if defined(__x86_64__)
    return __builtin_ia32_minpd(a, b);   // a < b ? a : b, in one step
#else
    return a < b ? a : b;
#endif
}
[[gnu::always_inline]] inline Rounded RoundClear(const Unrounded& u) {
    const Lanes value = u.yh + u.tail;
    // Our 2^-70 goes on while the value is found. A tail's ulp swallows it
    // only past 2^-17, where results pass 1/8 and the guard clears the
    // library's error by far more.
    const Lanes up = u.tail + 0x1p-70, down = u.tail - 0x1p-70;
    const LaneBits exponent = {0x7ff0000000000000LL, 0x7ff0000000000000LL};
    const Lanes binade = reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(value) & exponent);
    const Lanes relative = binade * 0x1p-57;   // 1/32 ulp
    constexpr Lanes kAbsolute = {0x1.8p-60, 0x1.8p-60};
    const Lanes lesser = Lesser(relative, kAbsolute);
    return {value, u.yh + (up + lesser) == u.yh + (down - lesser)};
}

inline bool InTable(double x) { return x >= 0 && x <= kLastAngle; }   // false for NaN

}  // namespace angle_sines

// std::sin(x) and std::cos(x), the same bits.
[[gnu::always_inline]] inline SineCosine SinCosOf(double x) {
    if (angle_sines::InTable(x)) [[likely]] {
        const auto r = angle_sines::RoundClear(angle_sines::SinCosUnrounded(x));
        if ((r.clear[0] & r.clear[1]) != 0) [[likely]]
            return {r.value[0], r.value[1]};
    }
    return angle_sines::LibrarySinCos(x);
}

namespace angle_sines {

// One lane of the pair, 0 the sine and 1 the cosine; the library's own
// function where the lane is not clear.
template <int lane, double (*library)(double)>
[[gnu::always_inline]] inline double LaneOf(double x) {
    if (InTable(x)) [[likely]] {
        const auto r = RoundClear(SinCosUnrounded(x));
        if (r.clear[lane] != 0) [[likely]]
            return r.value[lane];
    }
    return library(x);
}

}  // namespace angle_sines

[[gnu::always_inline]] inline double SinOf(double x) { return angle_sines::LaneOf<0, angle_sines::LibrarySin>(x); }

[[gnu::always_inline]] inline double CosOf(double x) { return angle_sines::LaneOf<1, angle_sines::LibraryCos>(x); }

}  // namespace talvo::engine
