#pragma once
// Set Area: catchments drawn as outline polylines on "Area-pline", each
// described by "Areablock" attribute blocks (areas, run-off coefficient,
// density) and optionally "C=" / "D2" texts on "DENSITY". The areas are
// shared over the network lines inside each outline by their lengths.

#include "attributes/attribute_context.h"
#include "attributes/plan_lookup.h"

namespace talvo::attributes {

inline constexpr std::string_view kAreaOutlineLayer = "Area-pline";

// The "Set Area" button. Writes into each line's "talvo" group the items
// the loader reads: item 4 the line's share of Area1 in hectares and item 5
// the zone's mean run-off coefficient; the share of Area2 and the mean
// density go into the line's "TALVOAREA" group.
// `way`: how the outlines find their texts, blocks and lines (PerQuestion
// only to compare with).
CommandOutcome AssignAreasFromPolylines(AttributeContext& ctx, LookupWay way = LookupWay::Shared);

// The value of a "C=" or "D2" text: the number from its fourth character
// on ("C= 0.45" and "C=0.45" both 0.45, "C=1.5" 0.5).
double CatchmentTextValue(std::string_view text);

}  // namespace talvo::attributes
