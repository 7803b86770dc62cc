// How long the drawing window takes to turn a drawing into its picture and
// to redraw it after a pan, beside the time to read the drawing's file (the
// yardstick: making the picture should cost less than reading the file).
// The drawings are base maps as other programs write them: lines, bulged
// polylines, circles, texts, two-paragraph notes, solid hatches and manhole
// blocks with attributes.
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/panel/plan_items.h"
#include "app/plan_view.h"
#include "cad/dxf/dxf_io.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void Tag(std::string& out, int code, const std::string& value) {
    out += std::to_string(code);
    out += '\n';
    out += value;
    out += '\n';
}

std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

std::string BaseMap(int n) {
    std::string d;
    d.reserve(std::size_t(n) * 160);
    Tag(d, 0, "SECTION"); Tag(d, 2, "TABLES");
    Tag(d, 0, "TABLE"); Tag(d, 2, "LAYER");
    for (const char* name : {"0", "MAP", "SEWER", "TEXT"}) {
        Tag(d, 0, "LAYER"); Tag(d, 2, name); Tag(d, 70, "0"); Tag(d, 62, name[0] == 'S' ? "1" : "7");
    }
    Tag(d, 0, "ENDTAB"); Tag(d, 0, "ENDSEC");
    Tag(d, 0, "SECTION"); Tag(d, 2, "BLOCKS");
    Tag(d, 0, "BLOCK"); Tag(d, 8, "0"); Tag(d, 2, "MH"); Tag(d, 70, "2"); Tag(d, 10, "0"); Tag(d, 20, "0");
    Tag(d, 0, "CIRCLE"); Tag(d, 8, "0"); Tag(d, 10, "0"); Tag(d, 20, "0"); Tag(d, 40, "1");
    Tag(d, 0, "LINE"); Tag(d, 8, "0"); Tag(d, 62, "0"); Tag(d, 10, "-1"); Tag(d, 20, "0"); Tag(d, 11, "1"); Tag(d, 21, "0");
    Tag(d, 0, "ENDBLK"); Tag(d, 8, "0");
    Tag(d, 0, "ENDSEC");
    Tag(d, 0, "SECTION"); Tag(d, 2, "ENTITIES");
    int handle = 0x100;
    auto head = [&](const char* type, const char* layer) {
        Tag(d, 0, type);
        char h[16];
        std::snprintf(h, sizeof h, "%X", handle++);
        Tag(d, 5, h);
        Tag(d, 8, layer);
    };
    for (int i = 0; i < n; ++i) {
        const double x = (i % 1000) * 10.0, y = (i / 1000) * 10.0;
        switch (i % 8) {
        case 0: case 1:
            head("LINE", "MAP");
            Tag(d, 10, Num(x)); Tag(d, 20, Num(y)); Tag(d, 11, Num(x + 8)); Tag(d, 21, Num(y + 3));
            break;
        case 2:
            head("LWPOLYLINE", "MAP");
            Tag(d, 90, "3"); Tag(d, 70, "0");
            Tag(d, 10, Num(x)); Tag(d, 20, Num(y)); Tag(d, 42, "0.4");
            Tag(d, 10, Num(x + 4)); Tag(d, 20, Num(y + 4));
            Tag(d, 10, Num(x + 8)); Tag(d, 20, Num(y));
            break;
        case 3:
            head("TEXT", "TEXT");
            Tag(d, 10, Num(x)); Tag(d, 20, Num(y)); Tag(d, 40, "1.5"); Tag(d, 1, "IL " + std::to_string(100 + i % 50));
            break;
        case 4:
            head("MTEXT", "TEXT");
            Tag(d, 10, Num(x)); Tag(d, 20, Num(y + 8)); Tag(d, 40, "1"); Tag(d, 71, "1");
            Tag(d, 1, "Catchment " + std::to_string(i % 97) + "\\PC=0.45");
            break;
        case 5:
            head("CIRCLE", "MAP");
            Tag(d, 10, Num(x + 5)); Tag(d, 20, Num(y + 5)); Tag(d, 40, "2");
            break;
        case 6:
            head("HATCH", "MAP");
            Tag(d, 10, "0"); Tag(d, 20, "0"); Tag(d, 30, "0"); Tag(d, 2, "SOLID"); Tag(d, 70, "1"); Tag(d, 71, "0");
            Tag(d, 91, "1"); Tag(d, 92, "2"); Tag(d, 72, "0"); Tag(d, 73, "1"); Tag(d, 93, "4");
            Tag(d, 10, Num(x + 1)); Tag(d, 20, Num(y + 1)); Tag(d, 10, Num(x + 4)); Tag(d, 20, Num(y + 1));
            Tag(d, 10, Num(x + 4)); Tag(d, 20, Num(y + 3)); Tag(d, 10, Num(x + 1)); Tag(d, 20, Num(y + 3));
            Tag(d, 97, "0"); Tag(d, 75, "0"); Tag(d, 76, "1"); Tag(d, 98, "0");
            break;
        case 7:
            head("INSERT", "SEWER");
            Tag(d, 66, "1"); Tag(d, 2, "MH"); Tag(d, 10, Num(x + 7)); Tag(d, 20, Num(y + 7));
            head("ATTRIB", "SEWER");
            Tag(d, 10, Num(x + 8.5)); Tag(d, 20, Num(y + 7)); Tag(d, 40, "1"); Tag(d, 1, "MH-" + std::to_string(i));
            Tag(d, 2, "NAME"); Tag(d, 70, "0");
            head("SEQEND", "SEWER");
            break;
        }
    }
    Tag(d, 0, "ENDSEC");
    Tag(d, 0, "EOF");
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "talvo-plan-picture-bench.dxf";
    std::printf("%8s %10s %10s %7s %10s %10s %10s %10s\n", "entities", "read ms", "picture ms", "ratio",
                "draw ms", "pan ms", "pan-in ms", "items");
    for (int n : {30'000, 300'000}) {
        std::ofstream(file, std::ios::binary) << BaseMap(n);
        // Best of three, read and build alike: the machine may be busy.
        double readMs = 1e300, pictureMs = 1e300;
        talvo::app::PlanPicture picture;
        for (int round = 0; round < 3; ++round) {
            // The last round's picture goes first, untimed, as the drawing
            // read goes after the round, untimed.
            picture = {};
            const auto t0 = Clock::now();
            const talvo::cad::Drawing drawing = talvo::cad::ReadDxfFile(file);
            const auto t1 = Clock::now();
            picture = talvo::app::BuildPlanPicture(drawing);
            const auto t2 = Clock::now();
            readMs = std::min(readMs, Ms(t0, t1));
            pictureMs = std::min(pictureMs, Ms(t1, t2));
        }
        const std::size_t items = picture.items.size();

        talvo::app::PlanView view;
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
