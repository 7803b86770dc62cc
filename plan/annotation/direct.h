#pragma once
// "Direct": a flow arrow ("swd") at the midpoint of every network line,
// turned from its upstream to its downstream end and coloured by the line's
// design velocity, and a manhole marker ("MHB") at its upstream end,
// coloured by the depth of its upstream invert; both on layer "direct".
// A line's arrow and marker of an earlier run, of Direct or of
// Depth-Velocity, go first, so that each line carries one of each; the
// engineer's own elsewhere stay.
// After a load of one package the lines of the others keep theirs as they
// are, colours included.

#include "plan/annotation/annotation_drawing.h"

namespace talvo::annotation {

// Lines are paired with their loaded records by entity; a line drawn since
// the last Get Data has no record: it gets its arrow and marker without
// colour, and the log names it. A load clears the velocities: until a design
// gives them again the arrows have no colour, and the log says why.
CommandOutcome Direct(AnnotationContext& ctx);

}  // namespace talvo::annotation
