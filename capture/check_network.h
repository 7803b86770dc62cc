#pragma once
// The "Edit" command: checks a freshly drawn network and makes it fit for
// Match. Erases texts from the sewer layer and degenerate lines, flags short
// ones, reports crossings, moves duplicates to "TEMP", gives new lines
// default design and link data, and orients every line towards the outlets.

#include "capture/capture_context.h"

namespace talvo::capture {

CommandOutcome CheckNetwork(CaptureContext& ctx);

}  // namespace talvo::capture
