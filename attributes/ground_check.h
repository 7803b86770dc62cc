#pragma once
// Gelv: the ground level at both ends of every network line from the
// ground-level texts at them, then the check of levels and ground slopes.

#include "attributes/attribute_context.h"

namespace talvo::attributes {

// A text serves a line start within this much in x and in y, a line end
// within the smaller one.
inline constexpr double kStartTolerance = 0.2;
inline constexpr double kEndTolerance = 0.1;

// The markers of one line's check, in the order they are made.
struct GroundFault {
    enum class At { Start, End } at;
    int code;
    const char* message;
};
// Levels at the two ends and the plan length. A line without plan length
// has no slope: it gets the zero-length fault instead of the slope checks.
std::vector<GroundFault> CheckGround(double startLevel, double endLevel, double planLength);

// The "Gelv" button.
CommandOutcome SetGroundFromGelv(AttributeContext& ctx);

}  // namespace talvo::attributes
