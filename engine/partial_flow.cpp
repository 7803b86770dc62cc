#include "engine/partial_flow.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "common/rounding.h"
#include "common/text.h"
#include "engine/arithmetic.h"
#include "engine/option_code.h"

namespace talvo::engine {

using common::kPi;

namespace {

// Slot of a value among 64 by all of its bits: a float widened to double
// has no low bits, and sizes a power of two apart (200 and 400 mm) differ
// only in the exponent.
std::size_t SlotOf64(std::uint64_t bits) { return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> 58); }

}  // namespace

double DiaPower(double diaMm) {
    struct Slot {
        bool filled = false;
        std::uint64_t bits = 0;
        double power = 0;
    };
    thread_local std::array<Slot, 64> slots;
    const auto bits = std::bit_cast<std::uint64_t>(diaMm);
    Slot& slot = slots[SlotOf64(bits)];
    if (!slot.filled || slot.bits != bits) slot = {true, bits, std::pow(diaMm / 1000, 8.0 / 3.0)};
    return slot.power;
}

double ManningFactor(double n) { return Div(kPi, n * kFourPow53); }

namespace {

// The last value of a pure function of three numbers, by their bits: a
// line's design asks the same question several times running.
struct LastOf3 {
    bool known = false;
    std::uint64_t a = 0, b = 0, c = 0;
    double value = 0;
    template <class F>
    double Get(double x, double y, double z, F&& compute) {
        const auto bx = std::bit_cast<std::uint64_t>(x), by = std::bit_cast<std::uint64_t>(y),
                   bz = std::bit_cast<std::uint64_t>(z);
        if (!(known && a == bx && b == by && c == bz)) {
            value = compute();   // a throw keeps the old entry
            known = true;
            a = bx, b = by, c = bz;
        }
        return value;
    }
};

struct LastOf1 {
    bool known = false;
    std::uint64_t a = 0;
    double value = 0;
    template <class F>
    double Get(double x, F&& compute) {
        const auto bx = std::bit_cast<std::uint64_t>(x);
        if (!(known && a == bx)) {
            value = compute();
            known = true;
            a = bx;
        }
        return value;
    }
};

}  // namespace

double FullBoreCapacity(double diaMm, double slope, double n) {
    thread_local LastOf3 last;
    return last.Get(diaMm, slope, n, [&] { return Div(1000 * Sqrt(slope) * DiaPower(diaMm) * kPi, n * kFourPow53); });
}

double RoundedFullBoreCapacity(double diaMm, double slope, double n) {
    thread_local LastOf3 last;
    return last.Get(diaMm, slope, n, [&] {
        const double divisor = n * kFourPow53;
        const double raw = 100 * 1000 * Sqrt(slope) * DiaPower(diaMm) * kPi;
        return std::floor(Div(raw, divisor)) / 100;
    });
}

namespace {

// Terms of the Newton step at angle theta that do not depend on the slope
// or the flow: f = area r^(2/3) sqrt(S) - n v and g = sqrt(S) x slopeTerm.
struct StepTerms {
    double areaR23 = 0;
    double slopeTerm = 0;
};

StepTerms TermsAt(double r, double theta) {
    const double sinT = std::sin(theta);
    const double cosT = std::cos(theta);
    const double area = r * r * (theta - sinT) / 2;
    const double dArea = r * r * (1 - cosT) / 2;
    const double radius = Div(r * (theta - sinT), 2 * theta);
    const double dRadius = Div(r * (sinT - theta * cosT), 2 * theta * theta);
    const double r23 = Pow(radius, 2.0 / 3.0);
    return {area * r23, dArea * r23 + area * (2.0 / 3.0) * Pow(radius, -1.0 / 3.0) * dRadius};
}

// Every solution starts at the same angle, so its first step depends on
// the radius alone, and the sizes of a table are few: kept by the radius's
// bits.
StepTerms FirstTerms(double r) {
    struct Slot {
        bool filled = false;
        std::uint64_t bits = 0;
        StepTerms terms;
    };
    thread_local std::array<Slot, 64> slots;
    const auto bits = std::bit_cast<std::uint64_t>(r);
    Slot& slot = slots[SlotOf64(bits)];
    if (!slot.filled || slot.bits != bits) slot = {true, bits, TermsAt(r, kPi)};   // a throw stores nothing
    return slot.terms;
}

}  // namespace

