// Checks engine/angle_sines.h against the library and times it.
//
// usage: exact_trig [samples]          (default 100000000)
//   Compares SinCosOf, SinOf and CosOf bit for bit with sincos, sin and cos
//   on random angles: uniform over (0, 2pi], log-uniform small ones, angles
//   near multiples of pi/2, uniform over [-8, 8] and next to 3.14159 and pi.
//   Prints the mismatches (there must be none), how often the library
//   answers, and ns per call of the quick functions and the library's.
// usage: exact_trig --error [samples]  (default 10000000)
//   Measures against quad precision: the library's results that are not
//   correctly rounded and how far their true values lay from the midpoint
//   (a floor under the library's error, which the guard must exceed), by
//   the library's paths, and the error of the quick values before their
//   rounding.

#include <quadmath.h>

#include <math.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "engine/angle_sines.h"

namespace {

using talvo::engine::CosOf;
using talvo::engine::SinCosOf;
using talvo::engine::SinOf;
namespace as = talvo::engine::angle_sines;

constexpr double kTwoPi = 6.283185307179586;

// The kinds of angles swept; each draw picks one.
double DrawAngle(std::mt19937_64& gen, int kind) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    switch (kind) {
        case 0:
        case 1:
        case 2:
        case 3:   // uniform over (0, 2pi]
            return kTwoPi - unit(gen) * kTwoPi;
        case 4:   // log-uniform from 2^-30 to 1
            return std::exp2(-30 * unit(gen));
        case 5: {   // near pi/2, pi, 3pi/2 and 2pi, either side, 2^-45..2^-2 away
            const int k = 1 + static_cast<int>(gen() % 4);
            const double off = std::exp2(-2 - 43 * unit(gen)) * ((gen() & 1) ? 1 : -1);
            return k * (kTwoPi / 4) + off;
        }
        case 6:   // uniform over [-8, 8]
            return 16 * unit(gen) - 8;
        default: {   // neighbours of the engine's start angle and of its pi
            const double base = (gen() & 1) ? 3.14159 : 3.141592653589793;
            return base + (static_cast<double>(static_cast<int>(gen() % 2001)) - 1000) * 1e-15;
        }
    }
}

bool Same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

struct Tally {
    long long samples = 0, mismatches = 0, fallbacks = 0;
};

void Report(const char* name, const Tally& t) {
    std::printf("%-10s %12lld samples  %lld mismatches  library answered %.3f %%\n", name, t.samples,
                t.mismatches, 100.0 * t.fallbacks / t.samples);
}

void Sweep(long long samples) {
    std::mt19937_64 gen(20261215);
    Tally pair, sinOnly, cosOnly, sinVsSin;
    int printed = 0;
    auto mismatch = [&](const char* what, double x, double got, double want) {
        if (printed++ < 20) std::printf("MISMATCH %s(%a): %a, library %a\n", what, x, got, want);
    };
    std::vector<double> specials = {0.0, -0.0, 0x1p-1074, 0x1p-30, 0x1p-20, 0x1.0000000000001p-20, 1e-300,
                                    3.14159, 3.141592653589793, 1.5707963267948966, 4.71238898038469,
                                    6.283185307179586, 7.853981633974483, 8.0, 0x1.0000000000001p3, -8.0,
                                    1e6, -1e6, 1e300, -3.141592653589793,
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN()};
    auto check = [&](double x) {
        double ls, lc;
        ::sincos(x, &ls, &lc);
        const auto fast = SinCosOf(x);
        ++pair.samples, ++sinOnly.samples, ++cosOnly.samples, ++sinVsSin.samples;
        as::Rounded r{};
        const bool inTable = as::InTable(x);
        if (inTable) r = as::RoundClear(as::SinCosUnrounded(x));
        if (!inTable || !(r.clear[0] && r.clear[1])) ++pair.fallbacks;
        if (!inTable || !r.clear[0]) ++sinOnly.fallbacks;
        if (!inTable || !r.clear[1]) ++cosOnly.fallbacks;
        if (!Same(fast.sin, ls)) ++pair.mismatches, mismatch("SinCosOf.sin", x, fast.sin, ls);
        if (!Same(fast.cos, lc)) ++pair.mismatches, mismatch("SinCosOf.cos", x, fast.cos, lc);
        const double s = std::sin(x), c = std::cos(x);
        if (!Same(SinOf(x), s)) ++sinOnly.mismatches, mismatch("SinOf", x, SinOf(x), s);
        if (!Same(CosOf(x), c)) ++cosOnly.mismatches, mismatch("CosOf", x, CosOf(x), c);
        // The quick values against the separate functions too.
        if (inTable && r.clear[0] && !Same(r.value[0], s)) ++sinVsSin.mismatches, mismatch("quick vs sin", x, r.value[0], s);
        if (inTable && r.clear[1] && !Same(r.value[1], c)) ++sinVsSin.mismatches, mismatch("quick vs cos", x, r.value[1], c);
    };
    for (double x : specials) check(x);
    for (long long i = 0; i < samples; ++i) check(DrawAngle(gen, static_cast<int>(gen() % 8)));
    Report("SinCosOf", pair);
    Report("SinOf", sinOnly);
    Report("CosOf", cosOnly);
    std::printf("%-10s %12lld samples  %lld mismatches (quick values against separate sin and cos)\n", "quick",
                sinVsSin.samples, sinVsSin.mismatches);
}

