#pragma once
// What the capture commands work on: the drawing command context (the
// project data holds LineEntities, the path table and the error markers'
// base point).

#include <cstdint>

#include "model/command_context.h"

namespace talvo::capture {

using CaptureContext = model::CommandContext;
using model::CommandOutcome;

// Addresses are 16-bit in the loader and the orientation tables.
inline constexpr std::int32_t kMaxNetworkLines = 32767;

}  // namespace talvo::capture
