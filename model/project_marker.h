#pragma once
// The project marker: a TEXT on layer "BRIMA" whose string reads "BRIMA" in
// any case, as the drawing's names compare. It carries the project's data;
// other texts on that layer (an engineer's note) are not markers, and every
// reader and writer of the marker leaves them alone.

#include <string>
#include <string_view>
#include <vector>

#include "cad/cad_doc.h"

namespace talvo::model {

// Whether the entity is a project marker.
bool IsProjectMarker(const cad::Entity& e);

// Every project marker of the drawing, in drawing order, selected through
// the named set, which stays in the drawing.
std::vector<cad::Entity> ProjectMarkers(cad::CadDoc& doc, std::string_view setName = "temp");

// The first project marker in drawing order, the one that gives the
// project's data; empty when the drawing has none.
cad::Entity FindProjectMarker(cad::CadDoc& doc, std::string_view setName = "temp");

// How a message names a marker: "the project marker "brima" at (1200, 3400)".
std::string ProjectMarkerName(const cad::Entity& marker);

}  // namespace talvo::model
