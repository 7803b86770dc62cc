#include "engine/pipe_choice.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "common/leading_number.h"
#include "common/text.h"
#include "engine/arithmetic.h"
#include "engine/option_code.h"
#include "engine/partial_flow.h"

namespace talvo::engine {

using common::kPi;

namespace {

void Stop(Engine& e, std::int32_t line, const char* cause) {
    e.d.StopFlag = "esc";
    e.d.StopCause = cause;
    e.d.StopLine = line;
}

void Hydraulics(Engine& e, std::int32_t line) {
    const double q = CalcFullFlowRatio(e, e.Result(line).Qd, line).value_or(0.0);
    if (q < 1) {
        double yD = 0;
        CalcLineHydraulics(e, line, yD);
        if (e.d.StopFlag == "esc") e.d.StopFlag = "err";
    }
}

// Largest pipe entering the line's upstream manhole, existing pipes and
// canals apart; the main upstream pipe counts only when it is larger than
// the table row's diameter `rowDia`.
double IncomingPipe(Engine& e, std::int32_t line, double rowDia) {
    double c = 0;
    const std::int32_t u = e.Up(line);
    if (u > 0) {
        const model::SewerLine& up = e.Line(u);
        if (up.Dia > rowDia && !IsCanal(up) && !HasOption(up, 'E')) c = up.Dia;
        for (std::int32_t w : {e.Up2(u), e.Up3(u)}) {
            if (w <= 0) continue;
            const model::SewerLine& side = e.Line(w);
            if (!IsCanal(side) && !HasOption(side, 'E') && side.Dia > c) c = side.Dia;
        }
    }
    return c;
}

}  // namespace

void ChoosePipe(Engine& e, std::int32_t line) {
    if (line <= 0) return;
    model::SewerLine& s = e.Line(line);
    model::LineResult& res = e.Result(line);
    if (IsCanal(s)) return;
    if (HasOption(s, 'E')) {
        Hydraulics(e, line);
        return;
    }
    if (s.Slope < 0.0007f) s.Slope = 0.0007f;
    const double s0 = s.Slope;
    const std::int32_t count = e.DiaCount();
    const double largest = e.DiaRowAt(count).Dia;
    if (count == 0 || s.Dia > largest) {
        Stop(e, line, "its size lies beyond the diameter table");
        return;
    }
    const double q0 = s.Dia > 0 ? CalcFullFlowRatio(e, res.Qd, line).value_or(0.0) : 0.0;
    const double qd = res.Qd;
    double lastSufficed = 0;
    bool chosen = false;
    bool raised = false;
    double lastBase = 0, lastRoot = 0;
    for (std::int32_t i = 1; i <= count; ++i) {
        const bool givenDia = common::ToUpperAscii(s.Status.chars[0]) == 'D';
        if (givenDia && s.Dia > 0 && q0 < 1) {
            chosen = true;   // given diameter; the slope stays S0
            break;
        }
        if (givenDia) s.Status = "       ";
        const double c = IncomingPipe(e, line, e.DiaRowAt(i).Dia);
        while (i <= count && e.DiaRowAt(i).Dia < c) ++i;
        // A pipe entering the manhole larger than every table size.
        if (i > count) {
            Stop(e, line, "a pipe entering its manhole is larger than every table size");
            return;
        }
        const model::DiaRow& row = e.DiaRowAt(i);
        const double n = CodeNOr(s, row.N);
        e.d.CurrentN = n;
        s.Slope = common::ToSingle(std::max<double>(s0, row.MinSlope));
        const double slope = s.Slope;
        // Rows of the same n whose minimum slope the line's slope exceeds
        // share the base: raised once.
        const double base = (qd / 1000) * n * kFourPow53 / (kPi * Sqrt(slope));
        if (!(raised && base == lastBase)) {
            lastRoot = Pow(base, 3.0 / 8.0);
            lastBase = base;
            raised = true;
        }
        const double dreq = std::floor(1000 * lastRoot);
        if (dreq > largest) {
            Stop(e, line, "no pipe size of the table carries its flow");
            return;
        }
        if (row.Dia > dreq) {
            const double ratio = qd / FullBoreCapacity(row.Dia, slope, n);
            if (HasOption(s, 'F')) {
                if (common::ReadLeadingNumber(std::string_view(s.Status.View()).substr(1, 3)) == 0) {
                    Stop(e, line, "its full-flow code gives no size");
                    return;
                }
                chosen = true;
                break;
            }
            if (ratio <= 1) {
                s.Dia = row.Dia;
                lastSufficed = row.Dia;
                double nr = 1;
                const double theta = CalcPartialFlowAngle(e, qd, nr, line).value_or(0.0);
                if (DepthRatioOfAngle(theta) < row.MaxHD) {
                    chosen = true;
                    break;
                }
            }
            s.Dia = common::ToSingle(lastSufficed);
        }
    }
    if (!chosen) {
        if (lastSufficed <= 0) {
            Stop(e, line, "no pipe size of the table carries its flow");
            return;
        }
        s.Dia = common::ToSingle(lastSufficed);
    }
    Hydraulics(e, line);
}

}  // namespace talvo::engine
