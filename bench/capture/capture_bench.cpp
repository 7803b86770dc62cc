// Edit and Match on generated networks of 4,096 and 32,767 raw lines: prints
// the time of each command at both sizes and how much it grows. With eight
// times the lines, linear growth gives a ratio of 8; the goal is below 12.
//
// The network is a comb: a trunk along the X axis draining to an outlet at
// the origin, and a branch up from every trunk manhole. Every seventh line
// is drawn against the flow, so that Edit has lines to turn.

#include <chrono>
#include <cstdio>
#include <vector>

#include "cad/cad_app.h"
#include "cad/entities/block_reference.h"
#include "cad/procedures/standard_blocks.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "capture/check_network.h"
#include "capture/match_network.h"

namespace {

using namespace talvo;

constexpr double kSpacing = 20;

void DrawComb(cad::CadDoc& doc, int lines) {
    doc.Layers().Add("SEWER");
    doc.Layers().Add("ERROR");
    cad::DefineStandardBlocks(doc);
    cad::Space space = doc.ModelSpace();
    int columns = 1;
    while (columns * columns * 2 < lines) ++columns;
    int drawn = 0;
    auto add = [&](cad::Point3 up, cad::Point3 down) {
        cad::Line l = (drawn % 7 == 3) ? space.AddLine(down, up) : space.AddLine(up, down);
        l.SetLayer("SEWER");
        ++drawn;
    };
    for (int i = 1; i <= columns && drawn < lines; ++i)
        add({kSpacing * i, 0, 10.0 + 0.01 * i}, {kSpacing * (i - 1), 0, 10.0 + 0.01 * (i - 1)});
    for (int j = 0; drawn < lines; ++j)
        for (int i = 1; i <= columns && drawn < lines; ++i)
            add({kSpacing * i, kSpacing * (j + 1), 0}, {kSpacing * i, kSpacing * j, 0});
    space.InsertBlock({0, 0, 0}, "Endblock", 1, 1, 1, 0);
}

struct Timing {
    double edit = 0, match = 0, editAgain = 0;
};

std::size_t Markers(cad::CadDoc& doc) {
    std::size_t k = 0;
    for (const cad::Entity& e : doc.ModelSpace().Entities()) k += e.Layer() == "ERROR";
    return k;
}

Timing Run(int lines) {
    cad::CadApp app;
    cad::CadDoc& doc = app.NewDocument();
    DrawComb(doc, lines);
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::NeverEsc esc;
    model::ProjectData data;
    capture::CaptureContext ctx{app, doc, "SEWER", reporter, prompter, esc, data};
    using Clock = std::chrono::steady_clock;
    Timing t;
    auto t0 = Clock::now();
    const auto edit = capture::CheckNetwork(ctx);
    auto t1 = Clock::now();
    const auto match = capture::MatchNetwork(ctx);
    auto t2 = Clock::now();
    // A second Edit finds the lines on the sewer layer and runs the
    // crossing and duplicate checks over every one of them.
    const auto again = capture::CheckNetwork(ctx);
    auto t3 = Clock::now();
    if (edit != capture::CommandOutcome::Done || match != capture::CommandOutcome::Done ||
        again != capture::CommandOutcome::Done)
        std::printf("warning: %d lines: a command did not complete\n", lines);
    const std::size_t markers = Markers(doc);
    t.edit = std::chrono::duration<double, std::milli>(t1 - t0).count();
    t.match = std::chrono::duration<double, std::milli>(t2 - t1).count();
    t.editAgain = std::chrono::duration<double, std::milli>(t3 - t2).count();
    std::printf("%6d lines   Edit %8.1f ms   Match %7.1f ms   Edit again %8.1f ms   error markers %zu\n", lines,
                t.edit, t.match, t.editAgain, markers);
    return t;
}

}  // namespace

int main() {
    const Timing small = Run(4096);
    const Timing large = Run(32767);
    std::printf("ratio 32767/4096   Edit %.2f   Match %.2f   Edit again %.2f   (linear 8, goal below 12)\n",
                large.edit / small.edit, large.match / small.match, large.editAgain / small.editAgain);
    return 0;
}
