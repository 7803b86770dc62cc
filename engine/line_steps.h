#pragma once
// Shared between the walk of the line design and its conduit steps.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/engine.h"

namespace talvo::engine {

// What a pipe choice writes, of its line and of the engine: a slope step
// after which no table size serves the line is taken back to it, leaving
// no trace (a stop it set, a given size it dropped).
struct ChoiceState {
    float dia = 0, slope = 0, waterDepth = 0, vd = 0, diaM = 0;
    model::FixedText<7> status;
    double currentN = 0;
    std::string stopFlag, stopCause;
    std::int32_t stopLine = 0;
    bool noted = false;   // a dropped given size of the line is noted

    static ChoiceState Of(Engine& e, std::int32_t line) {
        const model::SewerLine& s = e.Line(line);
        const model::LineResult& r = e.Result(line);
        return {s.Dia,           s.Slope,     s.WaterDepth,  r.Vd,
                r.DiaM,          s.Status,    e.d.CurrentN,  e.d.StopFlag,
                e.d.StopCause,   e.d.StopLine, e.droppedGivenSizes.count(line) > 0};
    }
    void Restore(Engine& e, std::int32_t line) const {
        model::SewerLine& s = e.Line(line);
        model::LineResult& r = e.Result(line);
        s.Dia = dia;
        s.Slope = slope;
        s.WaterDepth = waterDepth;
        r.Vd = vd;
        r.DiaM = diaM;
        s.Status = status;
        e.d.CurrentN = currentN;
        e.d.StopFlag = stopFlag;
        e.d.StopCause = stopCause;
        e.d.StopLine = stopLine;
        if (!noted) e.droppedGivenSizes.erase(line);
    }
};

// Working values of one SolveLine call.
struct LineWalk {
    std::int32_t line = 0;
    int counter = 0;          // shared by every line of the call
    double groundSlope = 0;   // kept when its division fails
    bool groundSlopeSet = false;   // the line's design has set groundSlope
    bool timeSet = false;          // the line's design has set its time of concentration
    bool placesSet = false;        // ... its slope and inverts before reading them
    bool divisionLogged = false;
    int divisions = 0;        // divisions by zero met in the line's design
    // The pipe as the last pass left it, before the walk made it flatter
    // for its velocity: the next pass goes back to its slope when no size
    // serves the flatter pipe.
    std::optional<ChoiceState> beforeVelocityStep;

    // The counter's tests during one line's design, kept as the range of
    // starting values for which every test comes out the same.
    int counterBase = 0;
    int counterLow = 0;
    int counterHigh = 0;
    void StartLine() {
        counterBase = counter;
        counterLow = -(1 << 30);
        counterHigh = 1 << 30;
        divisions = 0;
        groundSlopeSet = false;
        timeSet = false;
        placesSet = false;
        beforeVelocityStep.reset();
    }
    bool CounterAbove(int limit) {
        const int offset = counter - counterBase;
        const bool above = counter > limit;
        if (above)
            counterLow = std::max(counterLow, limit - offset + 1);
        else
            counterHigh = std::min(counterHigh, limit - offset);
        return above;
    }
};

// The message of a line design that cannot go on.
inline constexpr char kDataError[] = " Inten.Func or canal data error  ";

// Ends the whole SolveLine call; the message has been given already.
struct EndLineDesign : std::runtime_error {
    EndLineDesign() : std::runtime_error("line design ended") {}
};

// Runs one step of the design; a division by zero in it costs the line's
// drop, the step stores nothing, and the design goes on. Reported once per
// line so that the zero drop does not pass unnoticed.
template <class F>
bool DesignStep(Engine& e, LineWalk& w, F&& step);

void PipeStep(Engine& e, LineWalk& w);
void CanalStep(Engine& e, LineWalk& w);

}  // namespace talvo::engine

#include "engine/line_steps_impl.h"
