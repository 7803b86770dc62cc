#include "engine/partial_flow.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "common/rounding.h"
#include "common/text.h"
#include "engine/arithmetic.h"
#include "engine/option_code.h"

namespace talvo::engine {

using common::kPi;

double DiaPower(double diaMm) { return std::pow(diaMm / 1000, 8.0 / 3.0); }

double ManningFactor(double n) { return Div(kPi, n * kFourPow53); }

double FullBoreCapacity(double diaMm, double slope, double n) {
    return Div(1000 * Sqrt(slope) * DiaPower(diaMm) * kPi, n * kFourPow53);
}

double RoundedFullBoreCapacity(double diaMm, double slope, double n) {
    const double divisor = n * kFourPow53;
    const double raw = 100 * 1000 * Sqrt(slope) * DiaPower(diaMm) * kPi;
    return std::floor(Div(raw, divisor)) / 100;
}

AngleSolution SolvePartialFlowAngle(double r, double slope, double n, double v, int maxIterations,
                                    double tolerance) {
    const double rootS = Sqrt(slope);
    AngleSolution out;
    double theta = kPi;
    for (int it = 1; it <= maxIterations; ++it) {
        const double sinT = std::sin(theta);
        const double cosT = std::cos(theta);
        const double area = r * r * (theta - sinT) / 2;
        const double dArea = r * r * (1 - cosT) / 2;
        const double radius = Div(r * (theta - sinT), 2 * theta);
        const double dRadius = Div(r * (sinT - theta * cosT), 2 * theta * theta);
        const double r23 = Pow(radius, 2.0 / 3.0);
        const double f = area * r23 * rootS - n * v;
        const double g = rootS * (dArea * r23 + area * (2.0 / 3.0) * Pow(radius, -1.0 / 3.0) * dRadius);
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

double DepthRatioOfAngle(double theta) { return (1 - std::cos(theta / 2)) / 2; }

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

bool HasFixedN(const model::SewerLine& s) {
    for (char c : s.Status.chars) {
        const char u = common::ToUpperAscii(c);
        if (u == 'E' || u == 'F') return true;
    }
    return false;
}

namespace {

// The one n of a line, looked up once for the routines that run for every
// candidate of every design: FixedLineN for an "E" or "F" line, else
// PipeLineN of its own size; `has` is false for a pipe whose size no table
// row serves and whose code gives no n.
struct LineNLookup {
    double n = 0;
    bool has = false;
};
LineNLookup LookUpLineN(const Engine& e, const model::SewerLine& s) {
    if (HasFixedN(s)) return {FixedLineN(s), true};
    const std::int32_t k = e.DiaRowIndex(s.Dia);
    return {CodeNOr(s, e.DiaRowAt(k > 0 ? k : e.DiaCount()).N), k > 0};
}

// CalcFullFlowRatio of line `s` with its n looked up already.
std::optional<double> RatioWithN(const model::SewerLine& s, double q, const LineNLookup& n) {
    if (IsCanal(s)) return std::nullopt;
    if (q == 0) return 0.0;
    if (!n.has) return std::nullopt;
    // A pipe laid flat or rising (an existing line's own slope) has no
    // capacity by gravity: any flow is beyond it, never a ratio of 0.
    const double full = s.Slope > 0 ? RoundedFullBoreCapacity(s.Dia, s.Slope, n.n) : 0.0;
    if (!(full > 0)) return s.Dia > 0 && q > 0 ? std::optional<double>(kNoCapacityRatio) : std::nullopt;
    return q / full;
}

// The one threshold of a pipe running full, on its flow ratio.
bool RatioRunsFull(const std::optional<double>& ratio) { return ratio.value_or(0.0) >= 1; }

}  // namespace

std::optional<double> CalcFullFlowRatio(Engine& e, double q, std::int32_t line) {
    const model::SewerLine& s = e.Line(line);
    // A canal or no flow needs no n: none is looked up.
    if (IsCanal(s)) return std::nullopt;
    if (q == 0) return 0.0;
    const LineNLookup n = LookUpLineN(e, s);
    e.d.CurrentN = n.n;
    return RatioWithN(s, q, n);
}

double FullFlowRatioOrZero(Engine& e, double q, std::int32_t line) {
    return CalcFullFlowRatio(e, q, line).value_or(0.0);
}

bool ReachesFullBore(Engine& e, double q, std::int32_t line) { return RatioRunsFull(CalcFullFlowRatio(e, q, line)); }

bool RunsFullAsLaid(Engine& e, std::int32_t line) {
    return !HasOption(e.Line(line), 'F') && ReachesFullBore(e, e.Result(line).Qd, line);
}

namespace {

// The angle routine gives a canal of conduit "R" alone no angle.
bool IsConduitRAlone(const model::FixedText<4>& conduit) {
    const std::string_view t = common::Trim(conduit.View());
    return t.size() == 1 && common::ToUpperAscii(t[0]) == 'R';
}

// One Newton pass of the angle routine; no value for a conduit of "R" alone.
std::optional<double> AnglePass(Engine& e, std::int32_t line, double v, double& nratio) {
    model::SewerLine& s = e.Line(line);
    if (IsConduitRAlone(s.Conduit)) return std::nullopt;
    const double r = Single(s.Dia / 2000.0);
    const AngleSolution a = SolvePartialFlowAngle(r, s.Slope, e.d.CurrentN, v, 40);
    const double f = DepthRatioOfAngle(a.theta);
    if (line > 0) {
        s.WaterDepth = common::ToSingle(s.Dia * f / 1000);
        e.Result(line).DiaM = common::ToSingle(s.Dia / 1000.0);
    }
    nratio = NRatioCurve(f);
    return a.theta;
}

// CalcPartialFlowAngle with the line's n looked up already.
std::optional<double> AngleWithN(Engine& e, double q, double& nratio, std::int32_t line, const LineNLookup& n) {
    const model::SewerLine& s = e.Line(line);
    const double ratio = RatioWithN(s, q, n).value_or(0.0);
    e.d.CurrentN = n.n;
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
    std::optional<double> theta = AnglePass(e, line, v, firstRatio);
    if (!theta) return std::nullopt;
    if (e.NVariable()) {
        nratio = common::RoundToDecimals(firstRatio, 2);
        v *= nratio;
        double secondRatio = nratio;
        theta = AnglePass(e, line, v, secondRatio);
        if (!theta) return std::nullopt;
        nratio = secondRatio;
    } else {
        nratio = 1;
    }
    return theta;
}

}  // namespace

std::optional<double> CalcPartialFlowAngle(Engine& e, double q, double& nratio, std::int32_t line) {
    return AngleWithN(e, q, nratio, line, LookUpLineN(e, e.Line(line)));
}

namespace {

// The velocity and depth ratio of a pipe line at its design flow, whose
// part-full angle at that flow is `theta` (none: the flow has no place)
// with n ratio `nr`; a full-bore line runs at its full-bore velocity.
void HydraulicsAtAngle(Engine& e, std::int32_t line, const LineNLookup& lineN, bool full, bool solved,
                       const std::optional<double>& theta, double nr, double& yD) {
    model::SewerLine& s = e.Line(line);
    model::LineResult& res = e.Result(line);
    const double n = lineN.n;
    e.d.CurrentN = n;
    const double q = res.Qd;
    if (!(s.Slope > 0)) {
        // No fall: no part-full flow; a flow runs full, under pressure.
        if (q != 0 && RatioRunsFull(RatioWithN(s, q, lineN))) {
            RunFull(e, line);
            yD = 1;
        }
        return;
    }
    const double dia = s.Dia;
    const double qFull = FullBoreCapacity(dia, s.Slope, n);
    if (q == 0) return;
    // ReachesFullBore, with the line's n its callers looked up.
    if (RatioRunsFull(RatioWithN(s, q, lineN))) {
        RunFull(e, line);
        yD = 1;
        return;
    }
    if (q > qFull) return;
    const std::optional<double> t = solved ? theta : AngleWithN(e, q, nr, line, lineN);
    // No angle: a capacity too small to place the flow; the velocity stays.
    if (!t) return;
    const double vFull = Div(Div(qFull, kPi * (dia / 1000) * (dia / 1000) / 4), 1000);
    double ratio = Pow(1 - std::sin(*t) / *t, 2.0 / 3.0);
    if (e.NVariable()) ratio *= nr;
    if (full) ratio = 1;
    res.Vd = common::ToSingle(vFull * ratio);
    yD = DepthRatioOfAngle(*t);
}

}  // namespace

void CalcLineHydraulics(Engine& e, std::int32_t line, double& yD) {
    model::SewerLine& s = e.Line(line);
    model::LineResult& res = e.Result(line);
    // A pipe whose size no table row serves and whose code gives no n has
    // no hydraulics: it keeps what it has.
    const LineNLookup lineN = LookUpLineN(e, s);
    if (!IsCanal(s) && !lineN.has) return;
    const double n = lineN.n;
    const bool full = HasOption(s, 'F');
    // An existing line keeps its own slope, flat or rising too.
    if (!HasOption(s, 'E') && full) {
        // The full-flow letter keeps the line's diameter: without one there
        // is nothing to run full.
        if (!(s.Dia > 0)) return;
        const double d8 = DiaPower(s.Dia);
        const double x = Div(res.Qd, 1000 * ManningFactor(n) * d8);
        s.Slope = common::ToSingle(static_cast<double>(common::RoundToInt32(10000 * x * x)) / 10000 + 0.0001);
        res.Vd = common::ToSingle(Div(Div(res.Qd, kPi * (s.Dia / 2000.0) * (s.Dia / 2000.0)), 1000));
    }
    HydraulicsAtAngle(e, line, lineN, full, false, std::nullopt, 1, yD);
}

void RunFull(Engine& e, std::int32_t line) {
    model::SewerLine& s = e.Line(line);
    if (!(s.Dia > 0)) return;
    model::LineResult& res = e.Result(line);
    const double radius = s.Dia / 2000.0;
    res.Vd = common::ToSingle(Div(Div(res.Qd, kPi * radius * radius), 1000));
    s.WaterDepth = common::ToSingle(s.Dia / 1000.0);
    res.DiaM = common::ToSingle(s.Dia / 1000.0);
}

bool LineHydraulics(Engine& e, std::int32_t line) {
    if (RunsFullAsLaid(e, line)) {
        RunFull(e, line);
        return false;
    }
    double yD = 0;
    CalcLineHydraulics(e, line, yD);
    return true;
}

void PipeHydraulicsAtAngle(Engine& e, std::int32_t line, const std::optional<double>& theta, double nr) {
    double yD = 0;
    HydraulicsAtAngle(e, line, LookUpLineN(e, e.Line(line)), false, true, theta, nr, yD);
}

}  // namespace talvo::engine
