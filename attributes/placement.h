#pragma once
// Points the catchment and package commands place things at: inside a
// region near its leftmost corner, and inside an outline polyline.

#include <vector>

#include "cad/cad_types.h"
#include "cad/entities/entity.h"

namespace talvo::attributes {

// The corner a region's data block and leader line hang from.
struct RegionAnchor {
    cad::Point3 leftmost;   // L: the first vertex with the smallest x
    cad::Point3 inside;     // C = L + (C0 - L) / 4, C0 the centroid of L and its neighbours, + 0.1
};
// `ring` is closed (last point = first). Empty ring: both at the origin.
RegionAnchor AnchorOfRegion(const std::vector<cad::Point3>& ring);

// The vertex list of an outline polyline and the point inside it where a
// new block or placeholder text goes.
struct OutlinePlacement {
    std::vector<cad::Point3> vertices;   // plan x, y; z 0
    cad::Point3 leftmost;                // V: smallest x, the later vertex on a tie
    cad::Point3 rightmost;               // largest x, the earlier vertex on a tie
    cad::Point3 point;                   // P
    cad::Box3 extents;
};
enum class PlacementRule {
    Area,      // neighbours spread apart, P halfway between V and G
    Package,   // neighbours as they are, P a quarter of the way from V to G
};
OutlinePlacement PlaceInOutline(std::vector<cad::Point3> vertices, PlacementRule rule);

// The vertices of an LWPOLYLINE or POLYLINE in plan (z 0); empty for
// anything else.
std::vector<cad::Point3> PolylineVertices(const cad::Entity& e);

}  // namespace talvo::attributes
