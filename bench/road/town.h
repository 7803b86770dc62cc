#pragma once
// A street-grid town as an engineer hands it over: manholes on a 40 m grid,
// a sewer along every street of a row draining west into a trunk along the
// first column that drains south to one outlet (walks from the heads share
// long trunks), two spot heights per manhole, a manhole name text at every
// line's upstream end, catchment outlines with their data blocks, the same
// catchments as boundary lines with density texts, and four package
// outlines. The counts follow the lines: at 32,767 lines 65,536 spot
// heights, 32,767 manhole texts and about 3,672 catchment outlines.

#include <filesystem>

#include "bench/road/town_drawing.h"

namespace talvo::bench {

// Writes the drawing to `path` (an ASCII DXF) and says what it holds.
TownCounts WriteStreetGridTown(const std::filesystem::path& path, int lines);

}  // namespace talvo::bench
