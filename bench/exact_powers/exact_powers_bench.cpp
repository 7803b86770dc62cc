// RadiusPowers and TwoThirdsPower (engine/cube_root_powers.h) against
// std::pow, bit for bit, over random inputs; how often they hand a value
// to pow; their speed against two pow calls; and, with quad precision,
// how near to a midpoint pow still rounds the wrong way, which the guard
// must stay clear of.
//
//   exact_powers_bench [samples per range] [quad samples]
//   (default 100000000 and 20000000)

#include <quadmath.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/cube_root_powers.h"

namespace {

using namespace talvo::engine;
namespace crp = talvo::engine::cube_root_powers;

// A counter stepped by an odd constant and then mixed (SplitMix64), so any seed works, zero
// included, and the same seed repeats the same inputs from run to run.
struct Random {
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // The top 53 bits fit a double exactly, so the result lies in [0, 1) in steps of 2^-53 and 1
    // itself cannot occur.
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1p-53; }
    // Needs 0 < lo < hi. Equal ratios are equally likely: for 1e-4 to 10, a Unit() of 0.5 gives
    // 1e-4 * sqrt(1e5), about 0.0316.
    double LogUniform(double lo, double hi) { return lo * std::exp(Unit() * std::log(hi / lo)); }
};

// The inner powers of an x in range, with their rests (needs fused multiply-add).
[[gnu::target("fma")]] void InnerPowers(double x, crp::Rounded& twoThirds, crp::Rounded& minusOneThird) {
    crp::Powers<true>(x, std::bit_cast<std::uint64_t>(x), twoThirds, minusOneThird);
}

// Comparing bits tells -0.0 from 0.0 and lets a NaN equal an identical NaN, neither of which ==
// would do.
bool Same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Identity of both entry points with std::pow over `n` inputs of a range,
// and the share of values pow answered (in range only).
void Sweep(const char* name, double lo, double hi, long n, std::uint64_t seed) {
    Random rng{seed};
    long mismatches = 0, inRange = 0, fellA = 0, fellB = 0, fellPair = 0;
    for (long i = 0; i < n; ++i) {
        const double x = rng.LogUniform(lo, hi);
        const double a = std::pow(x, 2.0 / 3.0), b = std::pow(x, -1.0 / 3.0);
        const CubeRootPowers p = RadiusPowers(x);
        const double t = TwoThirdsPower(x);
        // TwoThirdsPower is checked apart from the pair because it is an entry point of its own;
        // one bad result out of the three counts the input once.
        if (!Same(p.twoThirds, a) || !Same(p.minusOneThird, b) || !Same(t, a)) {
            // Counting goes on after the twentieth printed line, so the total stays right while
            // the output stays short.
            if (++mismatches <= 20)
                std::printf("  MISMATCH x=%a: pow %a %a, fast %a %a %a\n", x, a, b, p.twoThirds, p.minusOneThird, t);
        }
        const auto bits = std::bit_cast<std::uint64_t>(x);
        if (!crp::InRange(bits)) continue;
        ++inRange;
        // The entry points return just the values, so the inner powers are computed again here to
        // read their sure flags.
        crp::Rounded ra, rb;
        InnerPowers(x, ra, rb);
        fellA += !ra.sure;
        fellB += !rb.sure;
        // A pair counts when either half is unsure, so this share is at least the larger of the
        // two single ones and at most their sum.
        fellPair += !(ra.sure && rb.sure);
    }
    std::printf("%-34s %11ld samples  %ld mismatches  in range %.4f  to pow: x^(2/3) %.4f%%  x^(-1/3) %.4f%%  "
                "either %.4f%%\n",
                name, n, mismatches, static_cast<double>(inRange) / n, 100.0 * fellA / inRange,
                100.0 * fellB / inRange, 100.0 * fellPair / inRange);
}

