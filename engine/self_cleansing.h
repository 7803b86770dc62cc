#pragma once
// Self-cleansing slope of a pipe line at its design flow: the slope at which
// the part-full pipe has the same tractive force (hydraulic radius x slope)
// as the full pipe of its size at the size's minimum slope.

#include <cstdint>
#include <optional>

#include "engine/engine.h"

namespace talvo::engine {

// No value for a canal, a line without flow or slope, or a diameter beyond
// the table. Over capacity at the minimum slope: the minimum slope, with
// StopFlag "esc". When the part-full angle does not settle (the pipe at its
// own slope cannot carry the flow) the last angle of the bounded iteration
// is used.
std::optional<double> CalcSelfCleansingSlope(Engine& e, std::int32_t line);

}  // namespace talvo::engine
