#pragma once
// The R-trees of entity extents behind the geometric selection modes, one
// per space: a model-space window never waits on paper space, which a
// drawing of profile sheets fills with millions of entities.
//
// Entities are known by their ordinal: their position in the drawing's
// entity list, which only grows (erasing flags a record). A space's tree is
// built when a query first asks for that space, takes the entities
// appended since in at the next query of that space, and follows erasures
// and geometry edits one entity at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include "cad/cad_types.h"
#include "cad/dxf/drawing.h"

namespace talvo::cad {

// An entity's box in plan as the index holds it; empty (x0 > x1) for an
// entity without extents.
struct PlanBox {
    double x0 = 1, y0 = 1, x1 = 0, y1 = 0;
    bool Empty() const { return x0 > x1; }
};

class SpatialIndex {
public:
    // The boxes of a run of entities [from, to), known without reading
    // their records: each as RecordBox gives it, in plan.
    struct KnownBoxes {
        std::size_t from = 0, to = 0;
        const PlanBox* boxes = nullptr;
    };
    // Per entity: its kind as CadDoc::EntityKinds gives it, of which only
    // this bit is read here (set for an entity of paper space).
    static constexpr std::uint8_t kPaperKind = 0x80;

    SpatialIndex();
    ~SpatialIndex();
    SpatialIndex(SpatialIndex&&) noexcept;
    SpatialIndex& operator=(SpatialIndex&&) noexcept;

    // Brings the tree of paper space (paper = true) or model space up to
    // the drawing: a full build the first time (or after Invalidate), else
    // the entities appended since its last sync.
    void Sync(const Drawing& drawing, bool paper);
    // The same, telling the spaces of the entities by `kinds` (one per
    // entity of the drawing) rather than by their records, and taking the
    // boxes of `known` (ascending runs) as they are.
    void Sync(const Drawing& drawing, bool paper, const std::vector<std::uint8_t>& kinds,
              const std::vector<KnownBoxes>& known);
    // Both spaces.
    void Sync(const Drawing& drawing);
    // Forgets everything; the next Sync of each space builds afresh.
    void Invalidate();
    // Geometry of the entity at this ordinal changed, or it was erased;
    // ignored by a tree not built or that has not reached the ordinal.
    void Update(const Drawing& drawing, std::size_t ordinal);
    // The same for many entities (ascending ordinals of entities that stay
    // in their space), with one look at each block: a tree where many boxes
    // moved is packed anew rather than edited box by box.
    void Rebox(const Drawing& drawing, const std::vector<std::size_t>& ordinals);

    // Ordinals of live entities of the space whose box meets the query box
    // (in plan), ascending, that is in drawing order.
    std::vector<std::uint32_t> Query(const Box3& box, bool paper) const;
    // The same over both spaces.
    std::vector<std::uint32_t> Query(const Box3& box) const;
    // Whether the tree of either space is built.
    bool Built() const;
    bool Built(bool paper) const;
    // Boxes held, both spaces.
    std::size_t Size() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace talvo::cad
