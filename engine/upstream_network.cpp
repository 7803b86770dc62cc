#include "engine/upstream_network.h"

#include <algorithm>
#include <array>
#include <bit>

namespace talvo::engine {

namespace {

// A well-mixed 64-bit value (splitmix64's finaliser): sums of such values
// tell sets of lines apart.
std::uint64_t Mix(std::uint64_t v) {
    std::uint64_t z = v + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// A coordinate's bits, -0 as 0.
std::uint64_t Bits(float v) { return std::bit_cast<std::uint32_t>(v + 0.0f); }

// A line known by its ends as loaded: a line re-created where it lay is the
// same line, one joined elsewhere or drawn longer is another.
std::uint64_t LineHash(const model::SewerLine& s) {
    return Mix(Mix((Bits(s.X1) << 32) | Bits(s.Y1)) ^ ((Bits(s.X2) << 32) | Bits(s.Y2)));
}

}  // namespace

std::vector<std::uint32_t> UpstreamNetworkPrints(Engine& e, const std::vector<Fate>& fate) {
    const model::ProjectData& d = e.d;
    const std::int32_t n = d.LineCount;
    std::vector<char> counted(static_cast<std::size_t>(n) + 1, 0);
    for (std::int32_t i = 1; i <= n; ++i)
        counted[static_cast<std::size_t>(i)] = fate[static_cast<std::size_t>(i)] != Fate::Cycle;
    const auto sums = AccumulateDownstream<1, std::uint64_t>(e, counted, [&](std::int32_t i) {
        return std::array<std::uint64_t, 1>{LineHash(d.SewerLines[static_cast<std::size_t>(i)])};
    });
    std::vector<std::uint32_t> prints(static_cast<std::size_t>(n) + 1, 0);
    for (std::int32_t i = 1; i <= n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (!counted[k]) continue;
        const std::uint64_t sum = sums[k][0];
        // 32 bits, which a real item of the line data holds exactly; 0 means none.
        prints[k] = std::max<std::uint32_t>(static_cast<std::uint32_t>(sum ^ (sum >> 32)), 1);
    }
    return prints;
}

UnconfirmedTimes TieTimesToNetwork(Engine& e, const std::vector<Fate>& fate) {
    model::ProjectData& d = e.d;
    const std::int32_t n = d.LineCount;
    const std::vector<std::uint32_t> prints = UpstreamNetworkPrints(e, fate);
    UnconfirmedTimes out;
    if (e.DesignMode()) {
        for (std::int32_t i = 1; i <= n; ++i) e.Line(i).TimeNetwork = prints[static_cast<std::size_t>(i)];
        return out;
    }
    if (d.TimeWorkedOut.size() < static_cast<std::size_t>(n) + 1)
        d.TimeWorkedOut.resize(static_cast<std::size_t>(n) + 1, 0);
    for (std::int32_t i = 1; i <= n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        model::SewerLine& s = e.Line(i);
        if (d.TimeWorkedOut[k] || s.CT == 0) continue;
        if (s.TimeNetwork == prints[k] && prints[k] != 0) continue;
        ++(s.TimeNetwork == 0 ? out.unrecorded : out.otherNetwork);
        d.TimeWorkedOut[k] = 1;
        s.TimeNetwork = 0;
    }
    return out;
}

}  // namespace talvo::engine
