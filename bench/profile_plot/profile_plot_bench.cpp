// Plotting every profile sheet of designed tree networks of 4,096 and
// 32,767 lines, to the DXF stream and to the recording target, against one
// Solve of the same network in the same run; and one sheet painted on the
// picture target. Every figure is the best of three runs.
//
// Goals: every sheet costs less than one Solve and grows no worse than
// linearly (the 32,767 / 4,096 ratio of a linear cost is 8); one sheet on
// the picture within 16 ms.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "cad/report/esc_poll.h"
#include "cad/report/reporter.h"
#include "engine/commands.h"
#include "engine/services.h"
#include "test_support/tree_network.h"
#include "model/config_file.h"
#include "profile/plotter/dxf_target.h"
#include "profile/plotter/recording_target.h"
#include "profile/plotter/sheet_plot.h"

#ifdef TALVO_PICTURE_TARGET
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "profile/plotter/qt/picture_target.h"
#endif

namespace {

using namespace talvo;
using profile::ProfileView;
using namespace talvo::profile;
using namespace profile::plotter;

// The steady clock never goes backwards, so a system time change during a run cannot distort a
// figure.
double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Calls f three times and keeps the smallest time. Whatever f leaves in captured variables comes
// from the third call, not from the fastest one, so f must set up its own starting state each
// time.
template <class F>
double Best(F&& f) {
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, Seconds(t0));
    }
    return best;
}

// The profile rows are set here, before Measure calls Solve, so they are already in the records
// when the network is designed.
model::ProjectData Fresh(int lines) {
    model::ProjectData d;
    engine::testing::GenerateTreeNetwork(d, {lines, 2024, false});
    d.ProfileRows = model::DefaultProfileRows();
    return d;
}

// Takes the extents over both ends of every line, with records counted from 1, and derives the key
// plan's scale and origin from them. With no lines the extents would stay at their inverted
// starting values.
void KeyPlan(const model::ProjectData& d, ProfileView& v) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
        x0 = std::min({x0, double(s.X1), double(s.X2)}), y0 = std::min({y0, double(s.Y1), double(s.Y2)});
        x1 = std::max({x1, double(s.X1), double(s.X2)}), y1 = std::max({y1, double(s.Y1), double(s.Y2)});
    }
    v.ExtMinX = x0, v.ExtMinY = y0, v.ExtMaxX = x1, v.ExtMaxY = y1;
    // One twentieth of the network's width, but at least 100: a width of 5,000 gives 250, a width
    // of 1,000 gives 100 rather than 50.
    v.KeyPlanScale = std::max(100.0, (x1 - x0) / 20);
    // The origin is the lower left corner in scaled units, less 2: with x0 = 1,000 and a scale of
    // 250 it is 4 - 2 = 2.
    v.KeyPlanX = x0 / v.KeyPlanScale - 2, v.KeyPlanY = y0 / v.KeyPlanScale - 2;
}

struct Figures {
    int lines = 0, sheets = 0;
    double solve = 0, dxf = 0, recording = 0, pictureMean = 0, pictureMax = 0;
    std::size_t dxfBytes = 0;
    std::int64_t calls = 0;
};

