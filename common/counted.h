#pragma once
// A count with its noun, as the log says it: "1 line", "3 lines"; and a
// list as the log joins it: "a, b and c".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvo::common {

inline std::string Counted(std::int64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// "a", "a and b", "a, b and c".
inline std::string ListText(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k)
        out += (k == 0 ? "" : k + 1 == parts.size() ? " and " : ", ") + parts[k];
    return out;
}

}  // namespace talvo::common
