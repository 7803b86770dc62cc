#pragma once
// Elv-set: a ground level for every line start and outlet block that has
// none, from the spot-height texts around it, and a fresh ground-level text
// at every such point for Gelv to read back. Every level is found before
// the drawing changes, so that a stop leaves the levels and the texts as
// they were.

#include <string>
#include <string_view>
#include <vector>

#include "attributes/attribute_context.h"

namespace talvo::attributes {

inline constexpr std::string_view kSpotLayer = "ELEVATION";
inline constexpr std::string_view kGroundTextLayer = "GELV";

// A spot height as the search meets it: position and level.
struct SpotHeight {
    double x = 0, y = 0, level = 0;
};

// What the search found for one level point.
struct LevelFound {
    enum class Kind {
        None,          // no usable spot height: the point keeps no level
        Close,         // a spot height nearer than 2: its level, whatever it is
        Interpolated,  // inverse-distance-squared mean of two or more, to hundredths
        Single,        // one usable spot height nearer than 10: its level, unrounded
    } kind = Kind::None;
    double level = 0;
    // Why a point got no level, for the message that says so: the spot
    // heights the search met, those of them with a level of 0 or less, those
    // due west or due south of the point (in no quadrant), and, where one
    // usable spot height was left, its distance (10 or more).
    int met = 0;
    int levelless = 0;
    int aside = 0;
    double singleDistance = 0;
};

// The search for the level at (px, py) among the spot heights of its
// window, in selection order: four quadrants of five slots each, the close
// spot height ending the scan at once.
LevelFound SearchLevel(double px, double py, const std::vector<SpotHeight>& spots);

// The log line for a point the search left without a level: the rule that
// left it so (no spot height in the window, none usable, or a single one
// at 10 or farther).
std::string NoLevelMessage(double px, double py, double radius, const LevelFound& found);

struct ElvSetCounts {
    long total = 0;     // line starts and outlet blocks
    long missing = 0;   // points met without a level
    long found = 0;     // levels found
};

// The "Elv-set" button. `radiusText` is the panel's "Value :" text, the
// search radius; a radius that is not a positive number is refused.
CommandOutcome InterpolateGroundLevels(AttributeContext& ctx, std::string_view radiusText,
                                       ElvSetCounts* counts = nullptr);

}  // namespace talvo::attributes
