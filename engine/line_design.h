#pragma once
// Design of one line and the walk downstream: time of concentration,
// rainfall intensity, design flow, then the pipe or canal step, repeated
// until the velocity settles; the walk goes on while every other line
// entering the next junction is designed.

#include <cstdint>

#include "engine/engine.h"

namespace talvo::engine {

// Designs `line` and walks on. On return `line` holds the last line
// designed when the walk stopped at a junction that waits for another line,
// 0 when it passed an outlet, or the line being designed when the call
// ended on an error.
void SolveLine(Engine& e, std::int32_t& line);

// Gives a line without return period, inlet time or run-off coefficient
// those of the project; true when it lacked any.
bool FillLineDefaults(const model::ProjectSettings& p, model::SewerLine& s);

// SolveLine on a copy of the line number.
void SolveFrom(Engine& e, std::int32_t line);

}  // namespace talvo::engine