AngleSolution SolvePartialFlowAngle(double r, double slope, double n, double v, int maxIterations,
                                    double tolerance) {
    const double rootS = Sqrt(slope);
    AngleSolution out;
    double theta = kPi;
    for (int it = 1; it <= maxIterations; ++it) {
        const StepTerms t = it == 1 ? FirstTerms(r) : TermsAt(r, theta);
        const double f = t.areaR23 * rootS - n * v;
        const double g = rootS * t.slopeTerm;
        const double next = theta - Div(f, g);
        if (!std::isfinite(next)) throw ArithmeticFault("Overflow");
        out.iterations = it;
        out.theta = next;
        if (std::fabs(next - theta) < tolerance) {
            out.converged = true;
            return out;
        }
        theta = next;
    }
    return out;
}

double DepthRatioOfAngle(double theta) {
    thread_local LastOf1 last;
    return last.Get(theta, [&] { return (1 - std::cos(theta / 2)) / 2; });
}

double NRatioCurve(double f) {
    static constexpr double k[9] = {0.82997542705, -0.184986211517, 0.488764745884,
                                    -12.3042623535, 81.04860072,    -225.346147974,
                                    316.595718096,  -221.478942978, 61.3512950339};
    double sum = 0;
    double p = 1;
    for (double c : k) {
        sum += c * p;
        p *= f;
    }
    return sum;
}

float CalcArcCos(double x) { return static_cast<float>(std::atan(Div(std::sqrt(1 - x * x), x))); }

float EvalPartialFlowCurve(double q) {
    return static_cast<float>(2 * static_cast<double>(CalcArcCos(Sqrt(q))) / kPi + 0.0035 * std::sin(6.28318 * q) +
                              0.0033 * std::cos(kPi * q) - 0.00005);
}

double PipeLineN(const Engine& e, const model::SewerLine& s, double dia) {
    return CodeNOr(s, e.DiaRowFor(dia).N);
}

double FixedLineN(const model::SewerLine& s) {
    double n = 0;
    if (!NumberAfter(s, 'N', n)) n = common::ReadLeadingNumber(UpperCode(s));
    return (n >= 0.01 && n <= 0.03) ? n : 0.013;
}

std::optional<double> CalcFullFlowRatio(Engine& e, double q, std::int32_t line) {
    const model::SewerLine& s = e.Line(line);
    if (IsCanal(s)) return std::nullopt;
    if (q == 0) return 0.0;
    e.d.CurrentN = PipeLineN(e, s, s.Dia);
    if (e.DiaRowIndex(s.Dia) == 0) return std::nullopt;
    const double full = RoundedFullBoreCapacity(s.Dia, s.Slope, e.d.CurrentN);
    if (!(full > 0)) return std::nullopt;
    return q / full;
}

namespace {

// One Newton pass of the angle routine; no value for a conduit of "R" alone.
std::optional<double> AnglePass(Engine& e, std::int32_t line, double v, double& nratio, bool& wroteDepth) {
    model::SewerLine& s = e.Line(line);
    // A conduit of "R" alone (blanks apart), in either case; asked on every pass, so without a copy.
    const std::string_view conduit = common::Trim(s.Conduit.View());
    if (conduit.size() == 1 && common::ToUpperAscii(conduit[0]) == 'R') return std::nullopt;
    const double r = Single(s.Dia / 2000.0);
    const AngleSolution a = SolvePartialFlowAngle(r, s.Slope, e.d.CurrentN, v, 40);
    const double f = DepthRatioOfAngle(a.theta);
    if (line > 0) {
        s.WaterDepth = common::ToSingle(s.Dia * f / 1000);
        e.Result(line).DiaM = common::ToSingle(s.Dia / 1000.0);
        wroteDepth = true;
    }
    // The n ratio serves only a variable n.
    if (e.NVariable()) nratio = NRatioCurve(f);
    return a.theta;
}

}  // namespace

namespace {

std::optional<double> SolvePartialFlow(Engine& e, double q, double& nratio, bool& setsNRatio, bool& wroteDepth,
                                       std::int32_t line) {
    const double ratio = CalcFullFlowRatio(e, q, line).value_or(0.0);
    const model::SewerLine& s = e.Line(line);
    // The ratio of a pipe carrying a flow has set n already.
    if (IsCanal(s) || q == 0) e.d.CurrentN = PipeLineN(e, s, s.Dia);
    double v = 0;
    if (ratio >= 1.1) return std::nullopt;
    // A nearly full pipe is solved like any other. The fixed half-full angle
    // once used from 99.5 % to 100 % let such a pipe pass the depth limit and
    // understated its velocity, while 101 % was solved and refused.
    if (ratio > 1)
        v = q / ratio / 1000;   // capped at the capacity
    else
        v = q / 1000;
    if (s.Slope == 0 || v == 0) return std::nullopt;
    double firstRatio = 1;
    std::optional<double> theta = AnglePass(e, line, v, firstRatio, wroteDepth);
    if (!theta) return std::nullopt;
    setsNRatio = true;
    if (e.NVariable()) {
        nratio = common::RoundToDecimals(firstRatio, 2);
        v *= nratio;
        double secondRatio = nratio;
        theta = AnglePass(e, line, v, secondRatio, wroteDepth);
        if (!theta) return std::nullopt;
        nratio = secondRatio;
    } else {
        nratio = 1;
    }
    return theta;
}

}  // namespace

