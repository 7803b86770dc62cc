#pragma once
// What the capture commands work on: the drawing command context (the
// project data holds LineEntities, the path table and the error markers'
// base point).

#include <cstdint>
#include <string>

#include "model/command_context.h"

namespace talvo::capture {

using CaptureContext = model::CommandContext;
using model::CommandOutcome;

// Addresses are 16-bit in the loader and the orientation tables.
inline constexpr std::int32_t kMaxNetworkLines = 32767;

// True, after telling the user, when a network of n lines is too large.
inline bool RefuseLargeNetwork(CaptureContext& ctx, std::int64_t n) {
    if (n <= kMaxNetworkLines) return false;
    const std::string text = "Too many network lines: " + std::to_string(n) + " (at most " +
                             std::to_string(kMaxNetworkLines) + ")";
    ctx.prompter.Message(text);
    ctx.reporter.LogMessage(text);
    return true;
}

}  // namespace talvo::capture
