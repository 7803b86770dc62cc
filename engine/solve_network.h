#pragma once
// The network pass of Solve, Qsolve and Latral: checks of the line count,
// tables and criteria; connection; run-off, area and inflow accumulation;
// paths; ground checks and slopes; first estimates of times, intensities
// and flows; three design passes over the paths; profile sheets.

#include <string>

#include "engine/connection.h"
#include "engine/engine.h"
#include "engine/upstream_network.h"

namespace talvo::engine {

struct NetworkOutcome {
    bool completed = false;   // ran to its end
    ConnectOutcome connection = ConnectOutcome::Completed;
    // Check mode: the times from a design that the network above their
    // lines no longer confirms, and which the pass worked out.
    UnconfirmedTimes unconfirmedTimes;
};

// The checks that come before the network pass changes anything: the line
// count, the diameter and canal tables and the criteria. False once the box
// naming what fails is shown.
bool NetworkInputsPass(Engine& e);

NetworkOutcome SolveNetwork(Engine& e);

// Which criterion of the project window keeps the design from starting:
// "the run-off coefficient C is 0 and must be above 0", or the same of the
// area coefficient; empty when both are above 0.
std::string CriteriaFault(const model::ProjectSettings& s);

}  // namespace talvo::engine
