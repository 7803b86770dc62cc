#pragma once
// The network upstream of each line, as a print. A time of concentration
// holds for the network it was worked out on: a check after a load uses a
// stored time only while the lines above the line are the ones they were.
// A line's print sums a hash of every line whose flow reaches it, itself
// included, each known by its end points as loaded; so it moves when a line
// above is erased, added, joined elsewhere or drawn to another length, and
// not when the lines load in another order, are re-created where they lie
// (new entities, as Set-lateral makes them) or a value of theirs is typed.

#include <cstdint>
#include <vector>

#include "engine/accumulation.h"
#include "engine/engine.h"

namespace talvo::engine {

// The print of every line 1..LineCount (index 0 unused), never 0; 0 for a
// line whose downstream walk runs round a loop.
std::vector<std::uint32_t> UpstreamNetworkPrints(Engine& e, const std::vector<Fate>& fate);

// The times of a check that no print confirms.
struct UnconfirmedTimes {
    std::int32_t otherNetwork = 0;  // worked out for another network above the line
    std::int32_t unrecorded = 0;    // stored without the network they were for
};

// Design mode: each line records its print, for the time the design works
// out. Check mode: a line keeps its time only where its print is the one
// recorded with the time; the others are marked in TimeWorkedOut, so that
// the check works their times out as it does where there is none.
UnconfirmedTimes TieTimesToNetwork(Engine& e, const std::vector<Fate>& fate);

}  // namespace talvo::engine
