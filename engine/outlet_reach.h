#pragma once
// Where the flow of the network leaves it. A line that ends where no line
// continues hands its flow to an outlet, or to nothing: a branch drawn short
// of its junction designs as a network of its own, and its flow never
// reaches the trunk. Where the drawing marks its outlets with outlet blocks,
// such a line is told from an outlet by the block at its end.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace talvo::engine {

// The lines that end where no loaded line continues, no line of another
// package takes their flow and no outlet block stands; in line order. None
// where the drawing marks no outlet with an outlet block (an import among
// them): there every such end counts as an outlet.
std::vector<std::int32_t> LinesReachingNoOutlet(Engine& e);

// For the log: "line 71 (A4-0) ends at (1234.00, 567.00), where no line
// continues and no outlet block stands: its 33.0 l/s leave the network there".
std::string ReachingNoOutletText(Engine& e, std::int32_t i);

// Said once by a design of imported lines, whose outlets no drawing marks:
// each line that ends where no line continues is taken as an outlet. Empty
// for lines loaded from a drawing.
std::string ImportedOutletsText(const model::ProjectData& d);

}  // namespace talvo::engine
