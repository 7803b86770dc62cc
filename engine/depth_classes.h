#pragma once
// Length of a line in each of eight depth classes (depth = ground minus
// invert, varying linearly along the line): pipes in whole metres above the
// base depth of their diameter row, canals in half metres above the base
// depth of their canal row.

#include <cstdint>
#include <optional>

#include "engine/engine.h"
#include "model/design_hooks.h"

namespace talvo::engine {

// Split of a line of length `len` with end depths `up` and `down` over
// classes whose bounds are base + k step (k = 0..6). Lengths of the crossed
// classes are rounded to 0.01 m; the class of the shallow end takes the
// remainder. DivideByZero for a sloped line of zero length.
model::DepthSplit SplitLengthByDepth(double len, double up, double down, double base, double step);

// No split for a line without size: no table row gives its base depth.
std::optional<model::DepthSplit> SplitPipeLengthByDepth(Engine& e, std::int32_t line);
model::DepthSplit SplitCanalLengthByDepth(Engine& e, std::int32_t line);

}  // namespace talvo::engine
