#pragma once
// Construction cost of one line: pipe construction by depth band compounded
// by the project's depth factors, the trench part below the ground water,
// the manholes (the upstream one, and the downstream one of an outlet line)
// and the pipe price.

#include <cstdint>
#include <optional>

#include "engine/engine.h"

namespace talvo::engine {

// Cost of a manhole of depth h (m) with invert `invert`, base cost per metre
// `perMetre`, standing in ground water when `wet`.
double ManholeCost(const model::ProjectSettings& p, double h, double invert, double perMetre, bool wet);

// The whole cost; 0 after the "Cost Error" message when the construction
// part exceeds 1e9. No value when it cannot be formed (a line without size,
// a line of zero length,
// a zero slope where the ground water meets the invert, a total beyond 32
// bits); the caller shows nothing then.
std::optional<std::int32_t> CalcLineCost(Engine& e, std::int32_t line);

}  // namespace talvo::engine
