#pragma once
// Choice of a pipe size from the diameter table for a line's design flow.

#include <cstdint>

#include "engine/engine.h"

namespace talvo::engine {

// Gives pipe line `line` the smallest table diameter (never smaller than a
// pipe entering its upstream manhole) that carries LineResult.Qd within the
// size's depth limit, at no less than the size's minimum slope, then its
// velocity and depth. Honours the codes "E", "D", "F" and "N". Leaves
// StopFlag "esc" when no size serves, "err" when "esc" was still set after
// the hydraulics. Canal lines are left alone.
void ChoosePipe(Engine& e, std::int32_t line);

}  // namespace talvo::engine
