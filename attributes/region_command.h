#pragma once
// Region: catchment areas and run-off coefficients from boundary lines.
// Three passes build closed regions from the lines on "area", "Density" and
// "AREA-DENSITY": pass 1 puts a "CAreablock" with its area into every
// elementary region, pass 2 gives the blocks of each density zone the
// zone's "C=" coefficient, pass 3 sums the blocks of each catchment and
// shares the total over the catchment's lines by length.

#include <vector>

#include "attributes/attribute_context.h"
#include "attributes/plan_lookup.h"

namespace talvo::attributes {

// The "Region" button. `way`: how the regions find their texts, blocks
// and lines (PerQuestion only to compare with).
CommandOutcome AssignAreasFromRegions(AttributeContext& ctx, LookupWay way = LookupWay::Shared);

// A catchment's share for one line: length x total area / label length
// sum, in hectares (areas in square drawing units). A sum of 0 gives 0.
double AreaShareHectares(double lineLength, double totalArea, double labelLengthSum);

}  // namespace talvo::attributes
