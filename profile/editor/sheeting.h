#pragma once
// Division of the designed paths into longitudinal-profile sheets: the
// paths are laid one after another along consecutive profile positions (one
// line per position, each path from its end line up to its head line) and
// the sequence is cut into bands of limited length, one or two per sheet.

#include <cstdint>
#include <functional>
#include <string_view>

#include "model/project_data.h"

namespace talvo::profile::editor {

// Rebuilds SheetList, SheetCount, LineLink.PosLine by position,
// LineResult.Sheet and columns 3 to 5 of the path table. `message` receives
// "Error in sheetting" once per path left without a position.
void AssignSheets(model::ProjectData& data, std::int16_t mode,
                  const std::function<void(std::string_view)>& message);

}  // namespace talvo::profile::editor
