#pragma once
// A plan picture as one text, to compare two builds of it exactly: the items
// field by field, their boxes, the extents, the count not shown, and what
// the index finds in a grid of windows over the extents (`grid` by `grid`).
#include <sstream>
#include <string>

#include "plan/picture/plan_items.h"

namespace talvo::picture {

// Everything a picture holds, numbers exact, as one text to compare.
inline std::string Describe(const PlanPicture& picture, int grid = 3) {
    std::ostringstream out;
    out << std::hexfloat;
    out << picture.items.size() << " items, " << picture.notShown << " not shown, bounds " << picture.bounds.empty
        << ' ' << picture.bounds.minX << ' ' << picture.bounds.minY << ' ' << picture.bounds.maxX << ' '
        << picture.bounds.maxY << '\n';
    for (const PlanItem& it : picture.items) {
        out << int(it.kind) << ' ' << it.handle << ' ' << it.rgb << ' ' << it.closed << it.evenOdd << int(it.alpha)
            << ' ' << it.Radius() << ' ' << it.StartAngle() << ' ' << it.EndAngle() << ' ' << it.Height() << ' '
            << it.Rotation() << ' ' << it.WidthFactor() << ' ' << it.Pitch() << ' ' << it.FitWidth() << ' '
            << it.HAlign() << it.VAlign() << " [";
        for (const PlanPoint& p : it.points) out << ' ' << p.x << ',' << p.y;
        out << " ] rings";
        for (std::uint32_t e : it.RingEnds()) out << ' ' << e;
        out << " \"" << it.Text() << "\"\n";
    }
    for (const PlanBox& b : picture.boxes) out << b.minX << ' ' << b.minY << ' ' << b.maxX << ' ' << b.maxY << '\n';
    if (picture.bounds.empty) return out.str();
    const double w = picture.bounds.maxX - picture.bounds.minX, h = picture.bounds.maxY - picture.bounds.minY;
    for (int gx = 0; gx < grid; ++gx)
        for (int gy = 0; gy < grid; ++gy) {
            const PlanBox q{picture.bounds.minX + w * gx / grid, picture.bounds.minY + h * gy / grid,
                            picture.bounds.minX + w * (gx + 1) / grid, picture.bounds.minY + h * (gy + 1) / grid};
            out << "query";
            for (std::uint32_t k : picture.Query(q)) out << ' ' << k;
            out << '\n';
        }
    return out.str();
}

}  // namespace talvo::picture
