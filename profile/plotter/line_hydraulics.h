#pragma once
// The hydraulic values a profile sheet shows of a line, from its stored
// design. A value the line's design cannot give (a depth ratio or Froude
// number without a size, a Froude number without a free water surface) is
// none, and its text stays empty; a line without velocity has a Froude
// number of 0. Nothing here is computed again or changed.

#include <optional>

#include "model/records.h"

namespace talvo::profile::plotter {

// An open canal: its conduit code begins with R (either case).
bool IsOpenCanal(const model::SewerLine& line);

// A diameter, or the bed width of a canal, above 0.
bool HasSize(const model::SewerLine& line);

// Water depth (m) over the diameter (Dia in mm): H/D of the pipe section block.
std::optional<double> DepthRatio(const model::SewerLine& line);

// Vd / sqrt(g h) by the water depth h: F of the section blocks.
std::optional<double> FroudeByDepth(const model::SewerLine& line, const model::LineResult& result);

// By the water surface: a canal by its water depth, a pipe by the width of
// its water surface at the design depth (none running full): Froud of the
// hydraulic information texts.
std::optional<double> FroudeBySurface(const model::SewerLine& line, const model::LineResult& result);

}  // namespace talvo::profile::plotter
