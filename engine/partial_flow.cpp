#include "engine/partial_flow.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "common/large_memory.h"
#include "common/rounding.h"
#include "common/text.h"
#include "engine/arithmetic.h"
#include "engine/kept_tables.h"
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

namespace {

// The ratio in `ratio`; false where there is none.
bool FullFlowRatio(Engine& e, double q, std::int32_t line, double& ratio) {
    const model::SewerLine& s = e.Line(line);
    if (IsCanal(s)) return false;
    ratio = 0;
    if (q == 0) return true;
    e.d.CurrentN = PipeLineN(e, s, s.Dia);
    if (e.DiaRowIndex(s.Dia) == 0) return false;
    const double full = RoundedFullBoreCapacity(s.Dia, s.Slope, e.d.CurrentN);
    if (!(full > 0)) return false;
    ratio = q / full;
    return true;
}

}  // namespace

std::optional<double> CalcFullFlowRatio(Engine& e, double q, std::int32_t line) {
    double ratio = 0;
    if (!FullFlowRatio(e, q, line, ratio)) return std::nullopt;
    return ratio;
}

double FullFlowRatioOrZero(Engine& e, double q, std::int32_t line) {
    double ratio = 0;
    return FullFlowRatio(e, q, line, ratio) ? ratio : 0.0;
}

namespace {

// One Newton pass of the angle routine into `theta`; false for a conduit of
// "R" alone. These steps answer with a flag and an out-value: an optional
// handed back through memory is read as one word just after its parts were
// written apart, and waits for them.
bool AnglePass(Engine& e, std::int32_t line, double v, double& nratio, bool& wroteDepth, double& theta) {
    model::SewerLine& s = e.Line(line);
    // A conduit of "R" alone (blanks apart), in either case; asked on every pass, so without a copy.
    const std::string_view conduit = common::Trim(s.Conduit.View());
    if (conduit.size() == 1 && common::ToUpperAscii(conduit[0]) == 'R') return false;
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
    theta = a.theta;
    return true;
}

}  // namespace

namespace {

bool SolvePartialFlow(Engine& e, double q, double& nratio, bool& setsNRatio, bool& wroteDepth, std::int32_t line,
                      double& theta) {
    const double ratio = FullFlowRatioOrZero(e, q, line);
    const model::SewerLine& s = e.Line(line);
    // The ratio of a pipe carrying a flow has set n already.
    if (IsCanal(s) || q == 0) e.d.CurrentN = PipeLineN(e, s, s.Dia);
    double v = 0;
    if (ratio >= 1.1) return false;
    // A nearly full pipe is solved like any other. The fixed half-full angle
    // once used from 99.5 % to 100 % let such a pipe pass the depth limit and
    // understated its velocity, while 101 % was solved and refused.
    if (ratio > 1)
        v = q / ratio / 1000;   // capped at the capacity
    else
        v = q / 1000;
    if (s.Slope == 0 || v == 0) return false;
    double firstRatio = 1;
    if (!AnglePass(e, line, v, firstRatio, wroteDepth, theta)) return false;
    setsNRatio = true;
    if (e.NVariable()) {
        nratio = common::RoundToDecimals(firstRatio, 2);
        v *= nratio;
        double secondRatio = nratio;
        if (!AnglePass(e, line, v, secondRatio, wroteDepth, theta)) return false;
        nratio = secondRatio;
    } else {
        nratio = 1;
    }
    return true;
}

}  // namespace

// A pipe choice asks about the size it chose, and its hydraulics ask again
// at once: the last question's answer, with every value it wrote, is kept
// for the rest of the command (whose tables and settings stay as they are).
struct PartialFlowAnswer {
    std::uint32_t generation = 0;   // of PartialFlowMemo; 0: none
    std::int32_t line = 0;
    std::uint64_t q = 0;
    float dia = 0, slope = 0;
    model::FixedText<7> status;
    model::FixedText<4> conduit;
    // The answer.
    bool hasTheta = false;
    double theta = 0;
    bool setsNRatio = false;
    double nratio = 0;
    bool wroteDepth = false;
    double currentN = 0;
    float waterDepth = 0, diaM = 0;

    bool Asks(std::uint32_t g, std::int32_t l, double flow, const model::SewerLine& s) const {
        return generation == g && line == l && q == std::bit_cast<std::uint64_t>(flow) &&
               std::bit_cast<std::uint32_t>(dia) == std::bit_cast<std::uint32_t>(s.Dia) &&
               std::bit_cast<std::uint32_t>(slope) == std::bit_cast<std::uint32_t>(s.Slope) &&
               status == s.Status && conduit == s.Conduit;
    }
};

// The last answer, and each line's last answer besides: the criteria check
// after the design asks again about every line as its design left it.
// Kept from one command to the next (kept_tables.h).
struct PartialFlowMemo {
    std::uint32_t generation = 1;
    PartialFlowAnswer last;
    common::LargeVector<PartialFlowAnswer> byLine;
    void Renew() { ++generation; }
};

