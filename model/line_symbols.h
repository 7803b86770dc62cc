#pragma once
// The flow arrow ("swd") and manhole marker ("MHB") that Direct and
// Depth-Velocity each put on a network line: one of each per line,
// whichever of the two ran last. Each command takes the other's symbols of
// a line for its own, by the mark that names their maker, or, for a symbol
// drawn before the marks (or by another hand), by standing where the
// command puts that line's symbol: the arrow at the line's plan midpoint,
// the marker at its start point.

#include <string_view>
#include <vector>

#include "cad/entities/entity.h"
#include "cad/entities/line.h"
#include "model/outside_places.h"

namespace talvo::model {

// The marks (cad/procedures/made_mark.h) of the two commands' symbols.
inline constexpr std::string_view kDirectMaker = "Direct";
inline constexpr std::string_view kDepthVelocityMaker = "Depth-Velocity";

// Whether one of the two commands marked the symbol as its own.
bool MadeAsLineSymbol(const cad::Entity& symbol);

// The places of the arrows and markers of the given lines.
class LineSymbolPlaces {
public:
    explicit LineSymbolPlaces(const std::vector<cad::Line>& lines);
    // Whether the "swd" or "MHB" reference stands at the place of one of
    // the lines' symbols of its kind.
    bool Holds(const cad::Entity& symbol) const;

private:
    PlaceSet arrows_, markers_;
};

}  // namespace talvo::model
