#include "bench/road/town.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "attributes/catchment_blocks.h"
#include "cad/cad_app.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/lwpolyline.h"
#include "cad/procedures/standard_blocks.h"

namespace talvo::bench {
namespace {

constexpr double kOrigin = 1000;
constexpr double kStep = 40;
constexpr int kBand = 16;
// Outline and package boundaries run 10 m before a manhole column or row,
// so that no boundary passes through a line's midpoint.
constexpr double kBoundaryShift = -10;

struct Zone {
    const char* c;
    const char* density;
};
constexpr Zone kZones[] = {{"0.45", "120"}, {"0.60", "180"}, {"0.40", "90"}};

double Ground(double x, double y) {
    return 100 + 0.006 * (x - kOrigin) + 0.008 * (y - kOrigin) + 0.3 * std::sin(x / 97) * std::cos(y / 131);
}

std::string Fixed(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// `parts` boundaries over `count` grid steps, as even as whole steps allow.
std::vector<int> Split(int count, int parts) {
    parts = std::clamp(parts, 1, count);
    std::vector<int> at;
    for (int k = 0; k <= parts; ++k) at.push_back(static_cast<int>(static_cast<long long>(count) * k / parts));
    return at;
}

double Coord(int index) { return kOrigin + kStep * index; }
double Boundary(int index) { return Coord(index) + kBoundaryShift; }

void ClosedOutline(cad::Space& space, double x0, double y0, double x1, double y1, const char* layer) {
    const double xy[] = {x0, y0, x1, y0, x1, y1, x0, y1};
    cad::LWPolyline p = space.AddLightWeightPolyline(xy);
    p.SetClosed(true);
    p.SetLayer(layer);
}

void Text(cad::Space& space, const std::string& text, double x, double y, double height, const char* layer) {
    cad::Text t = space.AddText(text, {x, y, 0}, height);
    t.SetLayer(layer);
}

}  // namespace

TownCounts WriteStreetGridTown(const std::filesystem::path& path, int lines) {
    cad::CadApp app;
    cad::CadDoc& doc = app.NewDocument();
    for (const char* layer : {"SEWER", "ELEVATION", "MH-TEXT", "Area-pline", "AREA-DATA", "area", "AREA-DENSITY",
                              "Density", "Package"})
        doc.Layers().Add(layer);
    cad::DefineStandardBlocks(doc);
    attributes::DefineAreaBlock(doc);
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
    const std::vector<int> cx = Split(columns, static_cast<int>(std::lround(columns * 72.0 / 256)));
    const std::vector<int> cy = Split(rows, static_cast<int>(std::lround(rows * 51.0 / 128)));
    const int bx = static_cast<int>(cx.size()) - 1, by = static_cast<int>(cy.size()) - 1;
    auto zoneOf = [&](int k) { return std::min(2, 3 * k / bx); };
    int zone = 0;
    for (int l = 0; l < by; ++l)
        for (int k = 0; k < bx; ++k) {
            if (!exists(cx[k], cy[l])) continue;
            const double x0 = Boundary(cx[k]), y0 = Boundary(cy[l]), x1 = Boundary(cx[k + 1]), y1 = Boundary(cy[l + 1]);
            ClosedOutline(space, x0, y0, x1, y1, "Area-pline");
            ++counts.outlines;
            const Zone& z = kZones[zoneOf(k)];
            // The paved share drains to the sewers (Area1); everyone
            // living in the catchment does (Area2).
            const std::string area = std::to_string(std::lround((x1 - x0) * (y1 - y0)));
            const std::string paved = std::to_string(std::lround((x1 - x0) * (y1 - y0) / 25));
            cad::BlockReference b =
                space.InsertBlock({Coord(cx[k]) + 20, Coord(cy[l]) + 20, 0}, attributes::kAreaBlock, 1, 1, 1, 0);
            b.SetLayer("AREA-DATA");
            ++zone;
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
    for (int k = 0; k <= bx; ++k)
        for (int l = 0; l < by; ++l) {
            cad::Line e = space.AddLine({Boundary(cx[k]), Boundary(cy[l]), 0}, {Boundary(cx[k]), Boundary(cy[l + 1]), 0});
            e.SetLayer(edgeLayer(k - 1, k));
        }
    for (int l = 0; l <= by; ++l)
        for (int k = 0; k < bx; ++k) {
            cad::Line e = space.AddLine({Boundary(cx[k]), Boundary(cy[l]), 0}, {Boundary(cx[k + 1]), Boundary(cy[l]), 0});
            e.SetLayer(l == 0 || l == by ? "AREA-DENSITY" : "area");
        }
    for (int z = 0; z < 3; ++z) {
        const int k = std::min(bx - 1, (2 * z + 1) * bx / 6);
        const double x = Coord(cx[k]) + 4, y = Coord(cy[0]) + 6;
        Text(space, std::string("C= ") + kZones[z].c, x, y, 2, "Density");
        Text(space, std::string("D2= ") + kZones[z].density, x, y - 4, 2, "Density");
    }

    // Four packages, the town's quarters.
    const std::vector<int> px = Split(columns, 2), py = Split(rows, 2);
    int package = 0;
    for (int l = 0; l < 2; ++l)
        for (int k = 0; k < 2; ++k) {
            ClosedOutline(space, Boundary(px[k]) - 3, Boundary(py[l]) - 3, Boundary(px[k + 1]) - 3,
                          Boundary(py[l + 1]) - 3, "Package");
            Text(space, "Pack=P" + std::to_string(++package), Coord(px[k]) + 24, Coord(py[l]) + 30, 2, "Package");
        }

    doc.SaveAs(path);
    return counts;
}

}  // namespace talvo::bench
