#pragma once
// Sums carried down the network along the downstream links (catchment area,
// C x A, added inflow): each line gets its own value plus that of every
// counted line upstream of it, in one pass in flow order.

#include <cstdint>
#include <array>
#include <cstddef>
#include <vector>

#include "engine/engine.h"

namespace talvo::engine {

// Where the downstream walk from each line ends.
enum class Fate : std::uint8_t { Unknown, Outlet, Cycle };

// Fate of every line 1..LineCount (index 0 unused).
std::vector<Fate> DownstreamFates(Engine& e);

// The line at which a downstream walk from `start` stands once it has taken
// more steps than there are lines: the line the loop message names.
std::int32_t LoopLine(Engine& e, std::int32_t start);

// For lines with counted(i), own(i) plus the sum over counted lines whose
// downstream walk passes them, by line; `own` gives K values a line, summed
// side by side in one pass (each column added in the order it would be
// alone). The counted lines must not lead into a cycle. T is the value's
// type: double for quantities, an unsigned type for sums that wrap.
template <std::size_t K, class T = double, class Own>
std::vector<std::array<T, K>> AccumulateDownstream(Engine& e, const std::vector<char>& counted, Own&& own) {
    const std::int32_t n = e.d.LineCount;
    const auto size = static_cast<std::size_t>(n) + 1;
    std::vector<std::array<T, K>> sum(size);
    std::vector<std::int32_t> pending(size, 0);
    for (std::int32_t i = 1; i <= n; ++i) {
        if (!counted[static_cast<std::size_t>(i)]) continue;
        sum[static_cast<std::size_t>(i)] = own(i);
        const std::int32_t d = e.Down(i);
        if (d > 0 && counted[static_cast<std::size_t>(d)]) ++pending[static_cast<std::size_t>(d)];
    }
    std::vector<std::int32_t> ready;
    for (std::int32_t i = 1; i <= n; ++i)
        if (counted[static_cast<std::size_t>(i)] && pending[static_cast<std::size_t>(i)] == 0) ready.push_back(i);
    while (!ready.empty()) {
        const std::int32_t i = ready.back();
        ready.pop_back();
        const std::int32_t d = e.Down(i);
        if (d > 0 && counted[static_cast<std::size_t>(d)]) {
            for (std::size_t k = 0; k < K; ++k) sum[static_cast<std::size_t>(d)][k] += sum[static_cast<std::size_t>(i)][k];
            if (--pending[static_cast<std::size_t>(d)] == 0) ready.push_back(d);
        }
    }
    return sum;
}

}  // namespace talvo::engine
