#pragma once
// Small value types of the drawing host's interface.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace talvo::cad {

// The automation interface takes angles in radians; the file holds degrees.
inline constexpr double kDegPerRad = 57.295779513082320877;

// A point as the automation interface passes it: three doubles.
struct Point3 {
    double x = 0, y = 0, z = 0;
    friend bool operator==(const Point3&, const Point3&) = default;
};

// An axis-aligned box in drawing units; empty until a point is added.
struct Box3 {
    Point3 min{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
               std::numeric_limits<double>::infinity()};
    Point3 max{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
               -std::numeric_limits<double>::infinity()};

    bool Empty() const { return min.x > max.x; }
    void Add(const Point3& p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    void Add(const Box3& b) {
        if (b.Empty()) return;
        Add(b.min);
        Add(b.max);
    }
};

// What a change of an entity (or of a record it holds) touched.
enum class Change : std::uint8_t {
    Data,       // its XData only: nothing drawn or selected reads it
    Look,       // how it is drawn (layer, colour, style), not where
    Geometry,   // where it lies, or its text: its box may move
};

}  // namespace talvo::cad
