#pragma once
// The neighbour rules of Match on plain data: for every line its downstream
// line (the highest-positioned line starting at its end) and the lines
// entering its start (the first one with the same lateral name as main
// upstream line, the others in position order, at most three).
//
// The result is the one the pairwise test over all lines gives; the search
// goes through an R-tree of the end points so that it stays near-linear.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/geometry.h"

namespace talvo::capture {

struct MatchLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // start and end in plan
    std::string key;                         // link data item 8 (lateral name)
};

// Columns 1..6 of the link table: address, downstream, main upstream, three
// further upstream lines. Index 0 unused.
using MatchRow = std::array<std::int32_t, 7>;

struct JunctionOverflow {
    std::int32_t line = 0;   // the receiving line i
    std::int32_t extra = 0;  // the line j that found no free slot
};

struct MatchLinks {
    std::vector<MatchRow> rows;               // 0..n, row 0 all zero
    std::vector<JunctionOverflow> overflows;  // in the order the pair test meets them
};

// lines[0] is unused; lines 1..n are the selection in its order.
MatchLinks ComputeMatchLinks(const std::vector<MatchLine>& lines);

}  // namespace talvo::capture
