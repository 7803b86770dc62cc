// Elv-set on a large drawing against the same on a drawing a tenth its size:
// 32,767 network lines and 1,000,000 spot heights, then 3,277 and 100,000,
// both at the same density of spot heights. Prints both times and their
// ratio; growth no worse than n log n keeps the ratio near 12.
//
//   elevations_bench [scale]   (scale 1 = full size; 0.1 for a quick look)

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "attributes/ground_levels.h"
#include "cad/cad_app.h"
#include "cad/entities/line.h"
#include "cad/entities/text.h"
#include "cad/procedures/standard_blocks.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "common/format.h"
#include "model/project_data.h"

namespace {

using namespace talvo;

struct Result {
    double seconds = 0;
    long found = 0, missing = 0;
};

// Spot heights on a jittered 5 m grid of gentle ground, lines of about 30 m
// scattered over the same square.
Result RunOnce(long lines, long spots, unsigned seed) {
    cad::CadApp app;
    cad::CadDoc& doc = app.NewDocument();
    for (const char* l : {"SEWER", "ERROR", "GELV", "ELEVATION"}) doc.Layers().Add(l);
    cad::DefineStandardBlocks(doc);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-2, 2), unit(0, 1);
    const long side = static_cast<long>(std::ceil(std::sqrt(static_cast<double>(spots))));
    const double size = side * 5.0;
    cad::Space ms = doc.ModelSpace();
    for (long k = 0; k < spots; ++k) {
        const double x = (k % side) * 5.0 + jitter(rng), y = (k / side) * 5.0 + jitter(rng);
        const double level = 100 + 0.01 * x - 0.005 * y;
        cad::Text t = ms.AddText(common::FormatNumber(level, 2), {x, y, 0}, 0.5);
        t.SetLayer("ELEVATION");
    }
    for (long k = 0; k < lines; ++k) {
        const double x = unit(rng) * (size - 40) + 20, y = unit(rng) * (size - 40) + 20;
        const double a = unit(rng) * 6.283;
        cad::Line l = ms.AddLine({x, y, 0}, {x + 30 * std::cos(a), y + 30 * std::sin(a), 0});
        l.SetLayer("SEWER");
    }
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::NeverEsc esc;
    model::ProjectData data;
    attributes::AttributeContext ctx{app, doc, "SEWER", reporter, prompter, esc, data};
    attributes::ElvSetCounts counts;
    const auto t0 = std::chrono::steady_clock::now();
    const attributes::CommandOutcome outcome = attributes::InterpolateGroundLevels(ctx, "20", &counts);
    const auto t1 = std::chrono::steady_clock::now();
    if (outcome != attributes::CommandOutcome::Done) {
        std::fprintf(stderr, "Elv-set did not finish: %s\n",
                     prompter.MessageTexts().empty() ? "" : prompter.MessageTexts().back().c_str());
        std::exit(1);
    }
    return {std::chrono::duration<double>(t1 - t0).count(), counts.found, counts.missing};
}

}  // namespace

int main(int argc, char** argv) {
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    const long bigLines = static_cast<long>(32767 * scale), bigSpots = static_cast<long>(1000000 * scale);
    const long smallLines = (bigLines + 5) / 10, smallSpots = bigSpots / 10;
    const Result small = RunOnce(smallLines, smallSpots, 7);
    const Result big = RunOnce(bigLines, bigSpots, 7);
    const double n = static_cast<double>(bigLines + bigSpots), m = static_cast<double>(smallLines + smallSpots);
    std::printf("Elv-set, radius 20\n");
    std::printf("  small: %6ld lines, %8ld spot heights: %8.3f s (levels found %ld of %ld)\n", smallLines, smallSpots,
                small.seconds, small.found, small.missing);
    std::printf("  large: %6ld lines, %8ld spot heights: %8.3f s (levels found %ld of %ld)\n", bigLines, bigSpots,
                big.seconds, big.found, big.missing);
    std::printf("  ratio large / small: %.2f (n log n predicts %.2f, n^2 %.0f)\n", big.seconds / small.seconds,
                n * std::log(n) / (m * std::log(m)), (n / m) * (n / m));
    return 0;
}
