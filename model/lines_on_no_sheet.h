#pragma once
// The lines the profile sheets leave out. A sheet lays each path from its
// end line up the main upstream lines, and a path follows one lateral name:
// where laterals carry no name (before Set-lateral every line holds the
// "0" Edit gave it), the paths of their branches run together and only one
// branch is laid, so the others stand at no profile position and no profile
// window, drawing or DXF shows them.

#include <cstdint>
#include <string>
#include <vector>

#include "model/project_data.h"

namespace talvo::model {

struct LinesOnNoSheet {
    std::vector<std::int32_t> lines;   // in line order
    // What the log says of them after its caption: the count, the first
    // few by manhole names and how to put them on a sheet; empty when the
    // sheets hold every line.
    std::string text;
};

// The loaded lines at no position of the listed sheets. None while no
// sheet is listed: a window without sheets says so in its own words.
LinesOnNoSheet FindLinesOnNoSheet(const ProjectData& data);

}  // namespace talvo::model
