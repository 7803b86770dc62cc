#pragma once
// The colouring commands of the plan: velocity and depth symbols
// (" Depth-Velocity"), invert bands (" C INV"), branch structure ("Color
// Reset"), large pipes ("C"), the main sewer's copy ("Main") and zones
// ("Color Zone").

#include <string_view>

#include "plan/tools/tool_context.h"

namespace talvo::plan {

// " Depth-Velocity": an arrow "swd" at each line's midpoint and a marker
// "MHB" at its upstream end on layer "direct", coloured by the velocity
// and depth classes of the line's own record; the line takes its velocity
// colour. Every "swd" and "MHB" goes first, Direct's too, and each symbol
// it draws is marked as its line's (model/line_symbols.h), so that Direct
// after it leaves one of each too. After a load of one package the lines
// of the others keep their symbols and colours; a line without a record
// gets none and is named.
CommandOutcome ShowDepthVelocity(ToolContext& ctx);

// " C INV": every network line and every LINE on "sewer1" by the band of
// its upstream invert (design data item 14) above the base level typed in
// the box beside the button. A design not yet written into the lines (a
// loaded line holding the invert 0 where its record holds one) colours
// nothing: the log and a box say that Set Data comes first.
CommandOutcome ColourByInvert(ToolContext& ctx, std::string_view baseLevelText);

// "Color Reset": on the sewer layer, 21 for lines that continue a branch,
// the branch number's colour for branch heads.
CommandOutcome ResetColours(ToolContext& ctx);
// "C": colour 7 for the loaded pipes of 400 mm and more.
CommandOutcome ColourLargePipes(ToolContext& ctx);
// "Main": a copy of every loaded line of colour 7 on "SEWER-Main" with its
// package, design ("SEWER") and link data.
CommandOutcome CopyMainSewer(ToolContext& ctx);
// "Color Zone": each network line by the divisors of its zone (link item 10).
CommandOutcome ColourByZone(ToolContext& ctx);

}  // namespace talvo::plan
