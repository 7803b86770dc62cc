// Pipe step of the line design: minimum slope, pipe choice, velocity limit,
// upstream invert under the incoming lines (crowns aligned, never higher),
// cover at both ends, the lift option and flattening of a pipe that lies
// deeper than needed. An existing pipe keeps its size, slope and upstream
// invert; its downstream invert follows them.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "common/rounding.h"
#include "engine/arithmetic.h"
#include "engine/criteria_check.h"
#include "engine/line_steps.h"
#include "engine/option_code.h"
#include "engine/pipe_choice.h"
#include "engine/reuse/pipe_choices.h"

namespace talvo::engine {

namespace {

using common::ToSingle;

double CrownAligned(Engine& e, std::int32_t i, std::int32_t up) {
    return Single(e.Line(up).InvDown - (e.Line(i).Dia - e.Line(up).Dia) / 1000.0);
}

// Whether a line's inverts have been placed: designed in this pass, or
// carrying an invert from an earlier design. Levels may lie below the
// datum (a coast, a local datum), so the sign of the invert says nothing.
bool InvertsPlaced(Engine& e, std::int32_t line) { return e.Link(line).Done != 0 || e.Line(line).InvDown != 0; }

void AlignCrownWith(Engine& e, std::int32_t i, std::int32_t up) {
    model::SewerLine& s = e.Line(i);
    if (up > 0 && !IsCanal(e.Line(up))) {
        const double a = CrownAligned(e, i, up);
        if (a <= s.InvUp) s.InvUp = ToSingle(a);
    }
}

// No crown leaving the junction above a crown entering it: the main line's,
// then each side line's that has been placed.
void AlignCrownWithIncoming(Engine& e, std::int32_t i, const std::array<std::int32_t, 3>& incoming) {
    const auto [u, side2, side3] = incoming;
    AlignCrownWith(e, i, u);
    for (std::int32_t side : {side2, side3})
        if (side > 0 && InvertsPlaced(e, side)) AlignCrownWith(e, i, side);
}

// The upstream invert as a pipe's is placed: under the main upstream
// line, no higher than the lowest line entering the junction (`reference`),
// crowns aligned, at least the minimum cover below the ground.
void PlaceUpstreamInvert(Engine& e, std::int32_t i, const std::array<std::int32_t, 3>& incoming, double reference) {
    model::SewerLine& s = e.Line(i);
    const std::int32_t u = incoming[0];
    const double height = s.Dia / 1000.0;
    s.InvUp = u == 0 ? ToSingle(s.GrUp - s.Mindep - height) : e.Line(u).InvDown;
    if (s.InvUp > reference) s.InvUp = ToSingle(reference);
    AlignCrownWithIncoming(e, i, incoming);
    if (Single(s.GrUp - s.InvUp) < Single(s.Dia / 1000.0 + s.Mindep))
        s.InvUp = ToSingle(s.GrUp - s.Mindep - s.Dia / 1000.0);
}

// An existing pipe keeps its size, slope and upstream invert (a slope
// below its size's minimum is the criteria check's to name); its depth and
// velocity come from them as any pipe's do. One typed without levels
// (upstream invert 0) has its upstream invert placed as a pipe's, on every
// pass (the line above may have moved). Its downstream invert follows its
// upstream invert and slope, as a load gives it: the drawing keeps no
// downstream invert, so a level or slope typed since the load gives the
// design a reload would.
void ExistingPipeStep(Engine& e, LineWalk& w, const std::array<std::int32_t, 3>& incoming, double reference) {
    const std::int32_t i = w.line;
    model::SewerLine& s = e.Line(i);
    DesignStep(e, w, [&] { ChoosePipeOrRecall(e, i); });
    if (s.InvUp == 0 || s.LevelsPlaced) {
        PlaceUpstreamInvert(e, i, incoming, reference);
        s.LevelsPlaced = true;
    }
    s.InvDown = model::InvDownAlongSlope(s);
}

// Whether a pipe's lower end lies above the minimum cover of the line
// below it. An outlet has no line below it and no cover is set there.
bool AboveDownstreamCover(Engine& e, std::int32_t i) {
    const model::SewerLine& s = e.Line(i);
    const std::int32_t down = e.Down(i);
    return down > 0 && Single(s.GrDown - s.InvDown) < Single(s.Dia / 1000.0 + e.Line(down).Mindep);
}

// The downstream cover step: such a pipe is lowered whole to that cover.
// True when it lowered the pipe.
bool LowerToDownstreamCover(Engine& e, std::int32_t i) {
    if (!AboveDownstreamCover(e, i)) return false;
    model::SewerLine& s = e.Line(i);
    const double mindepDown = e.Line(e.Down(i)).Mindep;
    s.InvDown = ToSingle(s.GrDown - mindepDown - s.Dia / 1000.0);
    s.InvUp = ToSingle(s.InvDown + s.Slope * s.Len);
    return true;
}

// What the criteria read of what a flattening step writes.
struct PipeLaid {
    float dia = 0, slope = 0, waterDepth = 0, vd = 0, invUp = 0, invDown = 0;
    model::FixedText<7> status;

