#pragma once
// The start depth (the minimum depth from the ground to a line's crown at
// its upstream manhole) the design takes: 0 to 10 m. One deeper than 10 m,
// or one below 0 (an invert above the ground), the design does not take: it
// lays the line from the ground (start depth 0). The design, the load of an
// inflow block and Set Data ask this one rule.

#include <optional>
#include <string>

namespace talvo::model {

inline constexpr double kDeepestStartDepth = 10;   // the texts below say "10 m"

inline bool StartDepthTaken(double depth) { return depth >= 0 && depth <= kDeepestStartDepth; }
// The start depth the design lays a line with.
inline float StartDepthUsed(float depth) { return StartDepthTaken(depth) ? depth : 0.0f; }

// What the log says of a start depth the design does not take, after the
// line's names: "its inflow block's INV 14.00 gives the start depth 10.20 m
// under the ground 24.20, more than the 10 m the design takes: the design
// lays the line from the ground (start depth 0)". `inv`: the block's INV as
// it reads, where a block gave the depth; otherwise the line's own.
std::string StartDepthNotTakenText(double depth, double groundUp, const std::optional<std::string>& inv);

// Why the design did not take the depth, in brackets after an INV: "(start
// depth 10.20 m, more than the 10 m the design takes)".
std::string StartDepthNotTakenWhy(double depth);

}  // namespace talvo::model
