#pragma once
// Start depths the design does not take (model/start_depth.h): each line
// that holds one is named before the design lays it from the ground, with
// its inflow block's INV where a block gave the depth.

#include "engine/engine.h"

namespace talvo::engine {

void NameStartDepthsNotTaken(Engine& e);

}  // namespace talvo::engine
