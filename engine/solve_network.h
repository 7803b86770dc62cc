#pragma once
// The network pass of Solve, Qsolve and Latral: checks of the line count,
// tables and criteria; connection; run-off, area and inflow accumulation;
// paths; ground checks and slopes; first estimates of times, intensities
// and flows; three design passes over the paths; profile sheets.

#include "engine/connection.h"
#include "engine/engine.h"

namespace talvo::engine {

struct NetworkOutcome {
    bool completed = false;   // ran to its end
    ConnectOutcome connection = ConnectOutcome::Completed;
};

// The checks that come before the network pass changes anything: the line
// count, the diameter and canal tables and the criteria. False once the box
// naming what fails is shown.
bool NetworkInputsPass(Engine& e);

NetworkOutcome SolveNetwork(Engine& e);

}  // namespace talvo::engine
