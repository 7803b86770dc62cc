#pragma once
// What the profile window reads of the network lines' drawing entities: the
// colour and the construction package item. Tests give fixed answers; the
// drawing reader looks the entity up by its handle in LineEntities.

#include <cstdint>
#include <functional>
#include <optional>

#include "cad/cad_doc.h"
#include "model/project_data.h"

namespace talvo::profile::editor {

struct LineEntityInfo {
    // Colour number (ACI, 256 by layer) of the line's entity; none when the
    // line has no readable entity.
    std::function<std::optional<int>(std::int32_t line)> colour;
    // Whether the entity carries "PACKAGE" data, and its first item read as
    // a number (none for a text that is not a number).
    std::function<bool(std::int32_t line)> hasPackage;
    std::function<std::optional<double>(std::int32_t line)> packageNumber;
};

// Reads the entities of `doc` through data.LineEntities; a line number or a
// handle that names nothing reads as no entity.
LineEntityInfo DrawingLineEntities(cad::CadDoc& doc, const model::ProjectData& data);

}  // namespace talvo::profile::editor
