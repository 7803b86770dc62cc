#pragma once
// The view of a document's plan window: the window of model space it shows.
// Only the zoom calls change it and only the plan window reads it.

#include "cad/cad_types.h"

namespace talvo::cad {

struct View {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool valid = false;       // false until a zoom set it
    unsigned long generation = 0;   // counts changes, for the plan window

    double Width() const { return maxX - minX; }
    double Height() const { return maxY - minY; }
    Point3 Center() const { return {(minX + maxX) / 2, (minY + maxY) / 2, 0}; }
};

// How ZoomScaled reads its factor.
enum class ZoomScaleType { Absolute = 0, RelativeToView = 1, RelativeToPaper = 2 };

}  // namespace talvo::cad
