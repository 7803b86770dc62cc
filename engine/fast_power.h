#pragma once
// a x^y + c without libm, for x in [2^-20, 2^20) and |y| <= 16, to within
// kFastPowerError |a x^y| + 2^-52 |a x^y + c| (and 2^-1074 more where
// a x^y is below the normal doubles): log2 x from a table of 64
// reciprocals and a series, then 2^(y log2 x) from a table of 2^(j/8) and
// a series, a and c taken into its last steps. The result is not pow's
// rounding: a caller takes it only where an error of that size cannot
// change what it makes of it, and asks pow otherwise.
//
// Built for x86-64 processors with fused multiply-add; FastPowerHere()
// says whether it may be called.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/processor_fma.h"

namespace talvo::engine {

// The power's share of the error, over |a x^y|. The sum of the roundings:
// y log2 x is held to about 2^-47.7 |y| + 2^-52 |y log2 x| (at most
// 2^-42.7 over the range), which costs ln 2 times as much of the power,
// and 2^(j/8), a 2^(j/8) and the series of 2^r add about 2^-51. The
// roundings of the sum with c stay within 2^-52 of it.
inline constexpr double kFastPowerError = 0x1p-42;

// Whether FastScaledPower takes x and y: x a positive double in [2^-20, 2^20),
// |y| <= 16 (NaN is not).
inline bool FastPowerTakes(double x, double y) {
    const auto biased = std::bit_cast<std::uint64_t>(x) >> 52;   // a sign bit makes it large
    return biased - (1023 - 20) < 40 && std::fabs(y) <= 16;
}

#if defined(__x86_64__)
namespace fast_power {

// A value held to about twice a double's precision, for the tables.
struct Pair {
    double hi = 0, lo = 0;
};

constexpr Pair Normalized(double hi, double lo) {
    const double sum = hi + lo;
    return {sum, lo - (sum - hi)};
}

constexpr Pair Add(Pair x, Pair y) {   // Knuth's exact sum of the highs, then the lows
    const double s = x.hi + y.hi;
    const double back = s - x.hi;
    const double rest = (x.hi - (s - back)) + (y.hi - back);
    return Normalized(s, rest + x.lo + y.lo);
}

constexpr Pair Mul(Pair x, Pair y) {   // Dekker's exact product of the highs, without fused multiply-add
    const auto split = [](double v) {
        const double c = 134217729.0 * v;
        const double hi = c - (c - v);
        return Pair{hi, v - hi};
    };
    const Pair a = split(x.hi), b = split(y.hi);
    const double p = x.hi * y.hi;
    const double rest = ((a.hi * b.hi - p) + a.hi * b.lo + a.lo * b.hi) + a.lo * b.lo;
    return Normalized(p, rest + x.hi * y.lo + x.lo * y.hi);
}

constexpr Pair Div(Pair x, Pair y) {
    const double q = x.hi / y.hi;
    const Pair rest = Add(x, Mul(y, {-q, 0}));
    return Normalized(q, (rest.hi + rest.lo) / y.hi);
}

// ln x for x in [1/2, 2]: 2 atanh((x - 1) / (x + 1)), |w| <= 1/3.
constexpr Pair Ln(double x) {
    const Pair w = Div(Add({x, 0}, {-1, 0}), Add({x, 0}, {1, 0}));
    const Pair w2 = Mul(w, w);
    Pair sum{}, power = w;
    for (int k = 1; k < 90; k += 2, power = Mul(power, w2)) sum = Add(sum, Div(power, {static_cast<double>(k), 0}));
    return Add(sum, sum);
}

// e^x for x in [0, 1].
constexpr Pair Exp(Pair x) {
    Pair sum{1, 0}, term{1, 0};
    for (int k = 1; k < 40; ++k) {
        term = Div(Mul(term, x), {static_cast<double>(k), 0});
        sum = Add(sum, term);
    }
    return sum;
}

inline constexpr Pair kLn2 = Ln(2);

// x = 2^e m, m in [1, 2), j the sixty-fourth of [1, 2) holding m; with
// the inverse of that sixty-fourth's middle, z = m inverse - 1 has |z| <=
// 2^-7 and log2 x = e + log2(1 / inverse) + log2(1 + z).
struct Reciprocal {
    double inverse = 0;
    double log2 = 0;   // log2(1 / inverse), rounded
};

constexpr std::array<Reciprocal, 64> MakeReciprocals() {
    std::array<Reciprocal, 64> out{};
    for (int j = 0; j < 64; ++j) {
        const double inverse = 1 / (1 + (j + 0.5) / 64);
        const Pair log2 = Div(Ln(inverse), kLn2);
        out[j] = {inverse, -log2.hi};
    }
    return out;
}

inline constexpr std::array<Reciprocal, 64> kReciprocals = MakeReciprocals();

// 2^(j/8), rounded: one cache line.
constexpr std::array<double, 8> MakeEighthPowers() {
    std::array<double, 8> out{};
    for (int j = 0; j < 8; ++j) out[j] = Exp(Mul(kLn2, {j / 8.0, 0})).hi;
    return out;
}

alignas(64) inline constexpr std::array<double, 8> kEighthPowers = MakeEighthPowers();

// (ln 2)^k / k!, the series of 2^r.
constexpr std::array<double, 8> MakeExp2Series() {
    std::array<double, 8> out{};
    Pair term{1, 0};
    for (int k = 0; k < 8; term = Div(Mul(term, kLn2), {k + 1.0, 0}), ++k) out[k] = term.hi;
    return out;
}

inline constexpr std::array<double, 8> kExp2Series = MakeExp2Series();
inline constexpr double kInverseLn2 = Div({1, 0}, kLn2).hi;

}  // namespace fast_power

inline bool FastPowerHere() { return kProcessorHasFma; }

// a x^y + c for x and y that FastPowerTakes, on a processor where
// FastPowerHere.
[[gnu::target("fma")]] inline double FastScaledPower(double x, double y, double a, double c) {
    using namespace fast_power;
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const Reciprocal& rec = kReciprocals[(bits >> 46) & 63];
    // m by masks on x where it is, in a vector register.
    const auto mask = [](std::uint64_t b) { return _mm_castsi128_pd(_mm_set1_epi64x(static_cast<long long>(b))); };
    const double m = _mm_cvtsd_f64(
        _mm_or_pd(_mm_and_pd(_mm_set_sd(x), mask(0x000F'FFFF'FFFF'FFFF)), mask(0x3FF0'0000'0000'0000)));
    const double z = __builtin_fma(m, rec.inverse, -1);   // m inverse - 1 rounded once: within 2^-60
    // ln(1 + z) = z + z^2 q(z), the series to z^7; z^8 / 8 < 2^-59.
    const double z2 = z * z, z4 = z2 * z2;
    const double q = __builtin_fma(z4, __builtin_fma(z, 1.0 / 7, -1.0 / 6),
                                   __builtin_fma(z2, __builtin_fma(z, 1.0 / 5, -1.0 / 4), __builtin_fma(z, 1.0 / 3, -0.5)));
    const double octaves = static_cast<double>(static_cast<int>(bits >> 52) - 1023) + rec.log2;   // within 2^-49
    // y log2 x = y octaves + y / ln 2 (z + z^2 q) = l + y / ln 2 z^2 q, l
    // found while q still is: n / 8 nearest to l leaves a remainder r of
    // at most 1/16 + 2^-10.5.
    const double perLn = y * kInverseLn2;
    const double l = __builtin_fma(perLn, z, y * octaves);
    // Below 2^48, l plus 1.5 2^49 rounds l to an eighth and holds n in its
    // low bits; l - n / 8 is exact.
    constexpr double kShift = 0x1.8p49;
    const double shifted = l + kShift;
    const double r = __builtin_fma(perLn * z2, q, l - (shifted - kShift));
    const auto n = static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(shifted) - std::bit_cast<std::uint64_t>(kShift));
    // 2^(n / 8) = 2^(n >> 3) 2^((n & 7) / 8), the first into the exponent;
    // a x^y = a scale 2^r.
    const double scale = std::bit_cast<double>(std::bit_cast<std::uint64_t>(kEighthPowers[n & 7]) +
                                               (static_cast<std::uint64_t>(n >> 3) << 52));
    // 2^r = 1 + r p(r), the series to r^7; (r ln 2)^8 / 8! < 2^-50.9.
    const double r2 = r * r, r4 = r2 * r2;
    const auto& e = kExp2Series;
    const double p = __builtin_fma(r4, __builtin_fma(r2, e[7], __builtin_fma(r, e[6], e[5])),
                                   __builtin_fma(r2, __builtin_fma(r, e[4], e[3]), __builtin_fma(r, e[2], e[1])));
    const double as = a * scale;
    return __builtin_fma(as * r, p, as + c);
}
#else
inline bool FastPowerHere() { return false; }
inline double FastScaledPower(double x, double y, double a, double c) { return a * std::pow(x, y) + c; }
#endif

}  // namespace talvo::engine
