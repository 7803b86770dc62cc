// Selection on a large plan: 300,000 LINEs on a grid of streets plus texts.
// Prints the time of the index build and of window, crossing, fence and
// filtered select-all selections.

#include <chrono>
#include <cstdio>
#include <random>

#include "cad/cad.h"

using namespace talvo::cad;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 300000;
    CadDoc doc(MakeNewDrawing(DxfVersion::R2013), {}, "bench.dxf");
    doc.Layers().Add("sewer");
    doc.Layers().Add("GELV");
    // The fixed seed repeats the same random sequence on each run, so figures from two runs
    // concern the same plan.
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(0, 20000), d(-30, 30);
    auto t0 = Clock::now();
    Space ms = doc.ModelSpace();
    for (int i = 0; i < count; ++i) {
        const double x = u(rng), y = u(rng);
        Line l = ms.AddLine({x, y, 0}, {x + d(rng), y + d(rng), 0});
        // Odd lines go to "sewer" and every tenth line gets a text at its start, so the default
        // count gives 330,000 entities.
        if (i % 2) l.SetLayer("sewer");
        if (i % 10 == 0) ms.AddText("101.25", {x, y, 0}, 1).SetLayer("GELV");
    }
    auto t1 = Clock::now();
    std::printf("entities: %zu, added in %.1f ms\n", ms.Count(), Ms(t0, t1));

    // Shared by all runs, so that each selection set gets a name not used before.
    int sets = 0;
    // Times `repeat` rounds of adding a set, selecting, counting and deleting, so the figure
    // includes the upkeep of the set. `select` receives the round number to move its window; the
    // average found is rounded down.
    auto run = [&](const char* what, int repeat, auto select) {
        std::size_t found = 0;
        auto a = Clock::now();
        for (int k = 0; k < repeat; ++k) {
            SelectionSet s = doc.SelectionSets().Add("bench" + std::to_string(sets++));
            select(s, k);
            found += s.Count();
            s.Delete();
        }
        auto b = Clock::now();
        std::printf("%-40s %8.3f ms per selection, %zu found on average\n", what, Ms(a, b) / repeat,
                    found / std::size_t(repeat));
    };
    // Stays ahead of the other selections, so that the cost of building the index falls into this
    // figure and not into theirs.
    run("first crossing window (builds the index)", 1, [&](SelectionSet& s, int) {
        s.Select(SelectMode::Crossing, {1000, 1000, 0}, {1200, 1100, 0});
    });
    run("crossing window 200 x 100", 200, [&](SelectionSet& s, int k) {
        // Windows step along the diagonal, from 0 to 19900, so the rounds meet different parts of
        // the plan.
        const double x = 100.0 * k;
        s.Select(SelectMode::Crossing, {x, x, 0}, {x + 200, x + 100, 0}, {{0, "LINE"}, {8, "sewer"}});
    });
    run("crossing window shrunk to a point", 1000, [&](SelectionSet& s, int k) {
        const double x = 19.0 * k;
        s.Select(SelectMode::Crossing, {x, x, 0}, {x, x, 0});
    });
    run("window 2000 x 2000", 50, [&](SelectionSet& s, int k) {
        const double x = 300.0 * k;
        s.Select(SelectMode::Window, {x, x, 0}, {x + 2000, x + 2000, 0});
    });
    run("fence of 3 legs, 1500 units", 200, [&](SelectionSet& s, int k) {
        // Three legs of 500 each, in a stair: east, north, east.
        const double x = 90.0 * k;
        s.SelectByPolygon(SelectMode::Fence, {{x, x, 0}, {x + 500, x, 0}, {x + 500, x + 500, 0}, {x + 1000, x + 500, 0}},
                          {{0, "LINE"}});
    });
    run("window polygon, 6 corners", 50, [&](SelectionSet& s, int k) {
        const double x = 300.0 * k;
        // The last corner lies inside the line between its neighbours, which makes the polygon
        // concave.
        s.SelectByPolygon(SelectMode::WindowPolygon,
                          {{x, x, 0}, {x + 800, x, 0}, {x + 1000, x + 400, 0}, {x + 800, x + 800, 0}, {x, x + 800, 0},
                           {x + 300, x + 400, 0}},
                          {{0, "TEXT"}});
    });
    run("select all LINE on sewer", 5, [&](SelectionSet& s, int) {
        // The layer was added as "sewer", so this run finds lines only if the filter ignores case.
        s.Select(SelectMode::All, {{0, "LINE"}, {8, "SEWER"}});
    });
    // Editing one line and selecting again: the index follows the edit.
    auto a = Clock::now();
    // The stride of 97 spreads the edits over the drawing; the last index is 96,903, within the
    // default 330,000 entities.
    for (int k = 0; k < 1000; ++k) {
        Entity e = ms.Item(std::size_t(k) * 97);
        // Texts sit among the lines in model space, and only a LINE has a start point to move.
        if (e.Type() != "LINE") continue;
        Line l(e);
        Point3 p = l.StartPoint();
        // Writing z as 0 loses nothing, since the lines were drawn at that height.
        l.SetStartPoint({p.x + 1, p.y, 0});
    }
    auto b = Clock::now();
    std::printf("%-40s %8.3f ms per edit\n", "line end moved (index updated)", Ms(a, b) / 1000);
    return 0;
}
