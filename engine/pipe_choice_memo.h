#pragma once
// Reuse of pipe choices. The design of a line chooses its pipe again at
// every flattening step and every design pass, and a line is designed again
// on every walk that passes it, mostly for a flow and slope it has met
// before. A choice reads only the line's code, conduit, slope, diameter,
// flow, the values it may leave unwritten (velocity, water depth, DiaM),
// the pipes entering its upstream manhole, the stop flag and the tables;
// it writes slope, diameter, code, water depth, DiaM, velocity, the current
// n and the stop flag. A choice made for the same inputs is taken as it is.

#include <cstdint>

#include "engine/engine.h"

namespace talvo::engine {

// ChoosePipe(e, line), from an earlier choice with the same inputs when
// e.reuseDesigns is on. The tables and settings must not change while the
// engine lives (as for the design memos).
void ChoosePipeReusing(Engine& e, std::int32_t line);

}  // namespace talvo::engine
