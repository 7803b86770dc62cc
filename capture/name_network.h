#pragma once
// The naming command behind "Set-lateral" (mode 1, laterals by the colours
// of their head lines), "By Len" (mode 2, by the longest path) and "Mhname"
// (mode 10, manhole names). option is the index of the panel's
// "Latname Option" list (0..6) for modes 1 and 2, and the index of its
// "Mhname Option" list plus 10 (10..16) for mode 10.
//
// Modes 1 and 2 re-create the lines in lateral order and match the network
// again; if they fail on the way, the drawing's entities are put back as
// they were before the command.

#include "capture/capture_context.h"

namespace talvo::capture {

inline constexpr int kModeByColour = 1;
inline constexpr int kModeByLength = 2;
inline constexpr int kModeManholes = 10;

CommandOutcome NameNetwork(CaptureContext& ctx, int mode, int option);

}  // namespace talvo::capture
