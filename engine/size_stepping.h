#pragma once
// Table-driven size changes of the profile editor: one step through the
// size table, and the slope a pipe one size smaller would need.

#include <cstdint>
#include <string_view>

#include "engine/engine.h"

namespace talvo::engine {

// "F2": a pipe to the next larger table diameter, a canal to the next wider
// bed width (a line without size to the first); "aF2": a canal to the next
// narrower one. Anything else, or a step beyond the table's end, changes
// nothing.
void StepLineSize(Engine& e, std::string_view key, std::int32_t line);

struct SmallerPipe {
    double slope = 0;
    double dia = 0;
    bool slopeWritten = true;   // false: no design flow, the slope output is not written
};

// The next smaller table diameter and the slope at which it carries the
// line's design flow at that size's largest depth ratio (rounded to 0.0001,
// plus 0.0005); the line's own slope and diameter when no smaller pipe can
// be taken. Changes nothing in the records.
SmallerPipe CalcSmallerPipeSlope(Engine& e, std::int32_t line);

}  // namespace talvo::engine
