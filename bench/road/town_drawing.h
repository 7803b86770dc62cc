#pragma once
// What the generated towns draw alike: the layers and blocks an engineer's
// drawing holds, texts and outlines, and the catchments, boundary lines and
// packages laid over a rectangular lattice of manhole positions.

#include <functional>
#include <string>
#include <vector>

#include "cad/cad_doc.h"

namespace talvo::bench {

struct TownCounts {
    int lines = 0, spotHeights = 0, manholeTexts = 0, outlines = 0;
};

// Manhole positions: column i at x[i], row j at y[j], both ascending.
struct Lattice {
    std::vector<double> x, y;
};

// The town's layers and the blocks its drawing inserts.
void PrepareTownDrawing(cad::CadDoc& doc);

std::string Fixed(double v, int decimals);
// `parts` boundaries over `count` grid steps, as even as whole steps allow.
std::vector<int> Split(int count, int parts);
void ClosedOutline(cad::Space& space, double x0, double y0, double x1, double y1, const char* layer);
void Text(cad::Space& space, const std::string& text, double x, double y, double height, const char* layer);

// Catchment cells between lattice columns `cx` and rows `cy`: an outline
// with its data block for each cell `drawn` keeps, and every cell's edges as
// boundary lines with density texts, zoned in thirds from west to east.
// Boundaries run 10 m before a lattice column or row, so that none passes
// through the midpoint of a line between lattice neighbours. A cell's
// paved area is `pavedShare` times a 25th of its outline's.
void DrawCatchments(cad::Space& space, const Lattice& at, const std::vector<int>& cx, const std::vector<int>& cy,
                    const std::function<bool(int k, int l)>& drawn, double pavedShare, TownCounts& counts);

// Four packages, the town's quarters, each named by a text `textEast` and
// `textNorth` from its south-west lattice corner.
void DrawPackages(cad::Space& space, const Lattice& at, double textEast, double textNorth);

}  // namespace talvo::bench
