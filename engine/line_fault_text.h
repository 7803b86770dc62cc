#pragma once
// The plain sentence a design error box adds after its own text, which
// names the line by a number only: the line by its manhole names ("line
// 531-530"), what is wrong with it, and where the engineer puts it right.

#include <string>

#include "model/records.h"

namespace talvo::engine {

// "line A12-A13", "?" for a missing name.
std::string LineByManholes(const model::SewerLine& s);

// Two ground levels for one manhole: `line` starts there (atStart) or ends
// there, and `other` ends there with another level.
std::string GroundLevelsDifferText(const model::SewerLine& line, bool atStart, const model::SewerLine& other);

// The intensity of the line's storm could not be read off its curve.
std::string RunoffDataText(const model::ProjectSettings& p, const model::SewerLine& s);

// Following the lines downstream from the line leads back to it.
std::string LoopText(const model::SewerLine& s);

// The line's design met a fault in the rain formula or the canal table.
std::string DesignDataFaultText(const model::SewerLine& s);

// The ground slope `g` lies outside what a sewer follows; the design takes
// `taken` in its place.
std::string GroundSlopeText(const model::SewerLine& s, double g, double taken);

}  // namespace talvo::engine
