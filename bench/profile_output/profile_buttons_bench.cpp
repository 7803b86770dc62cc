// Draw All and DXF All as the profile window's buttons run them: the
// controller with its picture painted into a 1100 x 760 image as the window
// paints it (offscreen), the profile output installed on it, on designed
// networks of 4,096 and 32,767 lines. Prints each button's time at both
// sizes, the growth from the small to the large network, how often the
// picture was painted and what was written.
//
// usage: profile_buttons_bench [small lines] [large lines] [folder] [save]
// With "save" the drawing after Draw All (drawn-<lines>.dxf) and the DXF of
// every sheet (all-<lines>.dxf) stay in the folder, to compare two builds
// byte for byte.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "cad/cad_app.h"
#include "engine/services.h"
#include "profile/editor/profile_controller.h"
#include "profile/output/install_output.h"
#include "profile/output/tests/designed_network.h"
#include "profile/plotter/qt/picture_target.h"

namespace {

using namespace talvo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Run {
    int lines = 0, sheets = 0;
    double drawAll = 0, dxfAll = 0;
    long paintsDraw = 0, paintsDxf = 0;
    std::size_t paper = 0;
    std::uintmax_t dxfBytes = 0;
    bool ok = false;
    std::string log;   // what the two commands logged
};

Run Buttons(int lines, const fs::path& dir, bool save) {
    Run run;
    cad::CadApp app;
    cad::CadDoc& doc = app.NewDocument();
    model::ProjectData data;
    if (!profile::output::testing::DesignedNetwork(data, doc, lines)) return run;
    run.lines = data.LineCount;
    run.sheets = data.SheetCount;
    data.ConfigPath = (dir / ("talvo-" + std::to_string(lines) + ".cfg")).string();
    fs::remove(data.ConfigPath);

    engine::MemoryServices sv;
    profile::editor::ProfileController c(
        data, profile::editor::ControllerServices{sv.reporter, sv.prompter, sv.esc, sv.marks, {}, dir, nullptr});
    long paints = 0;
    c.SetPictureAspect(1100.0 / 760);
    c.view.PicturePixelHeight = 760;
    c.paintPicture = [&c, &paints](const std::function<void(profile::plotter::PlotTarget*)>& plot) {
        ++paints;
        QImage image(1100, 760, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        profile::plotter::PictureTarget target(painter, QSizeF(1100, 760), c.view);
        plot(&target);
    };
    profile::output::InstallProfileOutput(c, app, sv.reporter, sv.prompter, sv.esc);
    c.Open();

    const std::size_t before = doc.PaperSpace().Count();
    sv.prompter.points.push_back(cad::Point3{0, 0, 0});
    paints = 0;
    auto t0 = Clock::now();
    c.output.drawAll();
    run.drawAll = Seconds(t0);
    run.paintsDraw = paints;
    run.paper = doc.PaperSpace().Count() - before;

    const fs::path dxf = dir / ("all-" + std::to_string(lines) + ".dxf");
    fs::remove(dxf);
    sv.prompter.files.push_back(dxf.string());
    paints = 0;
    t0 = Clock::now();
    c.output.exportDxfAll();
    run.dxfAll = Seconds(t0);
    run.paintsDxf = paints;
    std::error_code ec;
    run.dxfBytes = fs::file_size(dxf, ec);
    run.ok = !ec && run.paper > 0;
    for (const std::string& l : sv.reporter.logLines)
        if (l.rfind("Draw All", 0) == 0 || l.rfind("DXF All", 0) == 0) run.log += "  " + l + "\n";
    if (save) doc.SaveAs(dir / ("drawn-" + std::to_string(lines) + ".dxf"));
    else fs::remove(dxf);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const int small = argc > 1 ? std::atoi(argv[1]) : 4096;
    const int large = argc > 2 ? std::atoi(argv[2]) : 32767;
    const fs::path dir = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "talvo-profile-buttons-bench";
    const bool save = argc > 4 && std::string(argv[4]) == "save";
    fs::create_directories(dir);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication qt(argc, argv);

    const Run a = Buttons(small, dir, save);
    const Run b = Buttons(large, dir, save);
    for (const Run& r : {a, b})
        std::printf("%6d lines, %5d sheets: Draw All %7.3f s (%ld pictures painted, %zu paper entities), "
                    "DXF All %7.3f s (%ld pictures painted, %.1f MB)%s\n",
                    r.lines, r.sheets, r.drawAll, r.paintsDraw, r.paper, r.dxfAll, r.paintsDxf,
                    static_cast<double>(r.dxfBytes) / 1e6, r.ok ? "" : "  FAILED");
    for (const Run& r : {a, b}) std::printf("%s", r.log.c_str());
    std::printf("growth %d -> %d lines: Draw All %.2f, DXF All %.2f (goal below 10; at %d lines below 1 s)\n",
                small, large, b.drawAll / a.drawAll, b.dxfAll / a.dxfAll, large);
    return a.ok && b.ok ? 0 : 1;
}
