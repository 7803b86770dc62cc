#pragma once
// What the plan window draws of a drawing: the model-space entities it shows
// (lines, polylines, circles, arcs, texts, block references with their
// attributes), flattened into world-coordinate items with a screen colour.
// Kept free of Qt so that it is checked without a display.

#include <cstdint>
#include <string>
#include <vector>

#include "cad/dxf/drawing.h"

namespace talvo::app {

struct PlanPoint {
    double x = 0, y = 0;
};

struct PlanItem {
    enum class Kind { Polyline, Circle, Arc, Text };
    Kind kind = Kind::Polyline;
    std::vector<PlanPoint> points;   // polyline vertices; centre or text point first
    bool closed = false;
    double radius = 0;
    double startAngle = 0, endAngle = 0;   // degrees, counter-clockwise
    double height = 0, rotation = 0;       // text height and angle (degrees)
    int hAlign = 0;                        // 0 left, 1 centre, 2 right
    int vAlign = 0;                        // 0 baseline, 1 bottom, 2 middle, 3 top
    std::string text;
    std::uint32_t rgb = 0xFFFFFF;          // 0xRRGGBB
    std::uint64_t handle = 0;              // the model-space entity it belongs to
};

struct PlanBounds {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool empty = true;
    void Add(double x, double y);
};

struct PlanPicture {
    std::vector<PlanItem> items;
    PlanBounds bounds;
};

// Items of every visible model-space entity, in drawing order. Entities on
// layers that are off or frozen are left out; block references are expanded
// to a bounded depth so that a block that contains itself cannot loop.
PlanPicture BuildPlanPicture(const cad::Drawing& drawing);

// Paper space as the plan window shows it while the drawing's active space
// is paper space: its entities, each viewport's outline and, inside a
// viewport that is on, the model-space items it shows (scaled, turned by
// its twist, cut at its edges).
PlanPicture BuildPaperPicture(const cad::Drawing& drawing);
// The paper-space entities alone (no viewports).
PlanPicture BuildPaperSpaceItems(const cad::Drawing& drawing);

// Distance from a point to an item's outline (texts: to their insertion point).
double DistanceToItem(const PlanItem& item, double x, double y);

}  // namespace talvo::app