// ns per call over angles uniform in (0, 2pi]: independent calls
// (throughput) and calls that each wait for the last (latency, as Newton's
// steps do).
template <class F>
double NsPerCall(const std::vector<double>& xs, F&& f, bool chained) {
    double best = 1e300;
    double sink = 0;
    for (int rep = 0; rep < 15; ++rep) {
        const auto t0 = std::chrono::steady_clock::now();
        double carry = 0;
        for (double x : xs) {
            const double v = f(chained ? x + carry : x);
            carry = chained ? v * 0.0 : 0.0;
            sink += v;
        }
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / xs.size());
        sink += carry;
    }
    if (sink == 12345.678) std::printf("%g\n", sink);
    return best;
}

void Time() {
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> xs(1 << 16);
    for (double& x : xs) x = kTwoPi - unit(gen) * kTwoPi;
    int pairs = 0, sines = 0, cosines = 0;
    for (double x : xs) {
        const auto r = as::RoundClear(as::SinCosUnrounded(x));
        pairs += !(r.clear[0] && r.clear[1]), sines += !r.clear[0], cosines += !r.clear[1];
    }
    std::printf("uniform over (0, 2pi]: library answers %.2f %% of pairs, %.2f %% of sines, %.2f %% of cosines\n",
                100.0 * pairs / xs.size(), 100.0 * sines / xs.size(), 100.0 * cosines / xs.size());
    for (bool chained : {false, true}) {
        const double fast = NsPerCall(xs, [](double x) { const auto p = SinCosOf(x); return p.sin + p.cos; }, chained);
        const double lib = NsPerCall(xs, [](double x) { double s, c; ::sincos(x, &s, &c); return s + c; }, chained);
        const double two = NsPerCall(xs, [](double x) { return std::sin(x) + std::cos(x); }, chained);
        const double fs = NsPerCall(xs, [](double x) { return SinOf(x); }, chained);
        const double ls = NsPerCall(xs, [](double x) { return std::sin(x); }, chained);
        const double fc = NsPerCall(xs, [](double x) { return CosOf(x); }, chained);
        const double lc = NsPerCall(xs, [](double x) { return std::cos(x); }, chained);
        std::printf("%s ns per call: SinCosOf %.2f, sincos %.2f, sin+cos %.2f | SinOf %.2f, sin %.2f | CosOf %.2f, cos %.2f\n",
                    chained ? "chained    " : "independent", fast, lib, two, fs, ls, fc, lc);
    }
}

// Distance of the exact value v from the midpoint next to its rounding, in
// ulps of that rounding (power-of-two edges use the smaller ulp).
double MidpointDistance(__float128 v, double rounded) {
    const double up = std::nextafter(rounded, INFINITY), down = std::nextafter(rounded, -INFINITY);
    const __float128 midUp = (static_cast<__float128>(rounded) + up) / 2;
    const __float128 midDown = (static_cast<__float128>(rounded) + down) / 2;
    const __float128 ulp = static_cast<__float128>(up) - down;   // two ulps, or 1.5 at an edge
    const __float128 d = std::min(fabsq(v - midUp), fabsq(v - midDown));
    return static_cast<double>(d / (ulp / 2));
}

