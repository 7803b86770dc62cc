#pragma once
// Closed regions from boundary linework. The only door to GEOS: nothing else
// in the program includes its header.

#include <string>
#include <vector>

namespace talvo::attributes {

struct PlanPoint {
    double x = 0, y = 0;
    friend bool operator==(const PlanPoint&, const PlanPoint&) = default;
};

struct PlanSegment {
    PlanPoint a, b;
};

// One face of the linework: its outer ring and the rings of the faces it
// surrounds, each closed (last point = first), and a point that surely lies
// inside it.
struct PlanRegion {
    std::vector<PlanPoint> outer;
    std::vector<std::vector<PlanPoint>> holes;
    double area = 0;
    PlanPoint interior;
};

// The segments are noded where they cross or touch, then every minimal
// closed loop becomes one region (no region covers another, so there is no
// outer "whole" region). Segments of zero length are ignored. The order of
// the regions follows the linework and does not change between runs.
// Throws std::runtime_error with GEOS's message on a failure.
std::vector<PlanRegion> PolygonizeSegments(const std::vector<PlanSegment>& segments);

}  // namespace talvo::attributes
