#include "engine/line_design.h"

#include <bit>
#include <cmath>
#include <string>

#include "common/rounding.h"
#include "engine/arithmetic.h"
#include "engine/reuse/write_watch.h"
#include "engine/reuse/design_memo.h"
#include "engine/intensity.h"
#include "engine/line_fault_text.h"
#include "engine/line_steps.h"
#include "engine/option_code.h"
#include "model/start_depth.h"

namespace talvo::engine {

namespace {

double MaxVelocityOf(Engine& e, const model::SewerLine& s) {
    return IsCanal(s) ? e.CanalRowFor(s.Dia).MaxVel : e.DiaRowFor(s.Dia).MaxVel;
}

}  // namespace

namespace {

// The lines entering a junction as their records give them; the side lines
// are looked up only where there is a main one.
struct Entering {
    Engine& e;
    std::int32_t u;
    std::int32_t Line(int k) const { return k == 0 ? u : k == 1 ? e.Up2(u) : e.Up3(u); }
    float Time(int k) const { return e.Line(Line(k)).CT; }
    float MainArea() const { return e.Result(u).AreaTotal; }
    float Flow(int k) const { return e.Result(Line(k)).Qd; }
};

}  // namespace

double StartTime(Engine& e, std::int32_t i) { return JunctionTime(e.Line(i), Entering{e, e.Up(i)}); }

bool JunctionFlowOf(Engine& e, std::int32_t i, float& flow) { return JunctionFlow(Entering{e, e.Up(i)}, flow); }

void RunoffDataError(Engine& e, std::int32_t i) {
    e.LineMessage(i, "Runoff data error  Line " + std::to_string(i), RunoffDataText(e.d.Settings, e.Line(i)));
}

namespace {

// The line's intensity at duration t; a curve out of order ends the call.
void SetIntensity(Engine& e, std::int32_t i, double t) {
    if (SetLineIntensity(e.d.Settings, e.Line(i), t)) return;
    RunoffDataError(e, i);
    throw EndLineDesign();
}

// A pass's time of concentration: the junction's time and the travel time
// at the velocity the pass assumes.
float PassTime(const model::SewerLine& s, double start, double travel) {
    return common::ToSingle(start + Div(Div(s.Len, travel), 60));
}

double IntensityDuration(const model::ProjectSettings& p, float time) {
    return time < p.Rain1.MinTc ? p.Rain1.MinTc : static_cast<double>(time);
}

// Design of line w.line, repeated until the velocity the time of
// concentration assumed settles; throws EndLineDesign to end the call.
// `passes` learns each pass's velocity and intensity.
void DesignLine(Engine& e, LineWalk& w, DesignPasses& passes) {
    const std::int32_t i = w.line;
    model::SewerLine& s = e.Line(i);
    model::LineResult& res = e.Result(i);
    const model::ProjectSettings& p = e.d.Settings;
    s.Mindep = model::StartDepthUsed(s.Mindep);
    double travel = res.Vd != 0 ? res.Vd : 1.0;
    const double start = StartTime(e, i);
    const bool design = e.DesignMode();
    const bool setsTime = e.SetsTime(i);
    bool firstPass = true;
    w.beforeVelocityStep.reset();
    while (travel > 0) {
        if (setsTime) {
            DesignStep(e, w, [&] {
                s.CT = PassTime(s, start, travel);
                w.timeSet = true;
            });
        }
        const double t = IntensityDuration(p, s.CT);
        DesignStep(e, w, [&] { SetIntensity(e, i, t); });
        passes.Add(travel, s.Inten);
        DesignStep(e, w, [&] {
            res.Qd = common::ToSingle(res.QaddTotal + p.AreaCoef * (2.78 * res.SumCA * s.Inten));
        });
        e.Link(i).Done = 1;
        // The flows in read here alone (JunctionFlow).
        const std::int32_t u = e.Up(i);
        if (res.Qd < e.Result(u).Qd) res.Qd = e.Result(u).Qd;
        if (u > 0) {
            for (std::int32_t side : {e.Up2(u), e.Up3(u)})
                if (side > 0 && e.Result(side).Qd > res.Qd) res.Qd = e.Result(side).Qd;
        }
        DesignStep(e, w, [&] {
            w.groundSlope = Div(s.GrUp - s.GrDown, s.Len);
            w.groundSlopeSet = true;
        });
        const bool slopeSet = design && !HasOption(s, 'S') && !HasOption(s, 'E');
        if (slopeSet) s.Slope = common::ToSingle(w.groundSlope);
        if (IsCanal(s)) {
            CanalStep(e, w);
        } else {
            // A first pass of a pipe that sets its slope here has read neither
            // it nor the inverts, which the pipe step places before it reads.
            if (slopeSet && firstPass) w.placesSet = true;
            PipeStep(e, w);
        }
        firstPass = false;
        if (std::fabs(travel - res.Vd) < 0.05 || w.CounterAbove(30)) break;
        travel = res.Vd;
        ++w.counter;
        // An existing pipe keeps its slope, however fast.
        if (travel > MaxVelocityOf(e, s) && !HasOption(s, 'S') && !HasOption(s, 'E') && design) {
            if (!IsCanal(s)) w.beforeVelocityStep = ChoiceState::Of(e, i);
            s.Slope = common::ToSingle(s.Slope - 0.001);
        }
    }
}

void DesignOrReuse(Engine& e, LineWalk& w) {
    DesignPasses passes;
    if (!e.reuseDesigns) {
        DesignLine(e, w, passes);
        return;
    }
    if (ReuseDesign(e, w)) return;
    OpenDesign(e, w);
    const int notes = e.notes;
    w.StartLine();
    CurrentNWatch watch(e.d.CurrentN);
    // A stop's cause is written with its line.
    WriteWatch<std::int32_t> stopLine(e.d.StopLine);
    try {
        DesignLine(e, w, passes);
    } catch (...) {
        MarkChanged(e, w.line);
        throw;
    }
    const bool setN = watch.Settle();
    const bool setStop = stopLine.Settle();
    // Only a design that said nothing is kept: taking it again must not
    // swallow a message.
    if (w.divisions == 0 && e.notes == notes) {
        KeepDesign(e, w, w.counter - w.counterBase, setN, setStop, passes);
    } else {
        MarkChanged(e, w.line);
    }
}

// Opens a walk's epoch of change stamps, closes it on every way out.
struct WalkScope {
    Engine& e;
    explicit WalkScope(Engine& engine) : e(engine) { BeginWalk(e); }
    ~WalkScope() { EndWalk(e); }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;
};

}  // namespace

bool RetimedDesign(Engine& e, std::int32_t i, double start, const DesignPasses& passes, float& time) {
    if (passes.count > DesignPasses::kKept) return false;
    model::SewerLine& s = e.Line(i);
    model::ProjectSettings& p = e.d.Settings;
    // The intensity's own writes: the line's, and the break times it repairs.
    const float ct = s.CT, inten = s.Inten;
    const double intTc1 = p.Rain1.IntTc, intTc2 = p.Rain2.IntTc;
    bool same = true;
    try {
        for (std::size_t k = 0; same && k < static_cast<std::size_t>(passes.count); ++k) {
            s.CT = PassTime(s, start, passes.travel[k]);
            same = SetLineIntensity(p, s, IntensityDuration(p, s.CT)) &&
                   std::bit_cast<std::uint32_t>(s.Inten) == std::bit_cast<std::uint32_t>(passes.inten[k]);
        }
    } catch (...) {
        same = false;
    }
    time = s.CT;
    s.CT = ct;
    s.Inten = inten;
    p.Rain1.IntTc = intTc1;
    p.Rain2.IntTc = intTc2;
    return same;
}

void SolveLine(Engine& e, std::int32_t& line) {
    line = e.Valid(line);
    if (line == 0) return;
    const WalkScope scope(e);
    LineWalk w;
    w.line = line;
    if (FillLineDefaults(e.d.Settings, e.Line(line))) MarkChanged(e, line);
    // A walk visits a line once; more steps than lines means the links
    // lead round in a circle.
    for (std::int64_t steps = 1;; ++steps) {
        if (steps > e.d.LineCount) {
            e.sv.Log("Error: Check line" + std::to_string(line) + " is in a loop");
            return;
        }
        e.currentLine = w.line;
        try {
            DesignOrReuse(e, w);
        } catch (const EndLineDesign&) {
            return;
        } catch (const std::exception&) {
            // DivideByZero is caught inside the steps; this is any other fault.
            e.LineMessage(line, "error no:  in line #  " + std::to_string(line) + kDataError,
                          DesignDataFaultText(e.Line(line)));
            return;
        }
        const std::int32_t u2 = e.Up2(line);
        const std::int32_t u3 = e.Up3(line);
        if (u2 > 0 && e.Link(u2).Done == 0) return;
        if (u3 > 0 && e.Link(u3).Done == 0) return;
        line = e.Down(line);
        if (line == 0) return;
        e.d.StopFlag.clear();
        w.line = line;
        w.divisionLogged = false;
    }
}

bool FillLineDefaults(const model::ProjectSettings& p, model::SewerLine& s) {
    const bool lacking = s.Period == 0 || s.InletTime == 0 || s.C == 0;
    if (s.Period == 0) s.Period = common::ToSingle(p.Rain1.ReturnPeriod);
    if (s.InletTime == 0) s.InletTime = common::ToSingle(p.InletTime);
    if (s.C == 0) s.C = common::ToSingle(p.CValue);
    return lacking;
}

void SolveFrom(Engine& e, std::int32_t line) { SolveLine(e, line); }

}  // namespace talvo::engine
