/*
 * Runs one design step and turns a division by zero into a zero drop, a count and one log entry;
 * other exceptions pass through to the caller.
 */
#pragma once
// Body of DesignStep (line_steps.h).
#include <string>

#include "engine/arithmetic.h"

namespace talvo::engine {

template <class F>
bool DesignStep(Engine& e, LineWalk& w, F&& step) {
    try {
        step();
        return true;
    } catch (const DivideByZero&) {
        if (w.line > 0) e.Line(w.line).Drop = 0;
        // A count above zero keeps DesignOrReuse from storing the design for reuse.
        ++w.divisions;
        e.divisionFailed.insert(e.Valid(w.line));
        if (!w.divisionLogged) {
            w.divisionLogged = true;
            e.sv.Log("Division by zero in line #" + std::to_string(w.line) + " (drop set to 0)");
        }
        return false;
    }
}

}  // namespace talvo::engine
