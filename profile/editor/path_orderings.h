#pragma once
// Orders of the network's paths for the profile sheets ("Sheeting  By:"):
// by the invert at each path's downstream end, after making the deepest
// arriving line the main upstream line at every junction, or by lateral
// name. Both rebuild and renumber the paths and divide the sheets again.

#include <functional>
#include <string_view>

#include "engine/engine.h"

namespace talvo::profile::editor {

// Messages of the sheet division ("Error in sheetting").
using SheetMessage = std::function<void(std::string_view)>;

// "Depth".
void OrderPathsByDepth(engine::Engine& e, const SheetMessage& message);
// "LatName" and "Sheet By Lat".
void OrderPathsByLateral(engine::Engine& e, const SheetMessage& message);

// Sheeting choices, in list order.
inline constexpr std::string_view kSheetingChoices[] = {"LatName", "Depth", "Dia", "Length", "Color", "Package"};

}  // namespace talvo::profile::editor
