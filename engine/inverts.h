#pragma once
// The invert calculation after the network pass: a slope for lines that
// still have none, then every path designed once more from its head line so
// that levels, drops and sizes are carried down with everything upstream
// designed; at its end the network counts as solved.

#include "engine/engine.h"

namespace talvo::engine {

enum class InvertOutcome { Completed, Cancelled };

InvertOutcome CalcInverts(Engine& e);

// The first pass: a slope for lines without one whose ground is reversed or
// steep. Polls Esc once a line; false when it was pressed.
bool RepairMissingSlopes(Engine& e);

}  // namespace talvo::engine
