#pragma once
// What the ground-level, catchment and package commands work on: the
// drawing command context (the project data holds the error markers' base
// point and the path count that the package scan resets).

#include "model/command_context.h"

namespace talvo::attributes {

using AttributeContext = model::CommandContext;
using model::CommandOutcome;

}  // namespace talvo::attributes
