#pragma once
// Pipe number labels: a tiny text at the midpoint of every network line
// carrying its address and rounded length ("TSEWER"), by which the
// catchment commands find the lines inside a polygon.

#include <unordered_set>
#include <utility>
#include <vector>

#include "attributes/attribute_context.h"
#include "cad/entities/entity.h"

namespace talvo::attributes {

struct PipeLabelRun {
    bool setArea = false;   // Set Area's run: quiet, no Esc
};

// Erases the labels of the last run (and package marker texts left by an
// interrupted Set Package), then writes one label per network line. A line
// without link data gets no label and marker 50. False when Esc ended it.
bool WritePipeLabels(AttributeContext& ctx, const PipeLabelRun& run);

// Set Area's fresh start for the catchment values: items 4 and 5 of the
// line data and the area-density group (where the line has one) set to 0,
// on every line with link data but those in `skip`, which the run gives
// values of its own anyway.
void ResetCatchmentItems(const std::vector<cad::Entity>& lines, const std::unordered_set<const cad::Record*>& skip);

// Item k of a label's group as a number; 0 when missing or not a number
// (item 1 the address, 2 the rounded length).
double LabelItem(const cad::Entity& label, int k);

// The sewer-layer lines through the window of 0.5 around a label (or a
// package marker) at p: the lines the label stands for.
std::vector<cad::Entity> LinesAtLabel(AttributeContext& ctx, const cad::Point3& p);
// The corners of that window, as LinesAtLabel selects crossing it.
std::pair<cad::Point3, cad::Point3> LabelWindow(const cad::Point3& p);

// The group of the second area and the density that Set Area keeps beside
// the line data: item 1 the line's share of Area2 in hectares, item 2 the
// zone's mean density.
inline constexpr std::string_view kAreaDensityApp = "TALVOAREA";

}  // namespace talvo::attributes
