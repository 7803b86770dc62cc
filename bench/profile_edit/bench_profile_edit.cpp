// The profile window's edit and sheet change on a designed network of
// 32,767 lines, against one full Solve of the same network in the same run:
// - a slope typed into the slope box for a line in the middle of the
//   network (its re-design downstream and the redraw of the shown sheet),
// - a change of the shown sheet (its redraw).
// With the Qt picture target built, each plot paints a 1100 x 760 image as
// the window does (offscreen); otherwise the picture only counts its calls.
// Every figure is the best of five runs.
//
// usage: bench_profile_edit [lines]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/commands.h"
#include "engine/services.h"
#include "test_support/tree_network.h"
#include "model/project_data.h"
#include "profile/editor/profile_controller.h"
#include "profile/plotter/recording_target.h"

#ifdef TALVO_BENCH_PICTURE
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "profile/plotter/qt/picture_target.h"
#endif

namespace {

using namespace talvo;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

}  // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 32767;
    model::ProjectData fresh;
    engine::testing::GenerateTreeNetwork(fresh, {lines, 2024, false});

    // One full Solve: the yardstick.
    model::ProjectData d;
    double solve = 1e300;
    for (int run = 0; run < 5; ++run) {
        d = fresh;
        engine::MemoryServices sv;
        const auto t0 = Clock::now();
        const engine::SolveResult r = engine::Solve(d, sv.services);
        solve = std::min(solve, Seconds(t0));
        if (!r.completed) {
            std::printf("the network was not designed\n");
            return 1;
        }
    }
    const model::ProjectData designed = d;

    // Qt comes up only after the yardstick, so that it does not weigh on it.
#ifdef TALVO_BENCH_PICTURE
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const char* pictureKind = "painted into a 1100 x 760 image";
#else
    const char* pictureKind = "counted only";
#endif

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "talvo-bench-profile-edit";
    std::filesystem::create_directories(dir);
    double edit = 1e300, sheetChange = 1e300, open = 1e300;
    long long redesigned = 0;
    int sheets = 0;
    for (int run = 0; run < 5; ++run) {
        d = designed;
        d.ConfigPath = (dir / "talvo.cfg").string();
        engine::MemoryServices sv;
        profile::plotter::RecordingTarget picture;
        picture.countOnly = true;
        profile::editor::ProfileController c(
            d, profile::editor::ControllerServices{sv.reporter, sv.prompter, sv.esc, sv.marks, {}, dir, nullptr});
        c.outputTargets[profile::kPlotPicture] = &picture;
#ifdef TALVO_BENCH_PICTURE
        c.SetPictureAspect(1100.0 / 760);
        c.view.PicturePixelHeight = 760;
        c.paintPicture = [&c](const std::function<void(profile::plotter::PlotTarget*)>& plot) {
            QImage image(1100, 760, QImage::Format_RGB32);
            image.fill(Qt::gray);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            profile::plotter::PictureTarget target(painter, QSizeF(1100, 760), c.view);
            plot(&target);
        };
#endif
        auto t0 = Clock::now();
        c.Open();
        open = std::min(open, Seconds(t0));
        sheets = d.SheetCount;

        // A line in the middle of the network, found on its sheet.
        const std::int32_t middle = d.LineLinks[static_cast<std::size_t>(d.LineCount / 2)].PosLine;
        c.FindSheet(middle);
        std::int32_t walk = 0;
        for (std::int32_t l = middle; l > 0 && walk <= d.LineCount; l = d.LineLinks[static_cast<std::size_t>(l)].Down)
            ++walk;
        redesigned = walk;
        d.SewerLines[static_cast<std::size_t>(c.SelectedLine())].Status = "S";
        t0 = Clock::now();
        c.SlopeBoxKey(run % 2 ? "12" : "13", '\r');
        edit = std::min(edit, Seconds(t0));

        const int next = c.SheetIndex() + 1 < d.SheetCount ? c.SheetIndex() + 1 : 0;
        t0 = Clock::now();
        c.ChooseSheet(next);
        sheetChange = std::min(sheetChange, Seconds(t0));
    }

    std::printf("%d lines, %d sheets, picture %s\n", d.LineCount, sheets, pictureKind);
    std::printf("full Solve                     %9.3f ms  (yardstick)\n", solve * 1e3);
    std::printf("open the window (set-up, sheets, first plot) %9.3f ms  = %6.2f %% of a Solve\n", open * 1e3,
                100 * open / solve);
    std::printf("slope edit mid-network         %9.3f ms  = %6.2f %% of a Solve (goal under 5 %%); "
                "%lld lines on the walk down\n",
                edit * 1e3, 100 * edit / solve, redesigned);
    std::printf("sheet change (redraw)          %9.3f ms  (goal within 16 ms) = %6.2f %% of a Solve\n",
                sheetChange * 1e3, 100 * sheetChange / solve);
    return 0;
}
