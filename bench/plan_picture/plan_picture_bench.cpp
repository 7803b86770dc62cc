// How long the drawing window takes to turn a drawing into its picture and
// to redraw it after a pan, beside the time to read the drawing's file (the
// yardstick: making the picture should cost less than reading the file).
// The drawings are base maps as other programs write them: lines, bulged
// polylines, circles, texts, two-paragraph notes, solid hatches and manhole
// blocks with attributes. Given a drawing, its paper space instead.
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/plan_picture/base_map.h"
#include "cad/dxf/dxf_io.h"
#include "plan/picture/plan_items.h"
#include "plan/picture/window/plan_view.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// A drawing's paper space as the window shows it after the sheets are
// drawn: the picture built, then drawn whole and zoomed in.
int PaperOf(const std::filesystem::path& file) {
    const talvo::cad::Drawing drawing = talvo::cad::ReadDxfFile(file);
    const auto t0 = Clock::now();
    talvo::picture::PlanPicture picture = talvo::picture::BuildPaperPicture(drawing);
    const auto t1 = Clock::now();
    const std::size_t items = picture.items.size();
    talvo::picture::PlanView view;
    view.resize(1280, 800);
    view.SetPicture(std::move(picture));
    view.ZoomExtents();
    const auto t2 = Clock::now();
    view.grab();
    const auto t3 = Clock::now();
    view.ZoomScaled(30);
    view.grab();
    const auto t4 = Clock::now();
    std::printf("%s: paper picture %.1f ms (%zu items), indexed %.1f ms, drawn whole %.1f ms, zoomed in %.1f ms\n",
                file.string().c_str(), Ms(t0, t1), items, Ms(t1, t2), Ms(t2, t3), Ms(t3, t4));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    if (argc > 1) return PaperOf(argv[1]);   // plan_picture_bench DRAWING.dxf
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "talvo-plan-picture-bench.dxf";
    std::printf("%8s %10s %10s %7s %10s %10s %10s %10s\n", "entities", "read ms", "picture ms", "ratio",
                "draw ms", "pan ms", "pan-in ms", "items");
    for (int n : {30'000, 300'000}) {
        std::ofstream(file, std::ios::binary) << talvo::bench::BaseMap(n);
        // Best of three, read and build alike: the machine may be busy.
        double readMs = 1e300, pictureMs = 1e300;
        talvo::picture::PlanPicture picture;
        for (int round = 0; round < 3; ++round) {
            // The last round's picture goes first, untimed, as the drawing
            // read goes after the round, untimed.
            picture = {};
            const auto t0 = Clock::now();
            const talvo::cad::Drawing drawing = talvo::cad::ReadDxfFile(file);
            const auto t1 = Clock::now();
            picture = talvo::picture::BuildPlanPicture(drawing);
            const auto t2 = Clock::now();
            readMs = std::min(readMs, Ms(t0, t1));
            pictureMs = std::min(pictureMs, Ms(t1, t2));
        }
        const std::size_t items = picture.items.size();

        talvo::picture::PlanView view;
        view.resize(1280, 800);
        view.SetPicture(std::move(picture));
        view.ZoomExtents();
        const auto t3 = Clock::now();
        const QPixmap whole = view.grab();   // the whole picture, as after opening
        const auto t4 = Clock::now();
        // TALVO_PLAN_PICTURE_PNG=<prefix>: keeps each size's picture, to compare builds pixel for pixel.
        if (!qEnvironmentVariableIsEmpty("TALVO_PLAN_PICTURE_PNG"))
            whole.toImage().save(qEnvironmentVariable("TALVO_PLAN_PICTURE_PNG") + QString::number(n) + ".png");
        // Pans as a drag gives them, whole view showing and zoomed in.
        constexpr int kPans = 40;
        auto pans = [&] {
            const auto a = Clock::now();
            for (int k = 0; k < kPans; ++k) {
                view.PanPixels(k % 2 ? 17 : -11, k % 3 ? 9 : -13);
                view.grab();
            }
            return Ms(a, Clock::now()) / kPans;
        };
        const double panOut = pans();
        view.ZoomScaled(20);
        view.grab();
        const double panIn = pans();
        std::printf("%8d %10.1f %10.1f %7.2f %10.1f %10.2f %10.2f %10zu\n", n, readMs, pictureMs,
                    pictureMs / readMs, Ms(t3, t4), panOut, panIn, items);
    }
    std::printf("ratio: picture build / file read (goal below 1); pan: one redraw after a drag step (goal below "
                "16 ms, a screen frame)\n");
    std::filesystem::remove(file);
    return 0;
}
