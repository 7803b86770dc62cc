#pragma once
// The "Match" command: every network line gets its address (its position
// in the network selection) and its downstream and upstream neighbours,
// found by end points within 0.1, in items 1 to 6 of its link data.

#include <unordered_set>
#include <vector>

#include "cad/entities/line.h"
#include "capture/capture_context.h"

namespace talvo::capture {

CommandOutcome MatchNetwork(CaptureContext& ctx);
// The same; once done, `matched` holds the lines by address ([0] unused),
// the entities LineEntities names. `fresh`: lines whose link data the
// caller wrote in this command; where theirs already holds the match it is
// not written again (reading back what was written and writing it changes
// nothing).
CommandOutcome MatchNetwork(CaptureContext& ctx, std::vector<cad::Line>& matched,
                            const std::unordered_set<const cad::Record*>* fresh = nullptr);

}  // namespace talvo::capture
