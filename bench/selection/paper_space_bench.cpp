// What a model-space query costs once paper space holds a million entities
// (profile sheets drawn into the drawing), and what a crossing window
// repeated between small additions costs, as Get Mh does. Prints one line
// per figure: "<what> <milliseconds> <found>", then peak memory.
//
//   paper_space_bench [model lines] [paper entities] [windows]

#include <sys/resource.h>

#include <time.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cad/cad.h"

using namespace talvo::cad;
namespace {

struct Clock {
    using time_point = double;
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
};

double Ms(double a, double b) { return b - a; }

long PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

std::size_t Crossing(CadDoc& doc, const Point3& a, const Point3& b, const SelectionFilter& filter) {
    SelectionSet s = doc.SelectionSets().Add("bench");
    s.Select(SelectMode::Crossing, a, b, filter);
    const std::size_t n = s.Count();
    s.Delete();
    return n;
}

std::size_t All(CadDoc& doc, const SelectionFilter& filter) {
    SelectionSet s = doc.SelectionSets().Add("bench");
    s.Select(SelectMode::All, filter);
    const std::size_t n = s.Count();
    s.Delete();
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 32767;
    const int paper = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int windows = argc > 3 ? std::atoi(argv[3]) : 20000;
    CadDoc doc(MakeNewDrawing(DxfVersion::R2013), {}, "bench.dxf");
    doc.Layers().Add("SEWER");
    doc.Layers().Add("MH-TEXT");
    doc.Layers().Add("SHEET");
    // A street grid of 181 x 181 manholes: lines along the streets, a
    // manhole name beside each start.
    const int side = 181;
    {
        EntityBatch batch(doc.ModelSpace());
        const std::string_view sewer = batch.Layer("SEWER"), text = batch.Layer("MH-TEXT");
        EntityBatch::TextLook look;
        look.height = 1.5;
        look.layer = text;
        for (int i = 0; i < lines; ++i) {
            const double x = (i % side) * 40.0, y = (i / side) * 40.0;
            const bool across = (i / (side * side)) % 2 == 0;
            batch.AddLine({x, y, 0}, {across ? x + 40 : x, across ? y : y + 40, 0}, sewer, 256);
            batch.AddText("MH" + std::to_string(i), {x + 0.2, y + 0.2, 0}, look);
        }
    }
    auto report = [](const char* what, double ms, std::size_t found) {
        std::printf("%-44s %10.3f ms %9zu found\n", what, ms, found);
    };
    auto t0 = Clock::now();
    std::size_t n = Crossing(doc, {1000, 1000, 0}, {1100, 1100, 0}, {});
    auto t1 = Clock::now();
    report("first model crossing (builds the index)", Ms(t0, t1), n);

    // Sheets drawn into paper space, far from nothing in plan: their frames
    // lie over the model's ground as a profile drawing's do.
    t0 = Clock::now();
    {
        EntityBatch batch(doc.PaperSpace());
        const std::string_view sheet = batch.Layer("SHEET");
        EntityBatch::TextLook look;
        look.height = 2.5;
        look.layer = sheet;
        for (int i = 0; i < paper; ++i) {
            const double x = (i % 2000) * 4.0, y = (i / 2000) * 15.0;
            if (i % 4 == 3)
                batch.AddText("101.25", {x, y, 0}, look);
            else
                batch.AddLine({x, y, 0}, {x + 3.5, y + (i % 4) * 2.0, 0}, sheet, 256);
        }
    }
    t1 = Clock::now();
    std::printf("%-44s %10.3f ms (%zu entities)\n", "paper space filled", Ms(t0, t1), doc.drawing().entities.size());

    t0 = Clock::now();
    n = Crossing(doc, {2000, 2000, 0}, {2100, 2100, 0}, {});
    t1 = Clock::now();
    report("model crossing after the paper space", Ms(t0, t1), n);

    // Get Mh: a small window at each line's start, a marker line added now and then.
    t0 = Clock::now();
    std::size_t found = 0;
    for (int k = 0; k < windows; ++k) {
        const double x = (k % side) * 40.0, y = ((k / side) % side) * 40.0;
        found += Crossing(doc, {x - 1, y - 1, 0}, {x + 1, y + 1, 0}, {{0, "TEXT"}, {8, "MH-TEXT"}});
        if (k % 50 == 0) doc.ModelSpace().AddLine({x, y, 0}, {x + 5, y + 5, 0});
    }
    t1 = Clock::now();
    report("crossing window, each (repeated)", Ms(t0, t1) / windows, found / std::size_t(windows));

    t0 = Clock::now();
    found = 0;
    for (int k = 0; k < 5; ++k) found += All(doc, {{0, "LINE"}, {8, "SEWER"}});
    t1 = Clock::now();
    report("select all LINE on SEWER, each", Ms(t0, t1) / 5, found / 5);

    t0 = Clock::now();
    found = 0;
    for (int k = 0; k < 5; ++k) found += All(doc, {{8, "MH-TEXT"}});
    t1 = Clock::now();
    report("select all on MH-TEXT, each", Ms(t0, t1) / 5, found / 5);

    t0 = Clock::now();
    n = Crossing(doc, {100, 100, 0}, {300, 300, 0}, {{67, "1"}});
    t1 = Clock::now();
    report("paper crossing (first)", Ms(t0, t1), n);
    std::printf("%-44s %10ld MB\n", "peak memory", PeakRssMb());
    return 0;
}
