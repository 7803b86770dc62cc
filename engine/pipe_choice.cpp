#include "engine/pipe_choice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/leading_number.h"
#include "common/text.h"
#include "engine/arithmetic.h"
#include "engine/option_code.h"
#include "engine/partial_flow.h"

namespace talvo::engine {

using common::kPi;

namespace {

// The choice's cause when no size may follow a pipe entering the manhole;
// its stop names that pipe (IncomingBeyondTableText).
constexpr char kIncomingBeyondTable[] = "a pipe entering its manhole is larger than every table size";

void Hydraulics(Engine& e, std::int32_t line) {
    if (LineHydraulics(e, line) && e.d.StopFlag == "esc") e.d.StopFlag = "err";
}

// Hydraulics of a pipe whose angle at its design flow was just solved.
void HydraulicsAtAngle(Engine& e, std::int32_t line, const std::optional<double>& theta, double nr) {
    if (!ReachesFullBore(e, e.Result(line).Qd, line)) {
        PipeHydraulicsAtAngle(e, line, theta, nr);
        if (e.d.StopFlag == "esc") e.d.StopFlag = "err";
    } else {
        RunFull(e, line);
    }
}

// The given size of `line` does not carry its flow (flow ratio `q0`): the
// choice clears the code and sizes the line, which the command's log says.
void NoteDroppedGivenSize(Engine& e, std::int32_t line, double q0) {
    const model::SewerLine& s = e.Line(line);
    const double flow = e.Result(line).Qd;
    DroppedGivenSize dropped{s.Dia, flow, q0 > 0 ? flow / q0 : 0, std::string(common::TrimRight(s.Status.View()))};
    if (e.droppedGivenSizes.emplace(line, std::move(dropped)).second) ++e.notes;
}

// A line no table size serves keeps no size of an earlier design or of
// the drawing, nor its depth and velocity; a size given by the code "D"
// stays, without the depth and velocity of an earlier design.
void LeaveWithoutSize(Engine& e, std::int32_t line) {
    model::SewerLine& s = e.Line(line);
    if (!(GivesSize(s) && s.Dia > 0)) s.Dia = 0;
    s.WaterDepth = 0;
    e.Result(line).Vd = 0;
    e.Result(line).DiaM = 0;
}

// Largest pipe entering the manhole; the main upstream pipe counts only
// when it is larger than the table row's diameter `rowDia`.
double LargestIncoming(const IncomingSizes& in, double rowDia) {
    double c = 0;
    if (in.up > rowDia) c = in.up;
    for (float side : in.sides)
        if (side > c) c = side;
    return c;
}

// The choice itself; gives the cause when it ends without a size. The
// sizes entering the manhole are taken as the choice starts.
const char* ChooseSize(Engine& e, std::int32_t line) {
    model::SewerLine& s = e.Line(line);
    model::LineResult& res = e.Result(line);
    if (HasOption(s, 'E')) {
        // Typed without a diameter, it has no depth or velocity of its
        // own: none of an earlier size stays (the criteria name it).
        if (!(s.Dia > 0))
            LeaveWithoutSize(e, line);
        else
            Hydraulics(e, line);
        return nullptr;
    }
    const IncomingSizes incoming = IncomingOf(e, line);
    if (s.Slope < kLeastPipeSlope) s.Slope = kLeastPipeSlope;
    const double s0 = s.Slope;
    const std::int32_t count = e.DiaCount();
    const double largest = e.DiaRowAt(count).Dia;
    if (count == 0 || s.Dia > largest) return "its size lies beyond the diameter table";
    const double q0 = s.Dia > 0 ? FullFlowRatioOrZero(e, res.Qd, line) : 0.0;
    const double qd = res.Qd;
    double lastSufficed = 0;
    bool chosen = false;
    bool raised = false;
    double raisedSlope = 0, raisedN = 0, dreq = 0;
    for (std::int32_t i = 1; i <= count; ++i) {
        const bool givenDia = GivesSize(s);
        if (givenDia && s.Dia > 0 && q0 < 1) {
            chosen = true;   // given diameter; the slope stays S0
            break;
        }
        if (givenDia) {
            NoteDroppedGivenSize(e, line, q0);
            s.Status = "       ";
        }
        const double c = LargestIncoming(incoming, e.DiaRowAt(i).Dia);
        while (i <= count && e.DiaRowAt(i).Dia < c) ++i;
        // A pipe entering the manhole larger than every table size.
        if (i > count) return kIncomingBeyondTable;
        const model::DiaRow& row = e.DiaRowAt(i);
        const double n = CodeNOr(s, row.N);
        e.d.CurrentN = n;
        s.Slope = common::ToSingle(std::max<double>(s0, row.MinSlope));
        const double slope = s.Slope;
        // The diameter the flow needs at full bore; rows of the slope and n
        // of the row before share it.
        if (!(raised && slope == raisedSlope && n == raisedN)) {
            const double base = (qd / 1000) * n * kFourPow53 / (kPi * Sqrt(slope));
            dreq = std::floor(1000 * Pow(base, 3.0 / 8.0));
            raised = true;
            raisedSlope = slope;
            raisedN = n;
        }
        if (dreq > largest) return "no pipe size of the table carries its flow";
        if (row.Dia > dreq) {
            const double ratio = qd / FullBoreCapacity(row.Dia, slope, n);
            if (HasOption(s, 'F')) {
                // The line keeps its own diameter, full, whatever follows
                // the letter ("F" alone as "F1"): it needs one.
                if (!(s.Dia > 0)) {
                    e.fullFlowWithoutSize.insert(line);
                    return kFullFlowWithoutSize;
                }
                chosen = true;
                break;
            }
            if (ratio <= 1) {
                s.Dia = row.Dia;
                lastSufficed = row.Dia;
                double nr = 1;
                const std::optional<double> theta = CalcPartialFlowAngle(e, qd, nr, line);
                if (DepthRatioOfAngle(theta.value_or(0.0)) < row.MaxHD) {
                    HydraulicsAtAngle(e, line, theta, nr);
                    return nullptr;
                }
            }
            s.Dia = common::ToSingle(lastSufficed);
        }
    }
    if (!chosen) {
        if (lastSufficed <= 0) return "no pipe size of the table carries its flow";
        s.Dia = common::ToSingle(lastSufficed);
    }
    Hydraulics(e, line);
    return nullptr;
}

}  // namespace

IncomingSizes IncomingOf(Engine& e, std::int32_t line) {
    auto counted = [&](std::int32_t w) {
        if (w <= 0) return 0.0f;
        const model::SewerLine& p = e.Line(w);
        return IsCanal(p) || HasOption(p, 'E') ? 0.0f : p.Dia;
    };
    const std::int32_t u = e.Up(line);
    if (u <= 0) return {};
    return {counted(u), {counted(e.Up2(u)), counted(e.Up3(u))}};
}

std::int32_t IncomingBeyondTable(Engine& e, std::int32_t line) {
    const std::int32_t count = e.DiaCount();
    if (count == 0) return 0;
    const double largest = e.DiaRowAt(count).Dia;
    std::int32_t beyond = 0;
    for (const std::int32_t w : e.Incoming(line)) {
        if (w <= 0) continue;
        const model::SewerLine& p = e.Line(w);
        if (IsCanal(p) || HasOption(p, 'E') || !(p.Dia > largest)) continue;
        if (beyond == 0 || p.Dia > e.Line(beyond).Dia) beyond = w;
    }
    return beyond;
}

std::string IncomingBeyondTableText(Engine& e, std::int32_t line) {
    const std::int32_t w = IncomingBeyondTable(e, line);
    if (w == 0) return {};
    char text[160];
    std::snprintf(text, sizeof text, " mm of %s entering it, and the table ends at %.0f mm",
                  LineNames(e, w).c_str(), static_cast<double>(e.DiaRowAt(e.DiaCount()).Dia));
    return "no line may be smaller than the " + std::to_string(std::lround(e.Line(w).Dia)) + text;
}

const char* ChoosePipe(Engine& e, std::int32_t line) {
    if (line <= 0) return nullptr;
    if (IsCanal(e.Line(line))) return nullptr;
    const char* cause = ChooseSize(e, line);
    if (cause) {
        LeaveWithoutSize(e, line);
        StopChoice(e, line, cause);
    }
    return cause;
}

void ReportDroppedGivenSizes(Engine& e) {
    for (const auto& [line, dropped] : e.droppedGivenSizes) {
        const model::SewerLine& s = e.Line(line);
        char text[320];
        if (dropped.given > 0)
            std::snprintf(text, sizeof text, ": %.0f mm carries %.1f l/s, less than its flow of %.1f l/s", dropped.given,
                          dropped.capacity, dropped.flow);
        else
            std::snprintf(text, sizeof text, ": the code gives no size for its flow of %.1f l/s", dropped.flow);
        std::string taken = s.Dia > 0 ? "sized " + std::to_string(static_cast<long long>(std::lround(s.Dia))) + " mm"
                                      : std::string("no table size carries it (no size)");
        e.sv.Log("Given size not kept: " + LineNames(e, line) + text + ": " + taken + ", and its code \"" +
                 dropped.code + "\" cleared");
    }
    e.droppedGivenSizes.clear();
}

void StopChoice(Engine& e, std::int32_t line, const char* cause) {
    e.d.StopFlag = "esc";
    e.d.StopCause = cause;
    // A recalled choice stops as the first did: named by the pipe entering.
    if (cause == kIncomingBeyondTable)
        if (std::string named = IncomingBeyondTableText(e, line); !named.empty()) e.d.StopCause = std::move(named);
    e.d.StopLine = line;
}

}  // namespace talvo::engine
