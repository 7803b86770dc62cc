#include "capture/lateral_order.h"

namespace talvo::capture {

std::vector<std::int32_t> LinesInLateralOrder(const NamingTables& t) {
    std::vector<std::int32_t> order;
    std::vector<std::uint8_t> taken(t.n + 1, 0);
    for (std::int32_t q = 1; q <= t.PathCount(); ++q) {
        std::int32_t j = t.paths[q].head;
        // A lateral has at most n lines; the bound also ends a circular chain.
        for (std::int32_t steps = 0; j >= 1 && j <= t.n && steps < t.n; ++steps) {
            if (!taken[j]) {
                taken[j] = 1;
                order.push_back(j);
            }
            const std::int32_t down = t.links[j][kDown];
            if (down < 1 || down > t.n || t.links[down][kMainUp] != j) break;
            j = down;
        }
    }
    return order;
}

}  // namespace talvo::capture
