#include "engine/partial_flow.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "common/large_memory.h"
#include "common/rounding.h"
#include "common/text.h"
#include "engine/angle_sines.h"
#include "engine/arithmetic.h"
#include "engine/cube_root_powers.h"
#include "engine/kept_tables.h"
#include "engine/option_code.h"
#include "engine/record_words.h"

namespace talvo::engine {

using common::kPi;

namespace {

// Slot of a value among 64 by all of its bits: a float widened to double
// has no low bits, and sizes a power of two apart (200 and 400 mm) differ
// only in the exponent.
std::size_t SlotOf64(std::uint64_t bits) { return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> 58); }

}  // namespace

namespace {

// A slot starts as the power of 0 mm, which is 0: a true entry, so that
// a look needs no flag besides the bits.
struct DiaPowerSlot {
    std::uint64_t bits = 0;
    double power = 0;
};
thread_local std::array<DiaPowerSlot, 64> diaPowers;

// Apart from the look, which then keeps no registers for the call.
[[gnu::noinline]] double RaiseDia(DiaPowerSlot& slot, std::uint64_t bits, double diaMm) {
    slot = {bits, std::pow(diaMm / 1000, 8.0 / 3.0)};
    return slot.power;
}

}  // namespace

double DiaPower(double diaMm) {
    const auto bits = std::bit_cast<std::uint64_t>(diaMm);
    DiaPowerSlot& slot = diaPowers[SlotOf64(bits)];
    if (slot.bits == bits) [[likely]]
        return slot.power;
    return RaiseDia(slot, bits, diaMm);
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
    const auto [sinT, cosT] = SinCosOf(theta);
    const double area = r * r * (theta - sinT) / 2;
    const double dArea = r * r * (1 - cosT) / 2;
    const double radius = Div(r * (theta - sinT), 2 * theta);
    const double dRadius = Div(r * (sinT - theta * cosT), 2 * theta * theta);
    const CubeRootPowers powers = RadiusPowers(radius);
    const double r23 = powers.twoThirds;
    return {area * r23, dArea * r23 + area * (2.0 / 3.0) * powers.minusOneThird * dRadius};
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
    const double nv = n * v;
    AngleSolution out;
    if (maxIterations < 1) return out;
    double theta = kPi;
    StepTerms t = FirstTerms(r);
    for (int it = 1;; ++it) {
        const double f = t.areaR23 * rootS - nv;
        const double g = rootS * t.slopeTerm;
        const double next = theta - Div(f, g);
        if (!std::isfinite(next)) throw ArithmeticFault("Overflow");
        out.iterations = it;
        out.theta = next;
        if (std::fabs(next - theta) < tolerance) {
            out.converged = true;
            return out;
        }
        if (it == maxIterations) return out;
        theta = next;
        t = TermsAt(r, theta);
    }
}

double DepthRatioOfAngle(double theta) {
    thread_local LastOf1 last;
    return last.Get(theta, [&] { return (1 - CosOf(theta / 2)) / 2; });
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

// A pipe choice asks about the size it chose, and its hydraulics ask again
// at once: the last question's answer, with every value it wrote, is kept
// for the rest of the command (whose tables and settings stay as they are).
// The question bit for bit, in words loaded straight from the record, so
// that it is built in registers and compared at once.
struct FlowQuestion {
    std::uint64_t words[5] = {};   // all 0: none (a generation is never 0)

    FlowQuestion() = default;
    FlowQuestion(std::uint32_t generation, std::int32_t line, double q, const model::SewerLine& s) {
        const char* st = s.Status.chars.data();
        words[0] = static_cast<std::uint32_t>(line) | std::uint64_t{generation} << 32;
        words[1] = std::bit_cast<std::uint64_t>(q);
        words[2] = FloatBits(s.Dia) | FloatBits(s.Slope) << 32;
        words[3] = Word32(st) | Word32(st + 3) << 32;
        words[4] = Word32(s.Conduit.chars.data());
    }
    std::int32_t Line() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(words[0])); }
    std::uint32_t Generation() const { return static_cast<std::uint32_t>(words[0] >> 32); }
    bool operator==(const FlowQuestion& o) const {
        return ((words[0] ^ o.words[0]) | (words[1] ^ o.words[1]) | (words[2] ^ o.words[2]) |
                (words[3] ^ o.words[3]) | (words[4] ^ o.words[4])) == 0;
    }
};

