#pragma once
// Network connection: joins the loaded lines by their end points (within
// 0.1 in x and in y) into downstream, main upstream and junction links,
// passes manhole names along each joint, links lines of other packages, and
// marks network faults. Meeting ends are found through a hash of the plane
// in unit cells, with the result of comparing every pair of lines: where
// several lines match, the lowest-numbered one wins.

#include "engine/engine.h"

namespace talvo::engine {

enum class ConnectOutcome {
    Completed,
    Cancelled,          // Esc: status "Ready", links so far kept, Engine::escStop says where
    OverfullJunction,   // a fourth line into one junction: status "Error"
};

ConnectOutcome ConnectNetwork(Engine& e);

}  // namespace talvo::engine
