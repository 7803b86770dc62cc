#pragma once
// The R-tree of entity extents behind the geometric selection modes.
//
// Entities are known by their ordinal: their position in the drawing's
// entity list, which only grows (erasing flags a record). The index is
// built on first use, takes new entities in as they appear, and follows
// erasures and geometry edits one entity at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "cad/cad_types.h"
#include "cad/dxf/drawing.h"

namespace talvo::cad {

class SpatialIndex {
public:
    SpatialIndex();
    ~SpatialIndex();
    SpatialIndex(SpatialIndex&&) noexcept;
    SpatialIndex& operator=(SpatialIndex&&) noexcept;

    // Brings the index up to the drawing: a full build the first time (or
    // after Invalidate), else the entities appended since the last call.
    void Sync(const Drawing& drawing);
    // Forgets everything; the next Sync builds afresh.
    void Invalidate();
    // Geometry of the entity at this ordinal changed, or it was erased;
    // ignored when the index is not built or has not reached the ordinal.
    void Update(const Drawing& drawing, std::size_t ordinal);

    // Ordinals of live entities whose box meets the query box (in plan),
    // ascending, that is in drawing order.
    std::vector<std::uint32_t> Query(const Box3& box) const;
    bool Built() const;
    std::size_t Size() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace talvo::cad