struct PartialFlowAnswer {
    FlowQuestion question;
    double theta = 0;
    double nratio = 0;
    double currentN = 0;   // the line's PipeLineN
    double ratio = 0;      // the full-flow ratio of a pipe carrying a flow, 0 where none
    float waterDepth = 0, diaM = 0;
    bool hasTheta = false;
    bool setsNRatio = false;
    bool wroteDepth = false;
    bool hasRatio = false;
};

// The last answer, and each line's last answer besides: the criteria check
// after the design asks again about every line as its design left it.
// A line's answers mostly come in a run: the last one goes to its line's
// place only when another line is asked about, so that the place holds the
// line's last answer whenever `last` is of another line.
// Kept from one command to the next (kept_tables.h).
struct PartialFlowMemo {
    std::uint32_t generation = 1;
    PartialFlowAnswer last;
    common::LargeVector<PartialFlowAnswer> byLine;
    void Renew() { ++generation; }

    // Whether `last` is this command's answer about `line`.
    bool LastIsOf(std::int32_t line) const {
        return last.question.Line() == line && last.question.Generation() == generation;
    }
    // `last` to its line's place, as a question about `line` comes.
    void PutAsideFor(std::int32_t line, std::int32_t lineCount) {
        const std::int32_t held = last.question.Line();
        if (held == line || held <= 0 || last.question.Generation() != generation) return;
        const auto at = static_cast<std::size_t>(held);
        if (byLine.size() <= at) byLine.resize(std::max<std::size_t>(at, static_cast<std::size_t>(lineCount)) + 1);
        byLine[at] = last;
    }
};

