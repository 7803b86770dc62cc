#pragma once
// A slope given by the code "S" stays as typed, neither taken from the
// ground nor made flatter, but no pipe or canal lies flatter than the
// minimum slope of its size: the design raises a given slope below it.
// The command names each line whose given slope it did not keep, with the
// slope typed and the one taken, as it names a given size it dropped. An
// existing line ("E") keeps its slope whatever it is, and the criteria
// name its breach.

#include "engine/engine.h"

namespace talvo::engine {

// Notes the slope of every line coded "S" (and not "E") that has one, as
// the command finds it.
void NoteGivenSlopes(Engine& e);

// Logs, by its manholes, each noted line whose slope is no longer the
// one noted, with both slopes and, where the minimum of its size or the
// least slope of every pipe raised it, which; then forgets them.
void ReportChangedGivenSlopes(Engine& e);

}  // namespace talvo::engine
