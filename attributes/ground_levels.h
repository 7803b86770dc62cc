#pragma once
// Elv-set: a ground level for every line start and outlet block that has
// none, from the spot-height texts around it, and a fresh ground-level text
// at every such point for Gelv to read back.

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
};

// The search for the level at (px, py) among the spot heights of its
// window, in selection order: four quadrants of five slots each, the close
// spot height ending the scan at once.
LevelFound SearchLevel(double px, double py, const std::vector<SpotHeight>& spots);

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