namespace {

// The last answer when it answers `line` at `q` as its record stands: the
// hydraulics of a size just chosen ask what its angle asked. In line where
// it is asked, as is the ratio below: short looks that a call would double.
[[gnu::always_inline]] inline const PartialFlowAnswer* LastAnswerTo(Engine& e, std::int32_t line, double q,
                                                                     const model::SewerLine& s) {
    if (!e.partialFlow) return nullptr;
    const PartialFlowMemo& m = *e.partialFlow;
    return m.last.question == FlowQuestion(m.generation, line, q, s) ? &m.last : nullptr;
}

// CurrentN set to the line's PipeLineN, with the diameter's row looked up
// once; the row, 0 for a size beyond the table.
std::int32_t SetPipeLineN(Engine& e, const model::SewerLine& s) {
    const std::int32_t row = e.DiaRowIndex(s.Dia);
    e.d.CurrentN = CodeNOr(s, e.DiaRowAt(row > 0 ? row : e.DiaCount()).N);
    return row;
}

// The ratio of a pipe carrying a flow `q` in `ratio` (left as it is where
// there is none); sets CurrentN.
bool PipeFlowRatio(Engine& e, double q, const model::SewerLine& s, double& ratio) {
    if (SetPipeLineN(e, s) == 0) return false;
    const double full = RoundedFullBoreCapacity(s.Dia, s.Slope, e.d.CurrentN);
    if (!(full > 0)) return false;
    ratio = q / full;
    return true;
}

// The ratio in `ratio`; false where there is none.
[[gnu::always_inline]] inline bool FullFlowRatio(Engine& e, double q, std::int32_t line, double& ratio) {
    const model::SewerLine& s = e.Line(line);
    if (IsCanal(s)) return false;
    ratio = 0;
    if (q == 0) return true;
    if (const PartialFlowAnswer* a = LastAnswerTo(e, line, q, s)) {
        e.d.CurrentN = a->currentN;
        ratio = a->ratio;
        return a->hasRatio;
    }
    return PipeFlowRatio(e, q, s, ratio);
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

bool IsConduitRAlone(const model::FixedText<4>& conduit) {
    static_assert(std::endian::native == std::endian::little);
    const auto w = static_cast<std::uint32_t>(Word32(conduit.chars.data()));
    // Blanks turn to 0; the text is "R" alone when the first other byte is
    // the last one and an R.
    const std::uint32_t x = w ^ 0x20202020u;
    if (x == 0) return false;
    const std::uint32_t rest = x >> (std::countr_zero(x) & ~7);
    return rest == ('R' ^ 0x20) || rest == ('r' ^ 0x20);
}

namespace {

// One Newton pass of the angle routine into `theta`; false for a conduit of
// "R" alone. These steps answer with a flag and an out-value: an optional
// handed back through memory is read as one word just after its parts were
// written apart, and waits for them.
bool AnglePass(Engine& e, std::int32_t line, double v, bool nVariable, double& nratio, bool& wroteDepth,
               double& theta) {
    model::SewerLine& s = e.Line(line);
    if (IsConduitRAlone(s.Conduit)) return false;
    const double r = Single(s.Dia / 2000.0);
    const AngleSolution a = SolvePartialFlowAngle(r, s.Slope, e.d.CurrentN, v, 40);
    const double f = DepthRatioOfAngle(a.theta);
    if (line > 0) {
        s.WaterDepth = common::ToSingle(s.Dia * f / 1000);
        e.Result(line).DiaM = common::ToSingle(s.Dia / 1000.0);
        wroteDepth = true;
    }
    // The n ratio serves only a variable n.
    if (nVariable) nratio = NRatioCurve(f);
    theta = a.theta;
    return true;
}

}  // namespace

namespace {

// What a solution found besides the n ratio, for its answer.
struct Solution {
    double theta = 0;
    double ratio = 0;
    bool hasRatio = false;
    bool setsNRatio = false;
    bool wroteDepth = false;
};

bool SolvePartialFlow(Engine& e, double q, double& nratio, std::int32_t line, Solution& out) {
    const model::SewerLine& s = e.Line(line);
    double ratio = 0;
    if (IsCanal(s) || q == 0)
        e.d.CurrentN = PipeLineN(e, s, s.Dia);
    else   // the ratio of a pipe carrying a flow sets n
        out.hasRatio = PipeFlowRatio(e, q, s, ratio);
    out.ratio = ratio;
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
    const bool nVariable = e.NVariable();
    double firstRatio = 1;
    if (!AnglePass(e, line, v, nVariable, firstRatio, out.wroteDepth, out.theta)) return false;
    out.setsNRatio = true;
    if (nVariable) {
        nratio = common::RoundToDecimals(firstRatio, 2);
        v *= nratio;
        double secondRatio = nratio;
        if (!AnglePass(e, line, v, nVariable, secondRatio, out.wroteDepth, out.theta)) return false;
        nratio = secondRatio;
    } else {
        nratio = 1;
    }
    return true;
}

}  // namespace

namespace {

// Writes what the answer's solution wrote; whether it has an angle.
bool Recall(Engine& e, const PartialFlowAnswer& a, double& nratio, std::int32_t line, model::SewerLine& s,
            double& theta) {
    e.d.CurrentN = a.currentN;
    if (a.wroteDepth) {
        s.WaterDepth = a.waterDepth;
        e.Result(line).DiaM = a.diaM;
    }
    if (a.setsNRatio) nratio = a.nratio;
    theta = a.theta;
    return a.hasTheta;
}

// CalcPartialFlowAngle into `theta`; false where it has no value. The
// design asks anew about each line and reads no line's last answer:
// `askLines` only for a question about the design as it was left.
bool PartialFlowAngle(Engine& e, double q, double& nratio, std::int32_t line, double& theta, bool askLines) {
    if (!e.partialFlow) e.partialFlow = KeptTables<PartialFlowMemo>::Take();
    PartialFlowMemo& m = *e.partialFlow;
    model::SewerLine& s = e.Line(line);
    const FlowQuestion question(m.generation, line, q, s);
    if (m.last.question == question) return Recall(e, m.last, nratio, line, s, theta);
    // While `last` is of this line, its place holds an older answer.
    const auto at = static_cast<std::size_t>(line);
    if (askLines && !m.LastIsOf(line) && at < m.byLine.size() && m.byLine[at].question == question) {
        m.PutAsideFor(line, e.d.LineCount);
        m.last = m.byLine[at];
        return Recall(e, m.last, nratio, line, s, theta);
    }
    // A question that ends in a fault leaves `last` as it was: an answer
    // to its own question still.
    Solution solved;
    const bool has = SolvePartialFlow(e, q, nratio, line, solved);
    m.PutAsideFor(line, e.d.LineCount);
    // Written field by field: a copy read back at once as wider words
    // would wait for these stores.
    PartialFlowAnswer& a = m.last;
    a.question = question;
    a.theta = solved.theta;
    a.nratio = nratio;
    a.currentN = e.d.CurrentN;
    a.ratio = solved.ratio;
    a.waterDepth = s.WaterDepth;
    a.diaM = e.Result(line).DiaM;
    a.hasTheta = has;
    a.setsNRatio = solved.setsNRatio;
    a.wroteDepth = solved.wroteDepth;
    a.hasRatio = solved.hasRatio;
    theta = solved.theta;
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

namespace {

// Velocity of a pipe of diameter `dia` (mm) and full-bore capacity `qFull`
// whose flow fills it to the angle t; nr is the angle's n ratio, and a
// full-bore ("F") pipe runs at its full-bore velocity.
float PartFullVelocity(Engine& e, double qFull, double dia, double t, double nr, bool full) {
    const double vFull = Div(Div(qFull, kPi * (dia / 1000) * (dia / 1000) / 4), 1000);
    thread_local LastOf1 lastRatio;
    double ratio = lastRatio.Get(t, [&] { return TwoThirdsPower(1 - SinOf(t) / t); });
    if (e.NVariable()) ratio *= nr;
    if (full) ratio = 1;
    return common::ToSingle(vFull * ratio);
}

}  // namespace

void CalcLineHydraulics(Engine& e, std::int32_t line, double& yD) {
    model::SewerLine& s = e.Line(line);
    model::LineResult& res = e.Result(line);
    double n = 0;
    const PartialFlowAnswer* kept = nullptr;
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
        // Its n is the one the last answer used, when that answers the
        // angle's question below.
        kept = LastAnswerTo(e, line, res.Qd, s);
        n = kept ? kept->currentN : PipeLineN(e, s, s.Dia);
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
    if (!(kept ? Recall(e, *kept, nr, line, s, t) : PartialFlowAngle(e, q, nr, line, t, false))) return;
    res.Vd = PartFullVelocity(e, qFull, dia, t, nr, full);
    yD = DepthRatioOfAngle(t);
}

// FullFlowRatio step by step: its rounded capacity takes the root of the
// slope, then divides by n; the power between raises no fault.
void FullFlowRatioEffects(Engine& e, double q, std::int32_t line) {
    const model::SewerLine& s = e.Line(line);
    if (IsCanal(s) || q == 0) return;
    if (SetPipeLineN(e, s) == 0) return;
    Sqrt(s.Slope);   // a slope that is not a number fails here
    if (e.d.CurrentN * kFourPow53 == 0) ThrowDivideByZero();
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
    res.Vd = PartFullVelocity(e, qFull, dia, theta, nratio, false);
    return true;
}

}  // namespace talvo::engine
