#include "model/outside_places.h"

#include <cmath>

#include "cad/procedures/made_mark.h"
#include "cad/record_fields.h"

namespace talvo::model {
namespace {

// Places fall into cells of a thousandth of a unit; a query looks at the
// cells around its own, so two places that far apart meet whatever the
// rounding of their coordinates.
constexpr double kCell = 1e-3;
constexpr double kFar = 1e12;  // beyond this a cell number would lose the thousandths

}  // namespace

std::optional<cad::Point3> ItemPlace(const cad::Entity& item) {
    if (!item) return std::nullopt;
    return cad::FieldPoint(*item.record(), 10);
}

cad::Point3 PlanMidpoint(const cad::Line& line) {
    const cad::Point3 p1 = line.StartPoint(), p2 = line.EndPoint();
    return {(p1.x + p2.x) / 2, (p1.y + p2.y) / 2, 0};
}

std::size_t PlaceSet::CellHash::operator()(const Cell& c) const {
    return static_cast<std::size_t>(static_cast<std::uint64_t>(c.first) * 0x9E3779B97F4A7C15ULL ^
                                    static_cast<std::uint64_t>(c.second));
}

void PlaceSet::Add(const cad::Point3& p) {
    if (std::fabs(p.x) < kFar && std::fabs(p.y) < kFar)
        cells_.insert({std::llround(p.x / kCell), std::llround(p.y / kCell)});
}

bool PlaceSet::Holds(const cad::Point3& p) const {
    if (cells_.empty() || !(std::fabs(p.x) < kFar && std::fabs(p.y) < kFar)) return false;
    const Cell c{std::llround(p.x / kCell), std::llround(p.y / kCell)};
    for (std::int64_t dx = -1; dx <= 1; ++dx)
        for (std::int64_t dy = -1; dy <= 1; ++dy)
            if (cells_.count({c.first + dx, c.second + dy})) return true;
    return false;
}

OutsidePlaces::OutsidePlaces(const RecordLines& lines, const PlacesOf& placesOf) {
    const std::vector<cad::Line> outside = lines.OutsideLines();
    if (outside.empty()) return;
    for (const cad::Line& l : outside) outsideLines_.insert(l.Handle());
    PlaceSet starts;
    for (const cad::Line& l : outside) starts.Add(l.StartPoint());
    for (const cad::Line& l : lines.LoadedLines()) {
        loadedLines_.insert(l.Handle());
        starts.Add(l.StartPoint());
    }
    const AddPlace add = [this](const cad::Point3& p) { places_.Add(p); };
    for (const cad::Line& l : outside) placesOf(l, !starts.Holds(l.EndPoint()), add);
}

bool OutsidePlaces::Holds(const cad::Entity& item) const {
    if (outsideLines_.empty() || !item) return false;
    // A mark naming a line no longer there (the line drawn anew since) says
    // nothing: the item's place decides, as for an unmarked one.
    const std::uint64_t owner = cad::MadeMarkOwner(*item.record());
    if (outsideLines_.count(owner) != 0) return true;
    if (loadedLines_.count(owner) != 0) return false;
    const std::optional<cad::Point3> at = ItemPlace(item);
    return at && places_.Holds(*at);
}

void SymbolPlaces(const cad::Line& line, bool, const OutsidePlaces::AddPlace& add) {
    add(PlanMidpoint(line));
    add(line.StartPoint());
}

}  // namespace talvo::model
