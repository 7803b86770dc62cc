#pragma once
// Shared between the walk of the line design and its conduit steps.

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "engine/engine.h"

namespace talvo::engine {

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
