#pragma once
// The line types of a profile DXF file. Its lines name their profile row's
// style as their line type, and a CAD program draws a named type only when
// the file defines it: the file declares every type its lines may name.

#include <string>
#include <vector>

#include "cad/dxf/drawing.h"
#include "model/project_data.h"

namespace talvo::profile::output {

struct DxfLineType {
    std::string name;              // as the lines name it
    std::string description;
    std::vector<double> pattern;   // dashes (> 0), gaps (< 0), dots (0); none: continuous
};

// The line types the sheets' lines can name, each with the pattern of the
// drawing's line type of that name, or continuous when the drawing has
// none: the row styles hold text fonts too ("ROMANS" by default), which
// draw as plain lines, as in the window and in paper space. A name that
// cannot name a line type is left out; its lines are written without one.
// `drawing`: nullptr when none is open.
std::vector<DxfLineType> ProfileDxfLineTypes(const model::ProjectData& data, const cad::Drawing* drawing);

// The TABLES section that declares them, lines ended by CR LF, in the
// file's print form; empty when there is nothing to declare. ByLayer,
// ByBlock and Continuous every CAD program knows: they get no entry.
std::string LineTypeSection(const std::vector<DxfLineType>& types);

// The names alone, for the DXF target.
std::vector<std::string> LineTypeNames(const std::vector<DxfLineType>& types);

}  // namespace talvo::profile::output
