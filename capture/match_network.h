#pragma once
// The "Match" command: every network line gets its address (its position
// in the network selection) and its downstream and upstream neighbours,
// found by end points within 0.1, in items 1 to 6 of its link data.

#include <unordered_set>
#include <vector>

#include "cad/entities/line.h"
#include "capture/capture_context.h"
#include "capture/match_links.h"

namespace talvo::capture {

CommandOutcome MatchNetwork(CaptureContext& ctx);
// What a caller that re-matches the network it just rebuilt knows already.
struct MatchForecast {
    // Lines whose link data the caller wrote in this command: where theirs
    // already holds the match it is not written again (reading back what
    // was written and writing it changes nothing).
    std::unordered_set<const cad::Record*> fresh;
    // The match of the network the caller expects; taken where the network
    // read is that one.
    std::vector<MatchLine> table;
    MatchLinks links;
};

// Who says a stop in the log: Match itself, or the command that runs it
// within its own work and says what its stop left.
enum class MatchStopSaid { ByMatch, ByCaller };

// The same; once done, `matched` holds the lines by address ([0] unused),
// the entities LineEntities names.
CommandOutcome MatchNetwork(CaptureContext& ctx, std::vector<cad::Line>& matched,
                            const MatchForecast* forecast = nullptr, MatchStopSaid stopSaid = MatchStopSaid::ByMatch);

}  // namespace talvo::capture
