#pragma once
// "Set Data": writes the designed network back into the plan. It rewrites
// the design data ("talvo") of every line that still lies where its record
// says, labels every line with its depth, lateral, diameter, slope, length,
// manhole name and coordinates, puts a station block at its start, and an
// outfall block and a second station block at the end of every outlet line
// (not where a line of one package runs into another, nor where a line of
// the sewer layer starts, which the log names when the records' links call
// the line an outlet).
// Before that it erases what its own earlier runs drew (never the
// engineer's texts and blocks on the same layers, nor, after a load of one
// package, what they drew for the other packages' lines) and has the diameter
// circles and the project marker drawn again. At the end it stamps the
// drawing with the date of the run.

#include <functional>
#include <string>

#include "plan/annotation/annotation_drawing.h"

namespace talvo::annotation {

// The layers Set Data adds, in order, and the layer names its labels are
// given (which match them without regard to case).
inline constexpr std::string_view kSetDataLayers[] = {"BRIMA",     "OUT-TEXT", "MH-TEXT", "Cordinate",
                                                      "out-Dia",   "out-Slope", "out-Len", "LATRAL"};

// The clock of the last-set stamp; tests give a fixed one.
using DateNow = std::function<std::string()>;

// A line whose entity is gone or has no design data is reported by its
// manhole names and skipped; one drawn 1 or more away from where its record
// says keeps its data and is labelled from them, and is reported so too.
// The run goes on, and ends Stopped, its last log line counting the lines
// it did not write. Esc, read after every line
// once its labels and blocks are complete, ends the run there; the drawing
// is then not stamped, and the log says how many lines were written.
CommandOutcome SetData(AnnotationContext& ctx, const DateNow& now = {});

}  // namespace talvo::annotation