struct ErrorTally {
    long long samples = 0, misrounded = 0;
    double worstMisroundDistance = 0;   // farthest a misrounded true value lay from the midpoint
    double worstX = 0;
    double worstAbsolute = 0;   // the same in absolute terms, results of 1/8 and more
    double fastUlps = 0;       // largest error of the fast value before rounding, ulps, results >= 2^-10
    double fastAbsolute = 0;   // the same in absolute terms, results < 2^-10
};

void Measure(ErrorTally& t, double x, __float128 exact, double library, double yh, double tail, bool haveFast) {
    ++t.samples;
    const double rounded = static_cast<double>(exact);
    if (!Same(library, rounded)) {
        ++t.misrounded;
        const double d = MidpointDistance(exact, rounded);
        if (d > t.worstMisroundDistance) t.worstMisroundDistance = d, t.worstX = x;
        const double ulp = std::nextafter(std::fabs(rounded), INFINITY) - std::fabs(rounded);
        if (std::fabs(rounded) >= 0.125) t.worstAbsolute = std::max(t.worstAbsolute, d * ulp);
    }
    if (!haveFast) return;
    const __float128 err = fabsq(static_cast<__float128>(yh) + tail - exact);
    if (std::fabs(rounded) >= 0x1p-10) {
        const double ulp = std::nextafter(std::fabs(rounded), INFINITY) - std::fabs(rounded);
        t.fastUlps = std::max(t.fastUlps, static_cast<double>(err / ulp));
    } else {
        t.fastAbsolute = std::max(t.fastAbsolute, static_cast<double>(err));
    }
}

void ReportError(const char* name, const ErrorTally& t) {
    std::printf("%-22s %11lld samples  misrounded %9lld  worst midpoint distance of a misrounded one %.5f ulp (x = %a)"
                " (2^%.2f absolute at results >= 1/8)  quick error %.2e ulp, %.2e absolute\n",
                name, t.samples, t.misrounded, t.worstMisroundDistance, t.worstX,
                t.worstAbsolute > 0 ? std::log2(t.worstAbsolute) : -INFINITY, t.fastUlps, t.fastAbsolute);
}

void Error(long long samples) {
    std::mt19937_64 gen(99);
    // By the library's paths: |x| < 0.126, < 0.855469, < 2.426265, beyond.
    const double edges[] = {0.126, 0.855469, 2.426265};
    const char* names[] = {"x < 0.126", "x < 0.855469", "x < 2.426265", "x >= 2.426265"};
    ErrorTally sinT[4], cosT[4], sincosSinT[4], sincosCosT[4];
    for (long long i = 0; i < samples; ++i) {
        const double x = DrawAngle(gen, static_cast<int>(gen() % 8));
        const double ax = std::fabs(x);
        if (ax > 8 || ax == 0) continue;
        const int path = ax < edges[0] ? 0 : ax < edges[1] ? 1 : ax < edges[2] ? 2 : 3;
        const __float128 q = x;
        const __float128 es = sinq(q), ec = cosq(q);
        const bool fast = as::InTable(x);
        as::Unrounded u{};
        if (fast) u = as::SinCosUnrounded(x);
        double ls, lc;
        ::sincos(x, &ls, &lc);
        Measure(sinT[path], x, es, std::sin(x), u.yh[0], u.tail[0], fast);
        Measure(cosT[path], x, ec, std::cos(x), u.yh[1], u.tail[1], fast);
        Measure(sincosSinT[path], x, es, ls, 0, 0, false);
        Measure(sincosCosT[path], x, ec, lc, 0, 0, false);
    }
    char label[64];
    for (int p = 0; p < 4; ++p) {
        std::snprintf(label, sizeof label, "sin %s", names[p]);
        ReportError(label, sinT[p]);
        std::snprintf(label, sizeof label, "sincos.sin %s", names[p]);
        ReportError(label, sincosSinT[p]);
        std::snprintf(label, sizeof label, "cos %s", names[p]);
        ReportError(label, cosT[p]);
        std::snprintf(label, sizeof label, "sincos.cos %s", names[p]);
        ReportError(label, sincosCosT[p]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--error") == 0) {
        Error(argc > 2 ? std::atoll(argv[2]) : 10000000LL);
        return 0;
    }
    const long long samples = argc > 1 ? std::atoll(argv[1]) : 100000000LL;
    Time();
    Sweep(samples);
    return 0;
}
