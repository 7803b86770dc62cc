/*
 * Folds runs of consecutive row numbers into ranges and joins them into one phrase, counting the
 * rows left over once the range limit is reached.
 */
#include "common/row_ranges.h"

namespace talvo::common {

std::string RowRanges(const std::vector<std::int32_t>& rows, std::size_t ranges) {
    std::vector<std::string> parts;
    std::size_t listedRows = 0;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        if (parts.size() == ranges) break;
        parts.push_back(i == j ? std::to_string(rows[i]) : std::to_string(rows[i]) + " to " + std::to_string(rows[j]));
        listedRows = j + 1;
        i = j + 1;
    }
    std::string out;
    const std::size_t rest = rows.size() - listedRows;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        // With rows left over, their count takes the closing " and ", so the last range keeps its
        // comma: rows 3, 5, 9 with two ranges give "3, 5 and 1 more row".
        const bool last = p + 1 == parts.size() && rest == 0;
        out += (p == 0 ? "" : last ? " and " : ", ") + parts[p];
    }
    if (rest > 0) out += " and " + std::to_string(rest) + (rest == 1 ? " more row" : " more rows");
    return out;
}

}  // namespace talvo::common
