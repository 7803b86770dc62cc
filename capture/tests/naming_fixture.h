#pragma once
// A small network for the naming tests, matched as Match would match it:
//
//            6
//            |
//   3 ------ 2 ------ 1 --> outlet (0, 0)
//            |        |
//            5        4
//
// Line 1 (10,0)->(0,0), 2 (20,0)->(10,0), 3 (30,0)->(20,0) form the main
// lateral; 4 (10,10)->(10,0) joins at the start of 1; 5 (20,10)->(20,0) joins
// at the start of 2 and carries 6 (20,20)->(20,10).

#include <vector>

#include "capture/match_links.h"
#include "capture/naming_tables.h"

namespace talvo::capture::testing {

inline std::vector<MatchLine> TeeLines() {
    return {{},
            {10, 0, 0, 0, "0"},
            {20, 0, 10, 0, "0"},
            {30, 0, 20, 0, "0"},
            {10, 10, 10, 0, "0"},
            {20, 10, 20, 0, "0"},
            {20, 20, 20, 10, "0"}};
}

inline NamingTables TablesFrom(const std::vector<MatchLine>& lines, int colour = 256) {
    MatchLinks m = ComputeMatchLinks(lines);
    NamingTables t;
    t.Resize(static_cast<std::int32_t>(lines.size()) - 1);
    for (std::int32_t i = 1; i <= t.n; ++i) {
        for (int c = 1; c <= 6; ++c) t.links[i][c] = m.rows[i][c];
        t.colours[i] = colour;
    }
    return t;
}

}  // namespace talvo::capture::testing
