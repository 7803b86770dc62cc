#pragma once
// A town drained by trees: each district's sewers grow upstream from an
// outlet on its west edge as a trunk, branches and sub-branches (5 to 25
// lines a branch, a side branch at about one manhole in three), on streets
// 34 to 60 m apart, so that walks from the heads share trunks of varying
// depth. Drawn as the street-grid town is: sewer lines, a manhole name text
// at every line's upstream end, two spot heights per manhole, catchment
// outlines with data blocks, boundary lines with density texts and four
// package outlines.

#include <filesystem>

#include "bench/road/town_drawing.h"

namespace talvo::bench {

// Writes the drawing to `path` (an ASCII DXF) and says what it holds.
TownCounts WriteTreeTown(const std::filesystem::path& path, int lines);

}  // namespace talvo::bench