Figures Measure(int lines) {
    Figures f;
    f.lines = lines;
    model::ProjectData d;
    bool solved = false;
    f.solve = Best([&] {
        d = Fresh(lines);
        engine::MemoryServices sv;
        solved = engine::Solve(d, sv.services).completed;
    });
    if (!solved) std::printf("  Solve did NOT complete on %d lines\n", lines);
    f.sheets = d.SheetCount;
    // Plotting gets a mutable project, so the solved state is kept aside and each timed run below
    // begins by copying it back. That copy is part of the measured time.
    const model::ProjectData designed = d;
    ProfileView v;
    KeyPlan(d, v);
    cad::MemoryReporter rep;
    cad::NeverEsc esc;
    // Adds up over all three runs of both targets, so a sheet that fails every time counts six
    // times.
    int failed = 0;

    f.dxf = Best([&] {
        d = designed;
        std::ostringstream out;
        DxfTarget dxf(out, v, "\r\n");
        PlotContext ctx(d, v, rep, esc);
        ctx.targets.byMode[kPlotDxf] = &dxf;
        for (std::int32_t s = 0; s < d.SheetCount; ++s) {
            v.PlotMode = kPlotDxf;
            // Moves each sheet 800 further along Y in the one stream: sheet 0 at 0, sheet 3 at
            // 2,400.
            v.DxfOffsetY = 800.0 * s;
            failed += !PlotSheetAt(ctx, s).completed;
        }
        // The stream ends with the lambda, so its size has to be taken here.
        f.dxfBytes = out.str().size();
    });
    f.recording = Best([&] {
        d = designed;
        RecordingTarget rec;
        rec.countOnly = true;
        PlotContext ctx(d, v, rep, esc);
        // The first slot stays empty; one recorder serves the other four, so its count covers
        // calls sent to any of them.
        ctx.targets.byMode = {nullptr, &rec, &rec, &rec, &rec};
        for (std::int32_t s = 0; s < d.SheetCount; ++s) {
            v.PlotMode = kPlotPicture;
            failed += !PlotSheetAt(ctx, s).completed;
        }
        f.calls = rec.count;
    });
    if (failed) std::printf("  %d sheet plots did NOT complete\n", failed);

#ifdef TALVO_PICTURE_TARGET
    QImage image(1400, 900, QImage::Format_RGB32);
    // Set only after the DXF and recording runs, which therefore plot without these picture
    // dimensions.
    v.ScaleWidth = 110, v.ScaleHeight = 90, v.ViewTop = 72, v.PicturePixelHeight = 900;
    double sum = 0;
    // At most 50 sheets are painted, which bounds the run on large networks.
    const std::int32_t shown = std::min<std::int32_t>(d.SheetCount, 50);
    for (std::int32_t s = 0; s < shown; ++s) {
        const double t = Best([&] {
            image.fill(Qt::black);
            // Declared before the target that draws through it, so it is destroyed after it.
            // Filling the image and setting up the painter count towards the sheet's time.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            PictureTarget picture(painter, image.size(), v);
            PlotContext ctx(d, v, rep, esc);
            ctx.targets.byMode[kPlotPicture] = &picture;
            v.PlotMode = kPlotPicture;
            PlotSheetAt(ctx, s);
        });
        sum += t;
        // The slowest sheet, each sheet judged by its own best of three.
        f.pictureMax = std::max(f.pictureMax, t);
    }
    f.pictureMean = shown ? sum / shown : 0;
#endif
    return f;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef TALVO_PICTURE_TARGET
    // Must come before the QGuiApplication, which picks its platform plugin when constructed. A
    // value already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
#else
    (void)argc, (void)argv;
#endif
    std::printf("profile plot: every sheet of a designed tree network (best of 3)\n");
    Figures small = Measure(4096), large = Measure(32767);
    for (const Figures& f : {small, large}) {
        std::printf("%6d lines %5d sheets  Solve %7.3f s | DXF %7.3f s (%.2f x Solve, %.1f MB) | recording %7.3f s "
                    "(%.2f x Solve, %lld calls)\n",
                    f.lines, f.sheets, f.solve, f.dxf, f.dxf / f.solve, f.dxfBytes / 1e6, f.recording,
                    f.recording / f.solve, static_cast<long long>(f.calls));
#ifdef TALVO_PICTURE_TARGET
        std::printf("              one sheet on the picture (1400 x 900): mean %.2f ms, max %.2f ms (goal 16 ms)\n",
                    f.pictureMean * 1e3, f.pictureMax * 1e3);
#endif
    }
    std::printf("growth 32,767 / 4,096 lines (linear = 8.0): DXF %.1f, recording %.1f, Solve %.1f\n",
                large.dxf / small.dxf, large.recording / small.recording, large.solve / small.solve);
    return 0;
}
