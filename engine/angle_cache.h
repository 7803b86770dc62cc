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
        // A pipe choice and the hydraulics after it ask the same question
        // back to back: the last answer is looked at before the table.
        if (last_ && last_->key == key) return last_->solution;
        if (slots_.empty()) slots_.resize(kSlots);
        Slot& slot = slots_[key.Hash() & (kSlots - 1)];
        if (!(slot.filled && slot.key == key)) slot = {true, key, SolvePartialFlowAngle(r, slope, n, v, maxIterations)};
        last_ = &slot;
        return slot.solution;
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
    // Measured: a quarter of the former 16,384 slots finds as many answers,
    // and the table stays in the processor's cache.
    static constexpr std::size_t kSlots = 1 << 12;
    std::vector<Slot> slots_;
    const Slot* last_ = nullptr;
};

}  // namespace talvo::engine