namespace {

void Recall(Engine& e, const PartialFlowAnswer& a, double& nratio, std::int32_t line, model::SewerLine& s,
            double& theta) {
    e.d.CurrentN = a.currentN;
    if (a.wroteDepth) {
        s.WaterDepth = a.waterDepth;
        e.Result(line).DiaM = a.diaM;
    }
    if (a.setsNRatio) nratio = a.nratio;
    theta = a.theta;
}

// CalcPartialFlowAngle into `theta`; false where it has no value. The
// design asks anew about each line and reads no line's last answer:
// `askLines` only for a question about the design as it was left.
bool PartialFlowAngle(Engine& e, double q, double& nratio, std::int32_t line, double& theta, bool askLines) {
    if (!e.partialFlow) e.partialFlow = KeptTables<PartialFlowMemo>::Take();
    PartialFlowMemo& m = *e.partialFlow;
    model::SewerLine& s = e.Line(line);
    if (m.last.Asks(m.generation, line, q, s)) {
        Recall(e, m.last, nratio, line, s, theta);
        return m.last.hasTheta;
    }
    const auto at = static_cast<std::size_t>(line);
    if (askLines && at < m.byLine.size() && m.byLine[at].Asks(m.generation, line, q, s)) {
        m.last = m.byLine[at];
        Recall(e, m.last, nratio, line, s, theta);
        return m.last.hasTheta;
    }
    m.last.generation = 0;   // until this question is answered without a fault
    bool setsNRatio = false, wroteDepth = false;
    double angle = 0;
    const bool has = SolvePartialFlow(e, q, nratio, setsNRatio, wroteDepth, line, angle);
    m.last = {m.generation, line,         std::bit_cast<std::uint64_t>(q), s.Dia,      s.Slope,
              s.Status,     s.Conduit,    has,                             angle,      setsNRatio,
              nratio,       wroteDepth,   e.d.CurrentN,                    s.WaterDepth, e.Result(line).DiaM};
    if (line > 0) {
        if (m.byLine.size() <= at) m.byLine.resize(std::max<std::size_t>(at, e.d.LineCount) + 1);
        m.byLine[at] = m.last;
    }
    theta = angle;
    return has;
}

}  // namespace

std::optional<double> CalcPartialFlowAngle(Engine& e, double q, double& nratio, std::int32_t line) {
    double theta = 0;
    if (!PartialFlowAngle(e, q, nratio, line, theta, true)) return std::nullopt;
    return theta;
}

double PartialFlowAngleOrZero(Engine& e, double q, double& nratio, std::int32_t line) {
    double theta = 0;
    return PartialFlowAngle(e, q, nratio, line, theta, false) ? theta : 0.0;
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
    double t = 0;
    // No angle: a capacity too small to place the flow; the velocity stays.
    if (!PartialFlowAngle(e, q, nr, line, t, false)) return;
    const double vFull = Div(Div(qFull, kPi * (dia / 1000) * (dia / 1000) / 4), 1000);
    thread_local LastOf1 lastRatio;
    double ratio = lastRatio.Get(t, [&] { return Pow(1 - std::sin(t) / t, 2.0 / 3.0); });
    if (e.NVariable()) ratio *= nr;
    if (full) ratio = 1;
    res.Vd = common::ToSingle(vFull * ratio);
    yD = DepthRatioOfAngle(t);
}

}  // namespace talvo::engine

// ---- Added for the pipe choice (pipe_choice.cpp) ----
namespace talvo::engine {

// FullFlowRatio step by step: its rounded capacity takes the root of the
// slope, then divides by n; the power between raises no fault.
void FullFlowRatioEffects(Engine& e, double q, std::int32_t line) {
    const model::SewerLine& s = e.Line(line);
    if (IsCanal(s) || q == 0) return;
    e.d.CurrentN = PipeLineN(e, s, s.Dia);
    if (e.DiaRowIndex(s.Dia) == 0) return;
    Sqrt(s.Slope);   // a slope that is not a number fails here
    if (e.d.CurrentN * kFourPow53 == 0) throw DivideByZero();
}

bool PartialFlowAngleOf(Engine& e, double q, double& nratio, std::int32_t line, double& theta) {
    return PartialFlowAngle(e, q, nratio, line, theta, false);
}

// The answer just given set CurrentN to the line's n (PipeLineN), wrote the
// depth, and is the last answer; the line's size is a table row's. So the
// ratio's capacity is the one under that n, and the question, asked again,
// would be answered from the last answer with the values already in place.
bool PipeHydraulicsAnswered(Engine& e, std::int32_t line, bool has, double theta, double nratio) {
    model::SewerLine& s = e.Line(line);
    model::LineResult& res = e.Result(line);
    const double q = res.Qd;
    const double n = e.d.CurrentN;
    if (q != 0) {
        const double full = RoundedFullBoreCapacity(s.Dia, s.Slope, n);
        if (full > 0 && !(q / full < 1)) return false;
    }
    if (!(s.Slope > 0)) return true;
    const double dia = s.Dia;
    const double qFull = FullBoreCapacity(dia, s.Slope, n);
    if (q == 0 || q > qFull || !has) return true;
    const double t = theta;
    const double vFull = Div(Div(qFull, kPi * (dia / 1000) * (dia / 1000) / 4), 1000);
    thread_local LastOf1 lastRatio;
    double ratio = lastRatio.Get(t, [&] { return Pow(1 - std::sin(t) / t, 2.0 / 3.0); });
    if (e.NVariable()) ratio *= nratio;
    res.Vd = common::ToSingle(vFull * ratio);
    return true;
}

}  // namespace talvo::engine
