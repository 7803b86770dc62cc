// Solve of a 32,767-line network drawn in a drawing, once with a unique name
// per manhole and once with every name given to two manholes, so that
// Solve marks an error at both lines of every pair (16,383 pairs) in the
// drawing. Each marker finds its line's entity by handle: the ratio of the
// two runs shows whether marking grows with the drawing (goal: under 2).
// Every figure is the best of three runs.

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "cad/cad_app.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "engine/commands.h"
#include "engine/drawing_error_marks.h"
#include "engine/services.h"
#include "test_support/tree_network.h"
#include "model/connect_cad.h"
#include "model/project_data.h"

namespace {

using namespace talvo;

struct Run {
    double seconds = 1e300;
    std::size_t markers = 0;
    bool completed = false;
};

Run SolveInDrawing(const model::ProjectData& network) {
    Run best;
    for (int run = 0; run < 3; ++run) {
        cad::CadApp app;
        model::ProjectData d;
        cad::MemoryReporter reporter;
        cad::ScriptedPrompter prompter;
        cad::ScriptedEscPoll esc(0);
        cad::CadDoc* doc = model::ConnectCad(d, app, reporter, prompter);
        d = network;
        cad::Space ms = doc->ModelSpace();
        d.LineEntities.assign(static_cast<std::size_t>(d.LineCount) + 1, 0);
        for (std::int32_t i = 1; i <= d.LineCount; ++i) {
            const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
            cad::Line line = ms.AddLine({s.X1, s.Y1, s.GrUp}, {s.X2, s.Y2, s.GrDown});
            d.LineEntities[static_cast<std::size_t>(i)] = line.Handle();
        }
        engine::DrawingErrorMarks marks(*doc, d, prompter, reporter);
        engine::Services services{reporter, esc, prompter, marks};
        const auto t0 = std::chrono::steady_clock::now();
        const engine::SolveResult r = engine::Solve(d, services);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < best.seconds) {
            best.seconds = s;
            best.completed = r.completed;
            best.markers = doc->drawing().entities.size() - static_cast<std::size_t>(d.LineCount);
        }
    }
    return best;
}

}  // namespace

int main() {
    model::ProjectData unique;
    engine::testing::GenerateTreeNetwork(unique, {32767, 2024, false});
    model::ProjectData repeated = unique;
    for (std::int32_t i = 1; i <= repeated.LineCount; ++i)
        repeated.SewerLines[static_cast<std::size_t>(i)].St1 = engine::testing::Base36((i + 1) / 2, 'M');

    const Run a = SolveInDrawing(unique);
    const Run b = SolveInDrawing(repeated);
    std::printf("%d lines, unique manhole names:   solve %.3f s, %zu entities added (%s)\n", unique.LineCount,
                a.seconds, a.markers, a.completed ? "completed" : "not completed");
    std::printf("%d lines, every name given twice: solve %.3f s, %zu entities added (%s)\n", repeated.LineCount,
                b.seconds, b.markers, b.completed ? "completed" : "not completed");
    std::printf("ratio %.2f (goal: under 2)\n", b.seconds / a.seconds);
    return 0;
}