    static PipeLaid Of(Engine& e, std::int32_t i) {
        const model::SewerLine& s = e.Line(i);
        return {s.Dia, s.Slope, s.WaterDepth, e.Result(i).Vd, s.InvUp, s.InvDown, s.Status};
    }
    void Put(Engine& e, std::int32_t i) const {
        model::SewerLine& s = e.Line(i);
        s.Dia = dia;
        s.Slope = slope;
        s.WaterDepth = waterDepth;
        e.Result(i).Vd = vd;
        s.InvUp = invUp;
        s.InvDown = invDown;
        s.Status = status;
    }
};

// The criteria pipe i breaks as its choice left it (PipeBreaks::Bits): what
// its size, slope and flow break, and with `levels` what its levels break.
// The choice's hydraulics left its water depth (a full pipe's is its
// diameter): part full and below its size's depth limit, the pipe holds
// that limit and its capacity, and their computation is spared.
std::uint32_t BreakBits(Engine& e, std::int32_t i, bool levels) {
    const model::SewerLine& s = e.Line(i);
    const double limit = std::min(1.0, static_cast<double>(e.DiaRowFor(s.Dia).MaxHD));
    const bool withinDepth = s.WaterDepth < ToSingle(s.Dia * limit / 1000);
    PipeBreaks breaks = PipeHydraulicBreaks(e, i, withinDepth);
    if (levels) AddPipeCoverBreaks(e, i, breaks);
    return breaks.Bits();
}

// The same of pipe i laid as `laid`; its records are put back.
std::uint32_t BreakBitsAsLaid(Engine& e, std::int32_t i, const PipeLaid& laid, bool levels) {
    const PipeLaid now = PipeLaid::Of(e, i);
    laid.Put(e, i);
    const std::uint32_t bits = BreakBits(e, i, levels);
    now.Put(e, i);
    return bits;
}

// Steps of 0.0005 flatter, each with the choice again and then `place`
// laying the pipe at the flatter slope (with `levels`, the criteria look at
// its levels too). A step is taken back (false) where no size serves the
// flatter pipe, where `place` refuses the pipe so laid, or where the pipe
// breaks a criterion there that it held at the steeper slope: the size a
// choice falls back on may lie above its depth limit, a flatter pipe rises
// towards the next line's cover. What the pipe breaks as it lies is worked
// out only once a flatter pipe breaks anything.
class Flattening {
public:
    Flattening(Engine& e, LineWalk& w, bool levels) : e_(e), w_(w), levels_(levels) {}

