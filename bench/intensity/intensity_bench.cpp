// SetLineIntensity against the way it went through pow (the formula's
// single, then rounded to 0.01 through an integer and a division), on the
// generated tree's rainfall: nanoseconds per call with each call waiting
// for the last (as the design's passes do) and with calls independent, and
// the share of calls the quick way leaves to pow.
//
//   intensity_bench [calls]   (default 10000000)

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "common/rounding.h"
#include "engine/intensity.h"

namespace {

using namespace talvo;

float ThroughPow(const model::ProjectSettings& p, const model::SewerLine& s, double t) {
    const model::RainData& r = s.Period == p.Rain1.ReturnPeriod ? p.Rain1 : p.Rain2;
    const bool first = s.CT < r.IntTc;
    const float single = common::ToSingle(first ? engine::FormulaIntensity(0, r.A1, r.B1, r.C1, t)
                                                : engine::FormulaIntensity(0, r.A2, r.B2, r.C2, t));
    return common::ToSingle(common::RoundHalfEven(static_cast<double>(single) * 100) / 100);
}

template <class F>
double NanosecondsPerCall(const std::vector<double>& durations, bool chained, F&& intensity) {
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        float last = 0, sum = 0;
        for (double t : durations) {
            // Times zero: the next duration waits for the last intensity.
            last = intensity(chained ? t + static_cast<double>(last) * 0.0 : t);
            sum += last;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (sum == 12345) std::puts("");
        best = std::min(best, seconds);
    }
    return best * 1e9 / static_cast<double>(durations.size());
}

}  // namespace

int main(int argc, char** argv) {
    const long calls = argc > 1 ? std::atol(argv[1]) : 10000000;
    model::ProjectSettings p;
    p.IntensityFormula = 0;
    p.Rain1 = {2, 5, 1500, -0.7, 0, 60, 1200, -0.65, 0};
    p.Rain2 = {10, 5, 2200, -0.7, 0, 60, 1800, -0.65, 0};
    model::SewerLine s;
    s.Period = 2;
    s.CT = 30;

    std::mt19937_64 rng(1);
    std::vector<double> durations(static_cast<std::size_t>(calls));
    for (double& t : durations) t = std::exp(std::uniform_real_distribution<double>(std::log(5.0), std::log(600.0))(rng));

    long left = 0;
    for (double t : durations) {
        float single;
        left += !engine::QuickFormulaIntensity(0, p.Rain1.A1, p.Rain1.B1, p.Rain1.C1, t, single);
    }
    std::printf("left to pow: %ld of %ld calls\n", left, calls);

    const auto quick = [&](double t) {
        engine::SetLineIntensity(p, s, t);
        return s.Inten;
    };
    const auto old = [&](double t) { return ThroughPow(p, s, t); };
    for (bool chained : {true, false})
        std::printf("%-12s through pow %6.2f ns, SetLineIntensity %6.2f ns\n", chained ? "chained:" : "independent:",
                    NanosecondsPerCall(durations, chained, old), NanosecondsPerCall(durations, chained, quick));
}
