#pragma once
// Row numbers as a log line lists them.

#include <cstdint>
#include <string>
#include <vector>

namespace talvo::common {

// "3 to 67", "3, 5 and 9 to 12"; the rows in rising order. Past `ranges`
// ranges the rest are counted ("and 4 more rows").
std::string RowRanges(const std::vector<std::int32_t>& rows, std::size_t ranges = 10);

}  // namespace talvo::common
