#pragma once
// Sums carried down the network along the downstream links (catchment area,
// C x A, added inflow): each line gets its own value plus that of every
// counted line upstream of it, in one pass in flow order.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/engine.h"

namespace talvo::engine {

// Where the downstream walk from each line ends.
enum class Fate : std::uint8_t { Unknown, Outlet, Cycle };

// Fate of every line 1..LineCount (index 0 unused).
std::vector<Fate> DownstreamFates(Engine& e);

// The line at which a downstream walk from `start` stands once it has taken
// more steps than there are lines: the line the loop message names.
std::int32_t LoopLine(Engine& e, std::int32_t start);

// For lines with counted(i), own(i) plus the sum over counted lines whose
// downstream walk passes them. The counted lines must not lead into a cycle.
std::vector<double> AccumulateDownstream(Engine& e, const std::vector<char>& counted,
                                         const std::function<double(std::int32_t)>& own);

}  // namespace talvo::engine
