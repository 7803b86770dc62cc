/*
 * Draws what the generated towns share over a lattice of manhole positions: catchment outlines
 * with data blocks, boundary lines, density texts and packages. PrepareTownDrawing comes first,
 * since it adds the layers and defines the blocks that the other functions name. Split cuts the
 * lattice into cells given as indices, and Beyond turns those indices into coordinates, which are
 * then shifted so that the edges run beside the manholes.
 */
#include "bench/road/town_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "attributes/catchment_blocks.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/lwpolyline.h"
#include "cad/procedures/standard_blocks.h"

namespace talvo::bench {
namespace {

constexpr double kBoundaryShift = -10;

// Both values stay text because they go as they stand into the block attributes and the "Density"
// texts.
struct Zone {
    const char* c;
    const char* density;
};
// Ordered from west to east and indexed by zoneOf, which yields 0 to 2; the text loop in
// DrawCatchments counts on three entries as well.
constexpr Zone kZones[] = {{"0.45", "120"}, {"0.60", "180"}, {"0.40", "90"}};

// Lattice position `k` of `at`; one past the end lies a last step farther,
// where the last cell's edge runs.
double Beyond(const std::vector<double>& at, int k) {
    // With positions 1000, 1040 and 1080, k = 3 gives 1120. Reaching past the end takes at least
    // two positions, as the last step is measured between them.
    const std::size_t n = at.size();
    return static_cast<std::size_t>(k) < n ? at[k] : at[n - 1] + (at[n - 1] - at[n - 2]);
}

}  // namespace

void PrepareTownDrawing(cad::CadDoc& doc) {
    for (const char* layer :
         {"SEWER", "ELEVATION", "MH-TEXT", "Area-pline", "AREA-DATA", "area", "AREA-DENSITY", "Density", "Package"})
        doc.Layers().Add(layer);
    cad::DefineStandardBlocks(doc);
    attributes::DefineAreaBlock(doc);
}

std::string Fixed(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Returns one entry more than there are parts, starting at 0 and ending at `count`, which must be
// at least 1. Clamping `parts` to `count` keeps each part at least one step wide.
std::vector<int> Split(int count, int parts) {
    parts = std::clamp(parts, 1, count);
    std::vector<int> at;
    // Rounding down spreads the remainder: Split(10, 4) gives 0, 2, 5, 7, 10. The product is taken
    // in long long so that it can't overflow an int.
    for (int k = 0; k <= parts; ++k) at.push_back(static_cast<int>(static_cast<long long>(count) * k / parts));
    return at;
}

void ClosedOutline(cad::Space& space, double x0, double y0, double x1, double y1, const char* layer) {
    // Corners go round the rectangle as flat x, y pairs; the closed flag supplies the fourth side.
    const double xy[] = {x0, y0, x1, y0, x1, y1, x0, y1};
    cad::LWPolyline p = space.AddLightWeightPolyline(xy);
    p.SetClosed(true);
    p.SetLayer(layer);
}

void Text(cad::Space& space, const std::string& text, double x, double y, double height, const char* layer) {
    cad::Text t = space.AddText(text, {x, y, 0}, height);
    t.SetLayer(layer);
}

void DrawCatchments(cad::Space& space, const Lattice& at, const std::vector<int>& cx, const std::vector<int>& cy,
                    const std::function<bool(int k, int l)>& drawn, double pavedShare, TownCounts& counts) {
    auto boundaryX = [&](int i) { return Beyond(at.x, i) + kBoundaryShift; };
    auto boundaryY = [&](int j) { return Beyond(at.y, j) + kBoundaryShift; };
    const int bx = static_cast<int>(cx.size()) - 1, by = static_cast<int>(cy.size()) - 1;
    // Integer thirds of the cell columns: with bx = 7, columns 0 to 2 fall in zone 0, 3 and 4 in
    // zone 1, 5 and 6 in zone 2.
    auto zoneOf = [&](int k) { return std::min(2, 3 * k / bx); };
    // Numbers the drawn cells row by row from the south. Skipped cells use up no number, and it is
    // unrelated to the index from zoneOf.
    int zone = 0;
    for (int l = 0; l < by; ++l)
        for (int k = 0; k < bx; ++k) {
            if (!drawn(k, l)) continue;
            const double x0 = boundaryX(cx[k]), y0 = boundaryY(cy[l]), x1 = boundaryX(cx[k + 1]),
                         y1 = boundaryY(cy[l + 1]);
            ClosedOutline(space, x0, y0, x1, y1, "Area-pline");
            ++counts.outlines;
            const Zone& z = kZones[zoneOf(k)];
            // The paved share drains to the sewers (Area1); everyone
            // living in the catchment does (Area2).
            const std::string area = std::to_string(std::lround((x1 - x0) * (y1 - y0)));
            // A cell of 160 by 80 has area 12800; its paved value is 512 at a share of 1 and 128
            // at 0.25.
            const std::string paved = std::to_string(std::lround((x1 - x0) * (y1 - y0) * pavedShare / 25));
            cad::BlockReference b =
                space.InsertBlock({at.x[cx[k]] + 20, at.y[cy[l]] + 20, 0}, attributes::kAreaBlock, 1, 1, 1, 0);
            b.SetLayer("AREA-DATA");
            ++zone;
            // The first pair spells out its type so that the braced entries after it can take the
            // same one.
            for (const auto& [tag, value] : {std::pair<const char*, std::string>{"Zone", std::to_string(zone)},
                                             {"Area1", paved},
                                             {"Area2", area},
                                             {"cval1S", z.c},
                                             {"Den2S", z.density}})
                attributes::SetAttribute(b, tag, value);
        }
    // The same cells as boundary lines: a line between two zones, or on the
    // town's edge, bounds both kinds of region.
    auto edgeLayer = [&](int left, int right) {
        if (left < 0 || right >= bx) return "AREA-DENSITY";
        return zoneOf(left) == zoneOf(right) ? "area" : "AREA-DENSITY";
    };
    // Walks boundaries rather than cells, so an edge shared by two cells is drawn once. `drawn` is
    // not asked here.
    for (int k = 0; k <= bx; ++k)
        for (int l = 0; l < by; ++l) {
            cad::Line e =
                space.AddLine({boundaryX(cx[k]), boundaryY(cy[l]), 0}, {boundaryX(cx[k]), boundaryY(cy[l + 1]), 0});
            e.SetLayer(edgeLayer(k - 1, k));
        }
    for (int l = 0; l <= by; ++l)
        for (int k = 0; k < bx; ++k) {
            cad::Line e =
                space.AddLine({boundaryX(cx[k]), boundaryY(cy[l]), 0}, {boundaryX(cx[k + 1]), boundaryY(cy[l]), 0});
            // Zones change only from west to east, so an inner horizontal edge has the same zone
            // on both sides.
            e.SetLayer(l == 0 || l == by ? "AREA-DENSITY" : "area");
        }
    for (int z = 0; z < 3; ++z) {
        // Picks a column near the middle of each third: with bx = 7 these are 1, 3 and 5, which
        // zoneOf puts in zones 0, 1 and 2.
        const int k = std::min(bx - 1, (2 * z + 1) * bx / 6);
        const double x = at.x[cx[k]] + 4, y = at.y[cy[0]] + 6;
        Text(space, std::string("C= ") + kZones[z].c, x, y, 2, "Density");
        Text(space, std::string("D2= ") + kZones[z].density, x, y - 4, 2, "Density");
    }
}

// Needs at least two columns and two rows, or Split returns fewer than the three boundaries read
// below.
void DrawPackages(cad::Space& space, const Lattice& at, double textEast, double textNorth) {
    const int columns = static_cast<int>(at.x.size()), rows = static_cast<int>(at.y.size());
    const std::vector<int> px = Split(columns, 2), py = Split(rows, 2);
    int package = 0;
    for (int l = 0; l < 2; ++l)
        for (int k = 0; k < 2; ++k) {
            // The further 3 keeps package edges off the catchment boundaries, 987 against 990 for
            // a first column at 1000. All sides shift alike, so neighbouring packages still meet.
            ClosedOutline(space, Beyond(at.x, px[k]) + kBoundaryShift - 3, Beyond(at.y, py[l]) + kBoundaryShift - 3,
                          Beyond(at.x, px[k + 1]) + kBoundaryShift - 3, Beyond(at.y, py[l + 1]) + kBoundaryShift - 3,
                          "Package");
            // Numbers run P1 south-west, P2 south-east, P3 north-west, P4 north-east.
            Text(space, "Pack=P" + std::to_string(++package), at.x[px[k]] + textEast, at.y[py[l]] + textNorth, 2,
                 "Package");
        }
}

}  // namespace talvo::bench