    template <class Place>
    bool Step(Place&& place) {
        const std::int32_t i = w_.line;
        model::SewerLine& s = e_.Line(i);
        const ChoiceState before = ChoiceState::Of(e_, i);
        const PipeLaid laid = PipeLaid::Of(e_, i);
        s.Slope = ToSingle(s.Slope - 0.0005);
        bool found = true;
        DesignStep(e_, w_, [&] { found = ChoosePipeOrRecall(e_, i); });
        if (found) found = place();
        if (found) {
            const std::uint32_t now = BreakBits(e_, i, levels_);
            if (now != 0 && !heldKnown_) held_ = BreakBitsAsLaid(e_, i, laid, levels_);
            heldKnown_ = true;
            found = (now & ~held_) == 0;
            if (found) held_ = now;
        }
        if (!found) {
            before.Restore(e_, i);
            s.InvUp = laid.invUp;
            s.InvDown = laid.invDown;
        }
        return found;
    }

private:
    Engine& e_;
    LineWalk& w_;
    bool levels_;
    std::uint32_t held_ = 0;   // what the pipe breaks as it lies, once known
    bool heldKnown_ = false;
};

}  // namespace

void PipeStep(Engine& e, LineWalk& w) {
    const std::int32_t i = w.line;
    model::SewerLine& s = e.Line(i);
    model::LineResult& res = e.Result(i);
    const bool design = e.DesignMode();
    const std::array<std::int32_t, 3> incoming = e.Incoming(i);
    const auto [u, side2, side3] = incoming;

    // Lowest downstream invert entering the upstream junction, from the
    // values the pass started with.
    double reference = u > 0 ? static_cast<double>(e.Line(u).InvDown) : Single(s.GrUp - s.Mindep - s.Dia / 1000.0);
    for (std::int32_t side : {side2, side3})
        if (side > 0 && e.Line(side).InvDown < reference) reference = e.Line(side).InvDown;

    if (HasOption(s, 'E')) {
        ExistingPipeStep(e, w, incoming, reference);
        return;
    }
    // The slope the ground or the upstream design gives the pass. The choice
    // starts from the minimum slope of the line's size; a design starts a
    // line not yet sized from the smallest size's, while a check takes a
    // line without size as it stands: no row is its own.
    const float passSlope = s.Slope;
    if (s.Dia > 0 || design) s.Slope = std::max(s.Slope, e.DiaRowFor(s.Dia).MinSlope);

    bool served = true;
    DesignStep(e, w, [&] { served = ChoosePipeOrRecall(e, i); });
    // The walk made the pipe flatter for its velocity, and no size serves it
    // so: it is chosen again at the slope the last pass left it.
    if (!served && w.beforeVelocityStep) {
        w.beforeVelocityStep->Restore(e, i);
        DesignStep(e, w, [&] { served = ChoosePipeOrRecall(e, i); });
    }
    w.beforeVelocityStep.reset();
    // No table size serves the line: no row's minimum slope is its own, nor
    // the slope of the last size tried; the least slope of every pipe is,
    // so that it never runs uphill.
    if (!served) s.Slope = std::max(passSlope, kLeastPipeSlope);
    // A full-flow line's slope is the one that carries its flow: it is not
    // made flatter, for its velocity or its depth.
    const bool slopeFixed = HasOption(s, 'S') || HasOption(s, 'F');
    // Flatter while too fast, as long as a size serves the flatter pipe.
    // The choice may put the slope back up while the velocity stays: the
    // loop would go round for ever, so it ends once the slope stops falling.
    auto tooFast = [&] {
        const model::DiaRow& row = e.DiaRowFor(s.Dia);
        return res.Vd > row.MaxVel && s.Slope > row.MinSlope && !slopeFixed && design;
    };
    Flattening forSpeed(e, w, false);
    for (int k = 0; tooFast(); ++k) {
        const float before = s.Slope;
        bool flattened = true;
        if (k < kRepairLoopLimit) flattened = forSpeed.Step([] { return true; });
        if (k >= kRepairLoopLimit || !flattened || (!(s.Slope < before) && tooFast())) {
            e.ReportOnce(1, i, "Velocity still above the limit of its size after flattening: " + LineNames(e, i));
            break;
        }
    }

    PlaceUpstreamInvert(e, i, incoming, reference);
    s.InvDown = model::InvDownAlongSlope(s);
    LowerToDownstreamCover(e, i);
    const bool lift = HasOption(s, 'L');
    if (lift) s.InvUp = ToSingle(s.GrUp - s.Mindep - s.Dia / 1000.0);

    if (!lift) {
        // Flattening; the counter is the call's and ends it after 50.
        Flattening forDepth(e, w, true);
        for (;;) {
            ++w.counter;
            const model::DiaRow& row = e.DiaRowFor(s.Dia);
            if (Single(s.GrDown - s.Mindep - s.Dia / 1000.0) > s.InvDown &&
                s.Slope > row.MinSlope + 0.0005 && !slopeFixed && design) {
                // A flatter pipe lies higher at its lower end and may have
                // needed a larger size: risen above its own minimum cover and
                // the next line's there, it is lowered whole to the next
                // line's cover, and the flattening stops. A check of the
                // design lays the pipe as the cover step does, which lowers
                // to the next line's cover and sets none at an outlet: a
                // flatter pipe that step would lower is not taken unlowered.
                // (The ground less the minimum depth is rounded to single
                // precision here, as it always was, where the cover step
                // keeps it in double: a check may lay such a line's levels,
                // and those below it, apart in their last bits.)
                bool lowered = false;
                const bool flattened = forDepth.Step([&] {
                    s.InvDown = model::InvDownAlongSlope(s);
                    if (Single(s.GrDown - s.InvDown) < Single(s.Dia / 1000.0 + s.Mindep) &&
                        AboveDownstreamCover(e, i)) {
                        s.InvDown = ToSingle(s.GrDown - e.Line(e.Down(i)).Mindep - s.Dia / 1000.0);
                        s.InvUp = ToSingle(s.InvDown + s.Slope * s.Len);
                        lowered = true;
                    }
                    return lowered || !AboveDownstreamCover(e, i);
                });
                if (!flattened || lowered) break;
                if (w.CounterAbove(50)) break;
            } else {
                break;
            }
        }
        // The flattening may have chosen a larger pipe, whose crown rises:
        // under the side lines' crowns as much as under the main line's.
        AlignCrownWithIncoming(e, i, incoming);
    } else if (s.InvUp == 0) {
        s.InvUp = ToSingle(s.GrUp - s.Mindep - s.Dia / 1000.0);
    }
    s.InvDown = model::InvDownAlongSlope(s);
}

}  // namespace talvo::engine
