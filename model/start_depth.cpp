/*
 * Words the reason why a start depth is not taken, once as a clause for the log and once in
 * brackets. Both functions test for too deep, then for below 0, and leave the rest to a last
 * branch.
 */
#include "model/start_depth.h"

#include "common/format.h"

namespace talvo::model {

namespace {

std::string Fixed(double v) { return common::FixedText(v, 2); }

constexpr const char* kInstead = "the design lays the line from the ground (start depth 0)";

}  // namespace

std::string StartDepthNotTakenText(double depth, double groundUp, const std::optional<std::string>& inv) {
    const std::string ground = "the ground " + Fixed(groundUp);
    std::string what;
    // NaN reaches the last branch, as both comparisons are false for it. A depth of 0 to 10 would
    // land there too and be called no number, so this text is only for depths that StartDepthTaken
    // refuses.
    if (depth > kDeepestStartDepth)
        what = (inv ? "its inflow block's INV " + *inv + " gives the start depth " : std::string("its start depth ")) +
               Fixed(depth) + " m under " + ground + ", more than the 10 m the design takes";
    else if (depth < 0)
        what = (inv ? "its inflow block's INV " + *inv + " puts the line's crown above " + ground + " (start depth " +
                          Fixed(depth) + " m)"
                    : "its start depth " + Fixed(depth) + " m puts its crown above " + ground);
    else
        what = (inv ? "its inflow block's INV " + *inv + " gives" : std::string("its start depth is")) +
               " no number";
    return what + ": " + kInstead;
}

std::string StartDepthNotTakenWhy(double depth) {
    if (depth > kDeepestStartDepth) return "(start depth " + Fixed(depth) + " m, more than the 10 m the design takes)";
    if (depth < 0) return "(start depth " + Fixed(depth) + " m: the crown above the ground, which the design does not take)";
    return "(a start depth the design does not take)";
}

}  // namespace talvo::model
