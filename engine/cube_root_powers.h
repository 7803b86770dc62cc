#pragma once
// x^(2/3) and x^(-1/3) exactly as Pow(x, 2.0 / 3.0) and Pow(x, -1.0 / 3.0)
// give them, both from one table of cube roots: the partial-flow angle's
// Newton step asks for the two together, and pow was much of its time.
//
// Each power is found to about 2^-66 of itself, then rounded. The
// exponents are the doubles 2/3 - 2d and -1/3 + d, d = 2^-54 / 3, so the
// true powers carry factors exp(-2d ln x) and exp(d ln x), which are
// applied. pow's result is its inner value rounded, and that value is
// within about 0.01 ulp of the true power; where the true power is
// farther than a guard from a midpoint between two doubles, both round the
// same way. Nearer, off the usual range of x, or on a processor without
// fused multiply-add, pow itself answers.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/arithmetic.h"
#include "engine/processor_fma.h"

namespace talvo::engine {

struct CubeRootPowers {
    double twoThirds = 0;       // Pow(x, 2.0 / 3.0)
    double minusOneThird = 0;   // Pow(x, -1.0 / 3.0)
};

// The fast way is built for x86-64 processors; elsewhere pow answers.
#if defined(__x86_64__)
namespace cube_root_powers {

// A pair of doubles whose sum is a value held to about twice a double's
// precision.
struct Pair {
    double hi = 0, lo = 0;
};

// a b exactly, without fused multiply-add (this runs in constant
// evaluation): Veltkamp's split and Dekker's product.
constexpr Pair ExactProduct(double a, double b) {
    const auto split = [](double v) {
        const double c = 134217729.0 * v;
        const double hi = c - (c - v);
        return Pair{hi, v - hi};
    };
    const Pair x = split(a), y = split(b);
    const double p = a * b;
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

constexpr Pair Normalized(double hi, double lo) {
    const double sum = hi + lo;
    return {sum, lo - (sum - hi)};
}

// y^(1/3) for a y in [1, 8), to about 2^-100.
constexpr Pair CubeRoot(double y) {
    double t = 1;
    for (int i = 0; i < 200; ++i) t -= (t * t * t - y) / (3 * t * t);
    const Pair t2 = ExactProduct(t, t);
    const Pair t3 = ExactProduct(t2.hi, t);
    const double residual = (y - t3.hi) - (t3.lo + t2.lo * t);   // y - t^3; y - t3.hi is exact
    return Normalized(t, residual / (3 * t * t));
}

constexpr Pair Reciprocal(Pair t) {
    const double d = 1 / t.hi;
    const Pair dt = ExactProduct(d, t.hi);
    const double residual = ((1 - dt.hi) - dt.lo) - d * t.lo;   // 1 - d t; 1 - dt.hi is exact
    return Normalized(d, d * residual);
}

constexpr Pair Square(Pair t) {
    const Pair p = ExactProduct(t.hi, t.hi);
    return Normalized(p.hi, p.lo + 2 * t.hi * t.lo);
}

constexpr double Ln(double m) {   // m in [1, 2], to a few ulps: 2 atanh((m - 1) / (m + 1))
    const double w = (m - 1) / (m + 1);
    double sum = 0, power = w;
    for (int k = 1; k < 80; k += 2, power *= w * w) sum += power / k;
    return 2 * sum;
}

inline constexpr double kLn2 = 0x1.62e42fefa39efp-1;

// fl(1/3) = 1/3 - d.
inline constexpr double kD = 0x1.5555555555555p-56;

// x = 2^(3q + octave) m with m in [1, 2). m is taken from the middle of
// the sixty-fourth of [1, 2) that holds it: m = middle (1 + s), |s| <=
// 2^-7, s from m - middle (exact) times the middle's inverse.
struct Sixtyfourth {
    double inverse = 0, inverseLow = 0;   // 1 / middle
    double dLog = 0;                      // d ln middle (d below)
};

// Of 2^octave middle: the powers -1/3 and 2/3, each in two doubles.
struct OctaveRoots {
    Pair minusOneThird, twoThirds;
};

constexpr double Middle(int j) { return 1 + (j + 0.5) / 64; }

constexpr std::array<Sixtyfourth, 64> MakeSixtyfourths() {
    std::array<Sixtyfourth, 64> out{};
    for (int j = 0; j < 64; ++j) {
        const Pair inverse = Reciprocal({Middle(j), 0});
        out[j] = {inverse.hi, inverse.lo, kD * Ln(Middle(j))};
    }
    return out;
}

inline constexpr std::array<Sixtyfourth, 64> kSixtyfourths = MakeSixtyfourths();

constexpr std::array<OctaveRoots, 192> MakeOctaveRoots() {
    std::array<OctaveRoots, 192> out{};
    for (int octave = 0; octave < 3; ++octave)
        for (int j = 0; j < 64; ++j) {
            const Pair root = CubeRoot(Middle(j) * (1 << octave));
            out[octave * 64 + j] = {Reciprocal(root), Square(root)};
        }
    return out;
}

inline constexpr std::array<OctaveRoots, 192> kOctaveRoots = MakeOctaveRoots();

// x = 2^e m, e in [-64, 63], as e = 3q + octave: where the octave's roots
// start, 2^-q, 2^(2q), and d e ln 2.
struct ExponentSplit {
    std::uint32_t rootsAt = 0;
    double down = 0, up = 0;
    double dLog = 0;
};

constexpr double PowerOfTwo(int k) {
    double p = 1;
    for (; k > 0; --k) p *= 2;
    for (; k < 0; ++k) p /= 2;
    return p;
}

constexpr std::array<ExponentSplit, 128> MakeExponentSplits() {
    std::array<ExponentSplit, 128> out{};
    for (int e = -64; e < 64; ++e) {
        const int q = (e + 66) / 3 - 22;   // floor(e / 3)
        out[e + 64] = {static_cast<std::uint32_t>((e - 3 * q) * 64), PowerOfTwo(-q), PowerOfTwo(2 * q),
                       kD * (e * kLn2)};
    }
    return out;
}

inline constexpr std::array<ExponentSplit, 128> kExponentSplits = MakeExponentSplits();

// A rounding is taken when the exact power is farther than kGuard ulps
// from the midpoint between two doubles. pow's inner value errs by less
// than about 0.01 ulp of the power: its exp's stated bound, 1.11/128 ulp
// and the polynomial's share, and its log's for |y ln x| <= 30. glibc
// states these in ulps of the result (relative errors taken at 2^53 ulp),
// so the bound holds across a binade alike; measured, below 0.009 ulp
// (bench/exact_powers). This path errs by less than 0.0004 ulp. A guard of
// 0.02 ulp is nearly twice their sum, 0.0103. (A guard of 0.02 x 2^-52 of
// the power, as this once had, is the same at the foot of a binade and
// twice as wide at its top, for no bound that asks it.)
inline constexpr double kGuard = 0.02;

// A value, the rest of the exact sum it stands for (exact value - value),
// and whether it is sure to be pow's: the rest clear of half an ulp, on
// either side (below a power of two the ulp is half), by the guard, so that
// the value is the exact sum rounded and so pow's.
struct Rounded {
    double value;
    double rest;
    bool sure;
};

[[gnu::target("fma"), gnu::always_inline]] inline Rounded Checked(double value, double rest) {
    // The value plus or minus the rest and the guard rounds back to it; the
    // ulp of the value's binade is the ulp of the exact power or twice it.
    const double binade = std::bit_cast<double>(std::bit_cast<std::uint64_t>(value) & 0x7FF0'0000'0000'0000);
    const double reach = __builtin_fma(kGuard * 0x1p-52, binade, std::fabs(rest));
    const bool sure = (value + reach == value) & (value - reach == value);
    return {value, rest, sure};
}

// x is a positive double in [2^-64, 2^64); pow's log of x then errs by far
// less than the guard.
inline bool InRange(std::uint64_t bits) { return (bits >> 52) - (1023 - 64) < 128; }

// root (1 + s + sLow)^a, rounded, with (1 + s)^a = 1 + a s + s^2 q (q's
// series is for the exponent -1/3 or 2/3 exactly, 2^-70 off). The sum is
// root + r1 + r2 with r1 = root.hi a s; root.hi + r1 is rounded early, its
// rest going into r2, so that the sum is rounded once, late. The root's
// low part is taken times 1 + a s alone, leaving out less than 2^-66.
[[gnu::target("fma"), gnu::always_inline]] inline Rounded Raise(Pair root, double a, double s, double s2, double sLow,
                                                                 double q) {
    const double as = a * s;
    // The terms past as: its error and a sLow (whose term in s is below 2^-68).
    const double small = __builtin_fma(s2, q, __builtin_fma(sLow, a, __builtin_fma(a, s, -as)));
    const double r1 = root.hi * as;
    const double t = root.hi + r1;
    const double tRest = r1 - (t - root.hi);
    const double r2 = __builtin_fma(root.hi, small,
                                    (__builtin_fma(root.hi, as, -r1) + __builtin_fma(root.lo, as, root.lo)) + tRest);
    const double value = t + r2;
    return Checked(value, r2 - (value - t));
}

// The series of (1 + s)^a past its linear term, over s^2: degree 6 leaves
// less than 2^-66 for |s| <= 2^-7.
[[gnu::target("fma"), gnu::always_inline]] inline double SeriesTail(const double (&b)[7], double s, double s2,
                                                                    double s4) {
    const double low = __builtin_fma(s2, __builtin_fma(s, b[3], b[2]), __builtin_fma(s, b[1], b[0]));
    const double high = __builtin_fma(s2, b[6], __builtin_fma(s, b[5], b[4]));
    return __builtin_fma(s4, high, low);
}

inline constexpr double kMinusOneThirdTail[7] = {2.0 / 9,        -14.0 / 81,     35.0 / 243,       -91.0 / 729,
                                                 728.0 / 6561,   -1976.0 / 19683, 5434.0 / 59049};
inline constexpr double kTwoThirdsTail[7] = {-1.0 / 9,       4.0 / 81,      -7.0 / 243,      14.0 / 729,
                                             -91.0 / 6561,   208.0 / 19683, -494.0 / 59049};

// Both powers of an x in range, rounded, each with whether it is pow's;
// with `both` false, the second is not found.
template <bool both>
[[gnu::target("fma"), gnu::always_inline]] inline void Powers(double x, std::uint64_t bits, Rounded& twoThirds,
                                                              Rounded& minusOneThird) {
    const auto biased = static_cast<unsigned>(bits >> 52);
    const auto j = static_cast<unsigned>(bits >> 46) & 63;
    const Sixtyfourth& sixtyfourth = kSixtyfourths[j];
    // m and its middle by masks on x where it is, in a vector register.
    const auto mask = [](std::uint64_t b) { return _mm_castsi128_pd(_mm_set1_epi64x(static_cast<long long>(b))); };
    const __m128d mv = _mm_or_pd(_mm_and_pd(_mm_set_sd(x), mask(0x000F'FFFF'FFFF'FFFF)), mask(0x3FF0'0000'0000'0000));
    const double m = _mm_cvtsd_f64(mv);
    const double middle =
        _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(mv, mask(~((std::uint64_t{1} << 46) - 1))), mask(std::uint64_t{1} << 45)));
    // s + sLow = (m - middle) / middle to 2^-110.
    const double dm = m - middle;
    const double s = dm * sixtyfourth.inverse;
    const double sLow = __builtin_fma(dm, sixtyfourth.inverse, -s) + dm * sixtyfourth.inverseLow;
    const double s2 = s * s, s4 = s2 * s2;

    const ExponentSplit& split = kExponentSplits[biased - (1023 - 64)];
    const OctaveRoots& roots = kOctaveRoots[split.rootsAt + j];
    // The roots are to the powers 2/3 and -1/3, the exponents 2/3 - 2d and
    // -1/3 + d: x^(2/3 - 2d) = root (2^e middle)^(-2d) (1 + s)^(2/3 - 2d),
    // and (2^e middle)^(-2d) = 1 - 2 d ln(2^e middle) to 2^-96, taken into
    // the root's low part; likewise for -1/3, with 1 + d ln(2^e middle).
    const double dL = split.dLog + sixtyfourth.dLog;

    const double d = roots.twoThirds.hi * split.up;
    twoThirds = Raise({d, __builtin_fma(d, -2 * dL, roots.twoThirds.lo * split.up)}, 2.0 / 3.0, s, s2, sLow,
                      SeriesTail(kTwoThirdsTail, s, s2, s4));
    if constexpr (both) {
        const double c = roots.minusOneThird.hi * split.down;
        minusOneThird = Raise({c, __builtin_fma(c, dL, roots.minusOneThird.lo * split.down)}, -1.0 / 3.0, s, s2,
                              sLow, SeriesTail(kMinusOneThirdTail, s, s2, s4));
    }
}

[[gnu::target("fma"), gnu::noinline]] inline CubeRootPowers FusedRadiusPowers(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    if (!InRange(bits)) [[unlikely]]
        return {Pow(x, 2.0 / 3.0), Pow(x, -1.0 / 3.0)};
    Rounded a, b;
    Powers<true>(x, bits, a, b);
    return {a.sure ? a.value : Pow(x, 2.0 / 3.0), b.sure ? b.value : Pow(x, -1.0 / 3.0)};
}

[[gnu::target("fma"), gnu::noinline]] inline double FusedTwoThirdsPower(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    if (!InRange(bits)) [[unlikely]]
        return Pow(x, 2.0 / 3.0);
    Rounded a, unused;
    Powers<false>(x, bits, a, unused);
    return a.sure ? a.value : Pow(x, 2.0 / 3.0);
}

}  // namespace cube_root_powers
#endif

// Pow(x, 2.0 / 3.0) and Pow(x, -1.0 / 3.0), in that order, faults included.
inline CubeRootPowers RadiusPowers(double x) {
#if defined(__x86_64__)
    if (kProcessorHasFma) [[likely]]
        return cube_root_powers::FusedRadiusPowers(x);
#endif
    const double twoThirds = Pow(x, 2.0 / 3.0);
    return {twoThirds, Pow(x, -1.0 / 3.0)};
}

// Pow(x, 2.0 / 3.0), faults included.
inline double TwoThirdsPower(double x) {
#if defined(__x86_64__)
    if (kProcessorHasFma) [[likely]]
        return cube_root_powers::FusedTwoThirdsPower(x);
#endif
    return Pow(x, 2.0 / 3.0);
}

}  // namespace talvo::engine
