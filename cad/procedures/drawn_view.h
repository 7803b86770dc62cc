#pragma once
// The view a command leaves after it drew into paper space: paper space,
// zoomed to what it drew, so that the plan window shows the new sheets.

#include <cstddef>

#include "cad/cad_doc.h"

namespace talvo::cad {

// Makes paper space the active space and zooms to the extents of the
// paper-space entities from position `firstEntity` of the drawing's
// entities on (those the command added). False, with the view as it was,
// when none of them has extents.
bool ShowDrawnPaperSpace(CadDoc& doc, std::size_t firstEntity);

}  // namespace talvo::cad
