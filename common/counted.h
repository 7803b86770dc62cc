#pragma once
// A count with its noun, as the log says it: "1 line", "3 lines".

#include <cstdint>
#include <string>
#include <string_view>

namespace talvo::common {

inline std::string Counted(std::int64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace talvo::common
