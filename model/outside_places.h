#pragma once
// Whose is an item a command drew before? Run on one package, a command
// clears and redraws the items of the loaded lines only: it keeps every item
// of a line of another package. An item whose mark names the line it was
// drawn for is that line's wherever the engineer moved it. An item without
// one (drawn before marks named their line, or by another hand), or whose
// line is no longer in the drawing (drawn anew since), is tied to
// its line by nothing but its place: each command names the places of a
// line's items, and an item (its insertion point; a LINE's start point) lies
// at one when it is within a thousandth of a drawing unit of it in plan.

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <utility>

#include "cad/entities/entity.h"
#include "cad/entities/line.h"
#include "model/record_lines.h"

namespace talvo::model {

// The place of an item: a text's or block's insertion point, a line's start point.
std::optional<cad::Point3> ItemPlace(const cad::Entity& item);

// The plan midpoint of a line at height 0, where the labels and arrows
// along it sit.
cad::Point3 PlanMidpoint(const cad::Line& line);

// Points in plan, each standing for the cells within a thousandth of a
// unit around it.
class PlaceSet {
public:
    void Add(const cad::Point3& p);
    bool Holds(const cad::Point3& p) const;
    bool Empty() const { return cells_.empty(); }

private:
    using Cell = std::pair<std::int64_t, std::int64_t>;
    struct CellHash {
        std::size_t operator()(const Cell& c) const;
    };
    std::unordered_set<Cell, CellHash> cells_;
};

class OutsidePlaces {
public:
    using AddPlace = std::function<void(const cad::Point3&)>;
    // The places of a line's items; `outlet` when no line of the records
    // starts where the line ends, so that its end is the network's.
    using PlacesOf = std::function<void(const cad::Line& line, bool outlet, const AddPlace& add)>;

    // The places `placesOf` names for each line outside the loaded records.
    // With every line loaded there are none, and every item is the command's
    // to clear, as it always was.
    OutsidePlaces(const RecordLines& lines, const PlacesOf& placesOf);

    // Whether the item is one of a line of another package: by the line its
    // mark names where that line is in the drawing, else by its place.
    bool Holds(const cad::Entity& item) const;

private:
    std::unordered_set<std::uint64_t> outsideLines_;   // handles of the other packages' lines
    std::unordered_set<std::uint64_t> loadedLines_;    // handles of the loaded lines
    PlaceSet places_;
};

// The places of the flow arrow (the midpoint) and the manhole marker (the
// start point) that Direct and Depth-Velocity put on a line.
void SymbolPlaces(const cad::Line& line, bool outlet, const OutsidePlaces::AddPlace& add);

}  // namespace talvo::model
