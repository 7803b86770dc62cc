#pragma once
// Pipe number labels: a tiny text at the midpoint of every network line
// carrying its address and rounded length ("TSEWER"), by which the
// catchment commands find the lines inside a polygon.

#include "attributes/attribute_context.h"

namespace talvo::attributes {

struct PipeLabelRun {
    bool setArea = false;   // Set Area's run: quiet, no Esc, resets the catchment items
};

// Erases the labels of the last run (and package marker texts left by an
// interrupted Set Package), then writes one label per network line. A line
// without link data gets no label and marker 50. False when Esc ended it.
bool WritePipeLabels(AttributeContext& ctx, const PipeLabelRun& run);

// The group of the second area and the density that Set Area keeps beside
// the line data: item 1 the line's share of Area2 in hectares, item 2 the
// zone's mean density.
inline constexpr std::string_view kAreaDensityApp = "TALVOAREA";

}  // namespace talvo::attributes
