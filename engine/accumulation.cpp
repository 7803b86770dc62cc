/*
 * Follows downstream links until a walk ends, meets a line of known fate or comes back on itself;
 * lines that merely lead into a loop count as Cycle too.
 */
#include "engine/accumulation.h"

namespace talvo::engine {

std::vector<Fate> DownstreamFates(Engine& e) {
    const std::int32_t n = e.d.LineCount;
    std::vector<Fate> fate(static_cast<std::size_t>(n) + 1, Fate::Unknown);
    std::vector<std::int32_t> onWalk(static_cast<std::size_t>(n) + 1, 0);
    std::vector<std::int32_t> walk;
    for (std::int32_t start = 1; start <= n; ++start) {
        if (fate[static_cast<std::size_t>(start)] != Fate::Unknown) continue;
        walk.clear();
        std::int32_t cur = start;
        Fate result = Fate::Outlet;
        while (cur > 0) {
            const auto c = static_cast<std::size_t>(cur);
            if (fate[c] != Fate::Unknown) {
                result = fate[c];
                break;
            }
            // The mark is the walk's own start, so marks left by earlier walks never match and
            // need no clearing.
            if (onWalk[c] == start) {
                result = Fate::Cycle;
                break;
            }
            onWalk[c] = start;
            walk.push_back(cur);
            cur = e.Down(cur);
        }
        for (std::int32_t w : walk) fate[static_cast<std::size_t>(w)] = result;
    }
    return fate;
}

std::int32_t LoopLine(Engine& e, std::int32_t start) {
    std::int32_t cur = start;
    // LineCount steps outlast any lead-in, so a walk that cycles ends on the loop: with three
    // lines linked 1 to 2, 2 to 3 and 3 to 2, start 1 gives 2.
    for (std::int64_t steps = 1; steps <= e.d.LineCount && cur > 0; ++steps) cur = e.Down(cur);
    return cur;
}

}  // namespace talvo::engine
