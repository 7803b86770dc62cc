// Set Data and DS Block on designed tree networks of 4,096 and 32,767 lines:
// the time of each against a yardstick taken in the same run, one Solve of
// the same network plus the DXF save of its drawing, and the growth from
// the small network to the large one (8 would be linear growth). Every
// figure is the best of five runs, each on a freshly made drawing.
//
// usage: bench_annotation [folder for the saved drawings]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "cad/cad_app.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "engine/commands.h"
#include "engine/services.h"
#include "test_support/tree_network.h"
#include "model/connect_cad.h"
#include "model/xdata_formats.h"
#include "plan/annotation/ds_block.h"
#include "plan/annotation/set_data.h"

namespace {

using namespace talvo;
namespace fs = std::filesystem;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Best(int runs, const std::function<double()>& once) {
    double best = 1e300;
    for (int k = 0; k < runs; ++k) best = std::min(best, once());
    return best;
}

// A designed network's drawing as Get Data leaves it: the prepared drawing
// with one line per record, its handle in the records.
struct Drawing {
    cad::CadApp app;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::NeverEsc esc;
    cad::CadDoc* doc = nullptr;
    model::ProjectData data;

    explicit Drawing(const model::ProjectData& solved) : data(solved) {
        model::ProjectData scratch;
        doc = model::ConnectCad(scratch, app, reporter, prompter);
        data.BasePoint = scratch.BasePoint;
        cad::Space ms = doc->ModelSpace();
        for (std::int32_t i = 1; i <= data.LineCount; ++i) {
            const model::SewerLine& s = data.SewerLines[static_cast<std::size_t>(i)];
            cad::Line line = ms.AddLine({s.X1, s.Y1, s.GrUp}, {s.X2, s.Y2, s.GrDown});
            line.SetLayer("sewer");
            line.SetXData(model::LineXDataFromRecord(s));
            data.LineEntities[static_cast<std::size_t>(i)] = line.Handle();
        }
    }
    annotation::AnnotationContext Context() { return {app, *doc, "SEWER", reporter, prompter, esc, data}; }
};

struct Figures {
    double solve = 0, save = 0, setData = 0, dsBlock = 0;
    double Yardstick() const { return solve + save; }
};

Figures Measure(int count, const fs::path& dir) {
    model::ProjectData fresh;
    engine::testing::GenerateTreeNetwork(fresh, {count, 2024, false});
    model::ProjectData solved;
    Figures f;
    f.solve = Best(5, [&] {
        solved = fresh;
        engine::MemoryServices sv;
        const auto t0 = std::chrono::steady_clock::now();
        engine::Solve(solved, sv.services);
        return Seconds(t0);
    });
    const fs::path path = dir / ("designed-" + std::to_string(count) + ".dxf");
    f.save = Best(5, [&] {
        Drawing d(solved);
        const auto t0 = std::chrono::steady_clock::now();
        d.doc->SaveAs(path);
        return Seconds(t0);
    });
    std::size_t labels = 0;
    f.setData = Best(5, [&] {
        Drawing d(solved);
        annotation::AnnotationContext ctx = d.Context();
        const auto t0 = std::chrono::steady_clock::now();
        const auto outcome = annotation::SetData(ctx);
        const double s = Seconds(t0);
        if (outcome != annotation::CommandOutcome::Done) std::printf("Set Data did not finish: %s\n", d.reporter.log.c_str());
        labels = d.doc->ModelSpace().Count() - static_cast<std::size_t>(count);
        return s;
    });
    f.dsBlock = Best(5, [&] {
        Drawing d(solved);
        annotation::AnnotationContext ctx = d.Context();
        const auto t0 = std::chrono::steady_clock::now();
        const auto outcome = annotation::DsBlock(ctx, "256");
        const double s = Seconds(t0);
        if (outcome != annotation::CommandOutcome::Done) std::printf("DS Block did not finish: %s\n", d.reporter.log.c_str());
        return s;
    });
    std::printf("%6d lines  solve %.3f s + save %.3f s = yardstick %.3f s\n", count, f.solve, f.save, f.Yardstick());
    std::printf("              Set Data %.3f s (%zu entities drawn)  = %.2f x yardstick (goal: under 1)\n", f.setData,
                labels, f.setData / f.Yardstick());
    std::printf("              DS Block %.3f s                        = %.2f x yardstick (goal: under 1)\n", f.dsBlock,
                f.dsBlock / f.Yardstick());
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "talvo-annotation-bench";
    fs::create_directories(dir);
    const Figures small = Measure(4096, dir);
    const Figures large = Measure(32767, dir);
    std::printf("growth 4,096 -> 32,767 lines (linear: 8; goal: under 10): Set Data %.2f, DS Block %.2f, yardstick %.2f\n",
                large.setData / small.setData, large.dsBlock / small.dsBlock, large.Yardstick() / small.Yardstick());
    return 0;
}
