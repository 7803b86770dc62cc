#pragma once
// Pipe choices remembered within a command. The walks make the same choice
// over and over: a line designed again because the inverts above it moved
// chooses as before, and each flattening step repeats the choices of the
// last walk. A choice is a function of what it reads (the line's code,
// conduit, slope, size and flow, the sizes entering its manhole, whether
// the stop flag stands at "esc") while the tables and settings stay as they
// are, which they do while an Engine lives.

#include <cstdint>
#include <memory>

#include "engine/engine.h"

namespace talvo::engine {

struct PipeChoices;
// The last command's choices, renewed to hold none (kept_tables.h).
std::shared_ptr<PipeChoices> TakePipeChoices();

// ChoosePipe; with Engine::choices, the outcome of the same choice made
// before in this command where there is one, written as the choice would
// write it. False when the choice found no size.
bool ChoosePipeOrRecall(Engine& e, std::int32_t line);

}  // namespace talvo::engine
