#pragma once
// The invert calculation after the network pass: a slope for lines that
// still have none, then every path designed once more from its head line so
// that levels, drops and sizes are carried down with everything upstream
// designed. The run that calls it counts the network as solved once it has
// run to its own end (model::DesignRun).

#include "engine/engine.h"

namespace talvo::engine {

enum class InvertOutcome { Completed, Cancelled };

InvertOutcome CalcInverts(Engine& e);

// The first pass: a slope for lines without one whose ground is reversed or
// steep. Polls Esc once a line; false when it was pressed (Engine::escStop
// says where).
bool RepairMissingSlopes(Engine& e);

// Whether a line's slope comes from its ground: it has none, or the design
// may choose it (no "S" in its code); never an existing line's ("E").
bool SlopeFollowsGround(const Engine& e, const model::SewerLine& s);

// Ground slope rounded to whole per mille; false for a line without length.
bool GroundSlopePerMille(const model::SewerLine& s, double& slope);

}  // namespace talvo::engine
