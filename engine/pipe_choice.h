#pragma once
// Choice of a pipe size from the diameter table for a line's design flow.

#include <cstdint>
#include <string>

#include "engine/engine.h"

namespace talvo::engine {

// The least slope of a pipe line, sized or not: the choice starts no
// flatter, and a line no size serves keeps no flatter slope.
inline constexpr float kLeastPipeSlope = 0.0007f;

// Why a full-flow line ("F") without a diameter gets no size: the letter
// keeps the line's own diameter, running full.
inline constexpr char kFullFlowWithoutSize[] = "the full-flow letter \"F\" of its code needs the line's diameter";

// Gives pipe line `line` the smallest table diameter (never smaller than a
// pipe entering its upstream manhole) that carries LineResult.Qd within the
// size's depth limit, at no less than the size's minimum slope, then its
// velocity and depth. Honours the codes "E", "D", "F" and "N". Leaves
// StopFlag "esc" (StopChoice) when no size serves and gives the cause,
// leaves "err" when "esc" was still set after the hydraulics. Canal lines
// are left alone.
const char* ChoosePipe(Engine& e, std::int32_t line);

// Logs, by its manholes, each line whose given size ("D") the choice
// dropped in this command, with the flow, the size's capacity and the size
// the line took, then forgets them.
void ReportDroppedGivenSizes(Engine& e);

// The stop of a choice that found no size: StopFlag "esc", its cause and line.
void StopChoice(Engine& e, std::int32_t line, const char* cause);

// The sizes of the pipes entering the line's upstream manhole that the
// choice counts: existing pipes and canals count as 0, as does a missing one.
struct IncomingSizes {
    float up = 0;   // the main upstream pipe
    float sides[2] = {0, 0};
};
IncomingSizes IncomingOf(Engine& e, std::int32_t line);

// The line entering `line`'s upstream manhole whose pipe, counted as
// IncomingOf counts it, is larger than every table size (the largest such);
// 0 when none. No size serves `line` then: none may be smaller than it.
std::int32_t IncomingBeyondTable(Engine& e, std::int32_t line);
// Why no size serves `line` then, naming that line: "no line may be
// smaller than the 1200 mm of line 16 (560-559) entering it, and the table
// ends at 1000 mm"; empty when no pipe entering is beyond the table.
std::string IncomingBeyondTableText(Engine& e, std::int32_t line);

}  // namespace talvo::engine