void SpecialInputs() {
    const double specials[] = {0.0, -0.0, 1.0, 8.0, 27.0, 0.125, 64.0, 1000.0, 0x1p-64, 0x1p64, 0x1p-65,
                               0x1.fffffffffffffp63, 0x1p-1022, 0x1p-1074, 1e-300, 1e300, -1.0, -8.0,
                               std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity()};
    long mismatches = 0;
    for (double x : specials) {
        // For zero the second power is infinite and for negative inputs both are NaN, so these
        // entries exercise the non-finite results as well.
        const double a = std::pow(x, 2.0 / 3.0), b = std::pow(x, -1.0 / 3.0);
        bool ok = false;
        try {
            const CubeRootPowers p = RadiusPowers(x);
            ok = Same(p.twoThirds, a) && Same(p.minusOneThird, b);
        } catch (const std::exception&) {
            // A throw is accepted where pow has no finite answer or x is zero. For an ordinary
            // input such as 8.0 it counts as a mismatch.
            ok = std::isnan(a) || std::isinf(a) || std::isnan(b) || std::isinf(b) || x == 0;
        }
        mismatches += !ok;
    }
    std::printf("%-34s %11zu samples  %ld mismatches\n", "special inputs", std::size(specials), mismatches);
}

// Distances in ulps of the exact power, with quad precision, over `n`
// inputs of the engine's range.
void Quad(long n) {
    if (n <= 0) return;
    Random rng{77};
    // The exponents are the rounded doubles that pow receives, widened, not 2/3 and -1/3 in quad
    // precision. The double 2/3 is off by about 3.7e-17, which at x = 1e-4 (ln x about -9.2)
    // shifts the power by 3.4e-16 of itself, more than an ulp.
    const __float128 y[2] = {static_cast<__float128>(2.0 / 3.0), static_cast<__float128>(-1.0 / 3.0)};
    long misrounded[2] = {}, nearGuard[2] = {}, counted[2] = {};
    // nearestTaken starts at 1, above the largest possible distance of 0.5, so the first sure
    // value replaces it.
    double worstMisround[2] = {}, worstMisroundRelative[2] = {}, worstOwn[2] = {}, nearestTaken[2] = {1, 1};
    for (long i = 0; i < n; ++i) {
        const double x = rng.LogUniform(1e-4, 10);
        crp::Rounded r[2];
        InnerPowers(x, r[0], r[1]);
        for (int k = 0; k < 2; ++k) {
            const __float128 exact = powq(static_cast<__float128>(x), y[k]);
            const double nearest = static_cast<double>(exact);
            // Results that round to a power of two are left out: the spacing below them is half
            // that above, so a single ulp would misstate the distance.
            if ((std::bit_cast<std::uint64_t>(nearest) & 0x000F'FFFF'FFFF'FFFF) == 0) continue;
            ++counted[k];
            const double ulp = std::nextafter(nearest, INFINITY) - nearest;
            const double off = static_cast<double>((exact - nearest) / ulp);   // in [-1/2, 1/2]
            // An exact value 0.49 ulp from its nearest double is 0.01 from the midpoint; one that
            // hits a double is 0.5 away.
            const double fromMidpoint = 0.5 - std::fabs(off);
            // Value and rest are added in quad precision because a double sum would round the rest
            // away, and the error before rounding is what is wanted.
            const double own = static_cast<double>(
                ((static_cast<__float128>(r[k].value) + r[k].rest) - exact) / ulp);
            worstOwn[k] = std::max(worstOwn[k], std::fabs(own));
            if (fromMidpoint < crp::kGuard) ++nearGuard[k];
            // The closest to a midpoint that the quick path still answered by itself. To agree
            // with pow it has to stay above the worst misrounding distance below.
            if (r[k].sure) nearestTaken[k] = std::min(nearestTaken[k], fromMidpoint);
            const double glibc = std::pow(x, k == 0 ? 2.0 / 3.0 : -1.0 / 3.0);
            if (!Same(glibc, nearest)) {
                ++misrounded[k];
                // The largest distance matters, not the smallest: a wrong rounding 0.02 ulp from a
                // midpoint means correct rounding can differ from pow that far out.
                worstMisround[k] = std::max(worstMisround[k], fromMidpoint);
                // The same distance relative to the power: 0.03 ulp at 1.5, where an ulp is 2^-52,
                // becomes 0.02.
                worstMisroundRelative[k] = std::max(worstMisroundRelative[k], fromMidpoint * ulp / nearest * 0x1p52);
            }
        }
    }
    for (int k = 0; k < 2; ++k)
        std::printf("quad, %-28s %11ld samples  pow rounded wrong %ld times, at most %.5f ulp (%.5f x 2^-52 of the power) from a midpoint;  "
                    "this path errs at most %.6f ulp; %.4f%% within the guard; nearest taken %.5f ulp\n",
                    k == 0 ? "x^(2/3), x in [1e-4, 10]" : "x^(-1/3), x in [1e-4, 10]", counted[k], misrounded[k],
                    worstMisround[k], worstMisroundRelative[k], worstOwn[k], 100.0 * nearGuard[k] / counted[k],
                    nearestTaken[k]);
}

// Keeps the fastest of five attempts, which drops interruptions and warm-up. The body runs once
// over xs per round and hands its sum on to the next.
template <typename F>
double NsPerCall(const std::vector<double>& xs, long rounds, F&& body) {
    double best = 1e30;
    for (int attempt = 0; attempt < 5; ++attempt) {
        double sink = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (long k = 0; k < rounds; ++k) sink = body(xs, sink);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Makes the sum observable, so the compiler cannot discard the timed loop as unused.
        if (sink == 12345) std::printf(" ");
        best = std::min(best, s * 1e9 / (static_cast<double>(rounds) * xs.size()));
    }
    return best;
}

void Timing() {
    Random rng{5};
    std::vector<double> xs(4096);
    // Inputs are drawn before any clock starts, so the generator's own cost stays out of the
    // figures.
    for (double& x : xs) x = rng.LogUniform(1e-4, 10);
    const long rounds = 2000;
    // Independent calls, and calls each waiting for the last (as in a Newton loop).
    const double fastFree = NsPerCall(xs, rounds, [](const std::vector<double>& v, double sink) {
        for (double x : v) {
            const CubeRootPowers p = RadiusPowers(x);
            sink += p.twoThirds + p.minusOneThird;
        }
        return sink;
    });
    const double powFree = NsPerCall(xs, rounds, [](const std::vector<double>& v, double sink) {
        for (double x : v) sink += std::pow(x, 2.0 / 3.0) + std::pow(x, -1.0 / 3.0);
        return sink;
    });
    const double fastChain = NsPerCall(xs, rounds, [](const std::vector<double>& v, double sink) {
        double last = 0;
        for (double x : v) {
            // Adding 0.0 * last leaves x unchanged while last is finite, yet under strict
            // floating-point rules the compiler cannot drop it, so each call must wait for the
            // previous result.
            const CubeRootPowers p = RadiusPowers(x + 0.0 * last);
            last = p.twoThirds + p.minusOneThird;
            sink += last;
        }
        return sink;
    });
    const double powChain = NsPerCall(xs, rounds, [](const std::vector<double>& v, double sink) {
        double last = 0;
        for (double x : v) {
            // Both pow calls share y, so they wait for the previous pair but not for each other.
            const double y = x + 0.0 * last;
            last = std::pow(y, 2.0 / 3.0) + std::pow(y, -1.0 / 3.0);
            sink += last;
        }
        return sink;
    });
    const double twoThirdsChain = NsPerCall(xs, rounds, [](const std::vector<double>& v, double sink) {
        double last = 0;
        for (double x : v) sink += last = TwoThirdsPower(x + 0.0 * last);
        return sink;
    });
    const double powOneChain = NsPerCall(xs, rounds, [](const std::vector<double>& v, double sink) {
        double last = 0;
        for (double x : v) sink += last = std::pow(x + 0.0 * last, 2.0 / 3.0);
        return sink;
    });
    std::printf("ns per pair, independent: RadiusPowers %.2f   2x std::pow %.2f\n", fastFree, powFree);
    std::printf("ns per pair, chained:     RadiusPowers %.2f   2x std::pow %.2f\n", fastChain, powChain);
    std::printf("ns per x^(2/3), chained:  TwoThirdsPower %.2f   std::pow %.2f\n", twoThirdsChain, powOneChain);
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 100000000;
    const long quad = argc > 2 ? std::atol(argv[2]) : 20000000;
    std::printf("fused multiply-add: %s; guard %.3f ulp\n",
                talvo::engine::kProcessorHasFma ? "yes" : "no (pow answers all)", crp::kGuard);
    Timing();
    SpecialInputs();
    Sweep("engine range, x in [1e-4, 10]", 1e-4, 10, n, 1);
    Sweep("wide range, x in [2^-70, 2^70]", 0x1p-70, 0x1p70, n, 2);
    // Drawn by LogUniform like the other sweeps, with a tenth of the samples and its own seed.
    Sweep("uniform-ish, x in [0.01, 1]", 0.01, 1, n / 10, 3);
    Quad(quad);
    return 0;
}
