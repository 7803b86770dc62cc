#pragma once
// Shared between the walk of the line design and its conduit steps.

#include <cstdint>
#include <stdexcept>

#include "engine/engine.h"

namespace talvo::engine {

// Working values of one SolveLine call.
struct LineWalk {
    std::int32_t line = 0;
    int counter = 0;          // shared by every line of the call
    double groundSlope = 0;   // kept when its division fails
    bool divisionLogged = false;
};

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
