#pragma once
// The plot primitives: every element of a sheet reaches its target through
// these. They take sheet units and the plot mode the caller names (usually
// the sheet's PlotMode; 1 for window-only texts, 3 for the key plan's
// lateral names in block output) and pick that mode's target.
//
// None of them changes its arguments or the records: the line type and
// style of a profile row are passed as copies, so plotting leaves the
// configuration as it was.

#include <string>
#include <string_view>

#include "profile/plotter/plot_context.h"

namespace talvo::profile::plotter {

// Upper-cased, without trailing blanks: how a line type is compared.
std::string NormaliseLineType(std::string_view lineType);

// LINEplot: one line in modes 1 to 4 (modes 3 and 4 both draw into paper
// space); nothing in mode 0 or any other. A failing target is ignored.
void LinePlot(PlotContext& ctx, double x1, double y1, double x2, double y2, int mode, int colour,
              std::string_view lineType);

// txtplot: one text in modes 1 to 3; nothing in mode 4, 0 or any other.
// A failing target is ignored.
void TxtPlot(PlotContext& ctx, double x, double y, int colour, double height, double rotationDegrees,
             std::string_view style, std::string_view text, int mode);

// solid: a filled figure in modes 3 and 4 only. Corners in tenths of a
// sheet unit (x of corners 1..4, then y of corners 1..4); layer: the colour
// of profile row 21 as a whole number. Failures reach the caller.
void SolidPlot(PlotContext& ctx, double a, double b, double c, double d, double y1, double y2, double y3,
               double y4, int mode);

// attplot: fills the attributes of `block` tagged `tag` (trimmed,
// upper-cased) in the block output's target, honouring "Explode Attrib".
// Failures reach the caller.
void AttPlot(PlotContext& ctx, PlotBlock block, std::string_view tag, std::string_view text);

// The colour of profile row `row` as a whole number (halves to even).
int RowColour(const model::ProjectData& data, int row);

}  // namespace talvo::profile::plotter
