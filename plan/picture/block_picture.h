#pragma once
// A large block's items, made once in the block's own coordinates and
// shared by all its references: a sheet's key plan of a whole network is
// referenced on every sheet, and copies of it per reference would not fit
// in memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "plan/picture/plan_items.h"

namespace talvo::picture {

// What an item of a block needs, beside its points, to come out placed as
// a copy made at that placement would: circles, arcs and texts do not
// follow a placement point by point.
struct PlacedSource {
    enum class Kind : std::uint8_t { Points, CircleOrArc, Text, Note };
    Kind kind = Kind::Points;
    bool mirrored = false;  // the entity seen from below
    bool arc = false;
    bool fitted = false;  // a text stretched between its two points
    double x = 0, y = 0;  // centre, alignment point or anchor
    double size = 0;      // radius or cap height
    // Arc: start and end (degrees). Text: rotation (degrees). Note: rotation
    // (radians) and the distance between its lines.
    double a0 = 0, a1 = 0;
    double ex = 0, ey = 0;  // a fitted text's second point
};

class PlanIndex;

struct PlanBlockPicture {
    std::vector<PlanItem> items;        // placed by the identity
    std::vector<PlacedSource> sources;  // one per item
    std::size_t flatCount = 0;          // items it shows, those of nested instances counted through
    std::size_t records = 0;            // entities walked to make it, nested ones counted through
    std::vector<const void*> notShown;  // records of the drawing it cannot draw
    // Layers, blocks and text styles its entities (nested blocks' too) name
    // that the drawing lacked (keys of CadDoc::NameKey, ascending): a run
    // showing it names them as well.
    std::vector<std::string> unfound;

    // Boxes (texts by their anchors alone), the index over them, their
    // union and how far texts reach beyond their anchors per unit of
    // placement; made by Finish once the items are in.
    std::vector<PlanBox> boxes;
    std::shared_ptr<const PlanIndex> index;
    PlanBox core{INFINITY, INFINITY, -INFINITY, -INFINITY};
    double reach = 0;
    void Finish();
};

// The item of a block placed by xf as the picture's builder would have
// made it there.
PlanItem PlaceItem(const PlanItem& item, const PlacedSource& source, const PlanAffine& xf);

// Circles and arcs (ellipses, as points, under a stretching placement) and
// texts at a placement; the builder makes its own items through them too.
PlanItem PlaceCircleOrArc(PlanItem item, const PlacedSource& source, const PlanAffine& xf);
// The text's look is set whole: with `widthFactor`, or the one it has.
void PlaceText(PlanItem& item, const PlacedSource& source, const PlanAffine& xf,
               std::optional<double> widthFactor = std::nullopt);
void PlaceNote(PlanItem& item, const PlacedSource& source, const PlanAffine& xf);

// Box of everything an instance shows.
PlanBox InstanceBox(const PlanInstance& instance);

}  // namespace talvo::picture
