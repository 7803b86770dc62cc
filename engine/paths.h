#pragma once
// Division of the network into paths (laterals): chains of lines with one
// lateral name, from a head line down to the line where the name changes.

#include "engine/engine.h"

namespace talvo::engine {

// Rebuilds PathTable and PathCount, each line's path number and
// LineResult.CumLen (length from the line to its path's last line), and
// re-points a line's main upstream link to the line of its own lateral.
void BuildPaths(Engine& e);

// BuildPaths, then the path order of the lateral table and the lines' path
// numbers in that order. CumLen keeps the one meaning BuildPaths gives it.
void NumberBranches(Engine& e);

}  // namespace talvo::engine
