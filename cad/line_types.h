#pragma once
// The drawing's line type table, read only: what a line type draws.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf/drawing.h"

namespace talvo::cad {

struct LineTypePattern {
    std::string description;        // group 3, e.g. "Dashed __ __ __"
    // Group 49 in order: a dash (> 0), a gap (< 0) or a dot (0). Shapes and
    // texts set into a complex line type are not kept; their places are.
    std::vector<double> elements;
};

// The line type of that name (case and blanks around it aside); nullopt
// when the drawing has none.
std::optional<LineTypePattern> FindLineTypePattern(const Drawing& d, std::string_view name);

}  // namespace talvo::cad
