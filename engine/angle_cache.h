#pragma once
// The part-full angle of a pipe is solved by Newton's method many times over
// with the same arguments: each line is designed again on every walk that
// passes it, and a pipe choice solves its chosen size once for the choice
// and once more for the hydraulics. The cache keeps solutions by their exact
// arguments, so a solution taken from it is the one solving would give.

#include <bit>
#include <cstdint>
#include <vector>

#include "engine/partial_flow.h"

namespace talvo::engine {

class AngleCache {
public:
    // SolvePartialFlowAngle, from the cache when these arguments were solved.
    AngleSolution Solve(double r, double slope, double n, double v, int maxIterations) {
        const Key key{r, slope, n, v, maxIterations};
        if (slots_.empty()) slots_.resize(kSlots);
        Slot& slot = slots_[key.Hash() & (kSlots - 1)];
        if (slot.filled && slot.key == key) return slot.solution;
        const AngleSolution a = SolvePartialFlowAngle(r, slope, n, v, maxIterations);
        slot = {true, key, a};
        return a;
    }

private:
    struct Key {
        double r, slope, n, v;
        int maxIterations;
        // Bit for bit: the same bits give the same solution.
        bool operator==(const Key& o) const {
            return Bits(r) == Bits(o.r) && Bits(slope) == Bits(o.slope) && Bits(n) == Bits(o.n) &&
                   Bits(v) == Bits(o.v) && maxIterations == o.maxIterations;
        }
        std::uint64_t Hash() const {
            std::uint64_t h = static_cast<std::uint64_t>(maxIterations);
            for (double x : {r, slope, n, v}) h = (h ^ Bits(x)) * 0x9E3779B97F4A7C15ULL;
            return h ^ (h >> 29);
        }
    };
    struct Slot {
        bool filled = false;
        Key key{};
        AngleSolution solution;
    };
    static std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }
    static constexpr std::size_t kSlots = 1 << 14;
    std::vector<Slot> slots_;
};

}  // namespace talvo::engine