// A pipe choice asks about the size it chose, and its hydraulics ask again
// at once: the last question's answer, with every value it wrote, is kept
// for the rest of the command (whose tables and settings stay as they are).
struct PartialFlowMemo {
    bool known = false;
    std::int32_t line = 0;
    std::uint64_t q = 0;
    float dia = 0, slope = 0;
    model::FixedText<7> status;
    model::FixedText<4> conduit;
    // The answer.
    std::optional<double> theta;
    bool setsNRatio = false;
    double nratio = 0;
    bool wroteDepth = false;
    double currentN = 0;
    float waterDepth = 0, diaM = 0;

    bool Asks(std::int32_t l, double flow, const model::SewerLine& s) const {
        return known && line == l && q == std::bit_cast<std::uint64_t>(flow) &&
               std::bit_cast<std::uint32_t>(dia) == std::bit_cast<std::uint32_t>(s.Dia) &&
               std::bit_cast<std::uint32_t>(slope) == std::bit_cast<std::uint32_t>(s.Slope) &&
               status == s.Status && conduit == s.Conduit;
    }
};

std::optional<double> CalcPartialFlowAngle(Engine& e, double q, double& nratio, std::int32_t line) {
    if (!e.partialFlow) e.partialFlow = std::make_shared<PartialFlowMemo>();
    PartialFlowMemo& m = *e.partialFlow;
    model::SewerLine& s = e.Line(line);
    if (m.Asks(line, q, s)) {
        e.d.CurrentN = m.currentN;
        if (m.wroteDepth) {
            s.WaterDepth = m.waterDepth;
            e.Result(line).DiaM = m.diaM;
        }
        if (m.setsNRatio) nratio = m.nratio;
        return m.theta;
    }
    m.known = false;   // until this question is answered without a fault
    bool setsNRatio = false, wroteDepth = false;
    const std::optional<double> theta = SolvePartialFlow(e, q, nratio, setsNRatio, wroteDepth, line);
    m = {true,       line,   std::bit_cast<std::uint64_t>(q), s.Dia, s.Slope,          s.Status, s.Conduit, theta,
         setsNRatio, nratio, wroteDepth,                      e.d.CurrentN, s.WaterDepth, e.Result(line).DiaM};
    return theta;
}

void CalcLineHydraulics(Engine& e, std::int32_t line, double& yD) {
    model::SewerLine& s = e.Line(line);
    model::LineResult& res = e.Result(line);
    double n = 0;
    const bool full = HasOption(s, 'F');
    if (HasOption(s, 'E')) {
        if (!(s.Slope > 0)) s.Slope = 0;
        n = FixedLineN(s);
    } else if (full) {
        n = FixedLineN(s);
        const double d8 = DiaPower(s.Dia);
        const double x = Div(res.Qd, 1000 * ManningFactor(n) * d8);
        s.Slope = common::ToSingle(static_cast<double>(common::RoundToInt32(10000 * x * x)) / 10000 + 0.0001);
        res.Vd = common::ToSingle(Div(Div(res.Qd, kPi * (s.Dia / 2000.0) * (s.Dia / 2000.0)), 1000));
    } else {
        n = PipeLineN(e, s, s.Dia);
    }
    e.d.CurrentN = n;
    if (!(s.Slope > 0)) return;
    const double q = res.Qd;
    const double dia = s.Dia;
    const double qFull = FullBoreCapacity(dia, s.Slope, n);
    if (q == 0 || q > qFull) return;
    double nr = 1;
    const std::optional<double> theta = CalcPartialFlowAngle(e, q, nr, line);
    // No angle: a capacity too small to place the flow; the velocity stays.
    if (!theta) return;
    const double vFull = Div(Div(qFull, kPi * (dia / 1000) * (dia / 1000) / 4), 1000);
    thread_local LastOf1 lastRatio;
    const double t = *theta;
    double ratio = lastRatio.Get(t, [&] { return Pow(1 - std::sin(t) / t, 2.0 / 3.0); });
    if (e.NVariable()) ratio *= nr;
    if (full) ratio = 1;
    res.Vd = common::ToSingle(vFull * ratio);
    yD = DepthRatioOfAngle(*theta);
}

}  // namespace talvo::engine
