#include "bench/road/town.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "attributes/catchment_blocks.h"
#include "bench/road/town_drawing.h"
#include "cad/cad_app.h"
#include "cad/entities/block_reference.h"
#include "cad/procedures/standard_blocks.h"

namespace talvo::bench {
namespace {

constexpr double kOrigin = 1000;
constexpr double kStep = 40;
constexpr int kBand = 16;

double Ground(double x, double y) {
    return 100 + 0.006 * (x - kOrigin) + 0.008 * (y - kOrigin) + 0.3 * std::sin(x / 97) * std::cos(y / 131);
}

double Coord(int index) { return kOrigin + kStep * index; }

}  // namespace

TownCounts WriteStreetGridTown(const std::filesystem::path& path, int lines) {
    cad::CadApp app;
    cad::CadDoc& doc = app.NewDocument();
    PrepareTownDrawing(doc);
    cad::Space space = doc.ModelSpace();
    TownCounts counts;

    // Twice as many columns as rows; the last row may be short. The rows
    // drain in bands of kBand, each to an outlet of its own at its foot.
    int rows = 1;
    while (2 * rows * rows < lines + 1) ++rows;
    const int outlets = (rows + kBand - 1) / kBand;
    const int nodes = lines + outlets;
    const int columns = (nodes + rows - 1) / rows;
    auto exists = [&](int i, int j) { return j * columns + i < nodes; };

    int drawn = 0;
    auto sewer = [&](int i0, int j0, int i1, int j1) {
        const cad::Point3 up{Coord(i0), Coord(j0), 0}, down{Coord(i1), Coord(j1), 0};
        // Every seventh line is drawn against the flow, for Edit to turn.
        cad::Line l = (drawn % 7 == 3) ? space.AddLine(down, up) : space.AddLine(up, down);
        l.SetLayer("SEWER");
        ++drawn;
        Text(space, "M" + std::to_string(j0) + "-" + std::to_string(i0), Coord(i0), Coord(j0), 1.5, "MH-TEXT");
        ++counts.manholeTexts;
    };
    for (int j = 0; j < rows; ++j) {
        for (int i = 1; i < columns && exists(i, j); ++i) sewer(i, j, i - 1, j);
        if (j % kBand != 0) sewer(0, j, 0, j - 1);
    }
    counts.lines = drawn;
    for (int k = 0; k < outlets; ++k) {
        cad::BlockReference outlet = space.InsertBlock({Coord(0), Coord(k * kBand), 0}, cad::kOutletBlock, 1, 1, 1, 0);
        outlet.SetLayer("SEWER");
        attributes::SetAttribute(outlet, "Mh Name", std::to_string(10000 * (k + 1)));
    }

    // Two spot heights within the search radius of each manhole, in
    // opposite quadrants, each farther than the radius from every other one.
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns && exists(i, j); ++i)
            for (const double side : {1.0, -1.0}) {
                const double x = Coord(i) + side * 12, y = Coord(j) + side * 14;
                Text(space, Fixed(Ground(x, y), 2), x, y, 1.2, "ELEVATION");
                ++counts.spotHeights;
            }

    // Catchments: blocks of about 3.6 by 2.5 manholes, zoned in thirds
    // from west to east.
    Lattice at;
    for (int i = 0; i < columns; ++i) at.x.push_back(Coord(i));
    for (int j = 0; j < rows; ++j) at.y.push_back(Coord(j));
    const std::vector<int> cx = Split(columns, static_cast<int>(std::lround(columns * 72.0 / 256)));
    const std::vector<int> cy = Split(rows, static_cast<int>(std::lround(rows * 51.0 / 128)));
    DrawCatchments(
        space, at, cx, cy, [&](int k, int l) { return exists(cx[k], cy[l]); }, 1, counts);
    DrawPackages(space, at, 24, 30);

    doc.SaveAs(path);
    return counts;
}

}  // namespace talvo::bench
