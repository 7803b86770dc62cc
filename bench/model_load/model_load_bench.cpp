// Get Data against reading the DXF: drawings of 4,096 and 32,767 matched
// network lines (with the "talvo" and "DOR" data Edit and Match leave), each
// written to a file, read back, then loaded. Loading should cost no more
// than reading the file and grow no worse than linearly. Each figure is the
// fastest of five rounds, so that other work on the machine weighs less.
//
// usage: model_load_bench [folder for the generated drawings]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "cad/cad_app.h"
#include "cad/dxf/dxf_io.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/connect_cad.h"
#include "model/get_data_loader.h"
#include "model/xdata_formats.h"

using namespace talvo;
namespace fs = std::filesystem;

namespace {

// Chains of 64 lines, each flowing into the next, one chain per row.
void WriteNetwork(const fs::path& path, int count) {
    cad::CadApp app;
    model::ProjectData data;
    cad::MemoryReporter rep;
    cad::ScriptedPrompter prompter;
    cad::CadDoc* doc = model::ConnectCad(data, app, rep, prompter);
    cad::Space ms = doc->ModelSpace();
    for (int i = 1; i <= count; ++i) {
        const int col = (i - 1) % 64, row = (i - 1) / 64;
        const bool last = col == 63 || i == count;
        const double x = col * 25.0, y = row * 40.0;
        cad::Line line = ms.AddLine({x, y, 100 - col * 0.1}, {x + 25, y, 100 - (col + 1) * 0.1});
        line.SetLayer("sewer");
        model::SewerLine s;
        s.St1 = "MH" + std::to_string(i);
        s.St2 = "MH" + std::to_string(i + 1);
        s.LatName = "L" + std::to_string(row + 1);
        s.AreaSub = 0.5f;
        s.C = 0.6f;
        s.Period = 10;
        s.Status = i % 97 == 0 ? "E" : "";
        s.Conduit = "0";
        line.SetXData(model::LineXDataFromRecord(s));
        cad::XDataList dor = model::XDataGroup(model::kLinkApp);
        for (double v : {double(i), last ? 0.0 : i + 1.0, col == 0 ? 0.0 : i - 1.0, 0.0, 0.0, 0.0, row + 1.0})
            model::AddItem(dor, model::kRealCode, v);
        line.SetXData(dor);
    }
    doc->SaveAs(path);
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "talvo-model-load-bench";
    fs::create_directories(dir);
    std::printf("%8s %12s %12s %12s %14s %10s\n", "lines", "file MB", "read s", "load s", "load us/line", "load/read");
    for (int count : {4096, 32767}) {
        const fs::path path = dir / ("network-" + std::to_string(count) + ".dxf");
        WriteNetwork(path, count);

        double read = 1e30, load = 1e30;
        for (int round = 0; round < 5; ++round) {
            auto t0 = std::chrono::steady_clock::now();
            cad::CadApp app;
            cad::CadDoc& doc = app.Open(path);
            read = std::min(read, Seconds(t0));

            model::ProjectData data;
            cad::MemoryReporter rep;
            cad::NeverEsc never;
            cad::ScriptedPrompter prompter;
            t0 = std::chrono::steady_clock::now();
            const model::LoadResult r = model::LoadProjectData(data, app, doc, {"sewer", "All"}, rep, never, prompter);
            load = std::min(load, Seconds(t0));
            if (r.outcome != model::LoadOutcome::Completed || data.LineCount != count) {
                std::fprintf(stderr, "load of %d lines failed: %s\n", count, r.message.c_str());
                return 1;
            }
        }
        std::printf("%8d %12.1f %12.4f %12.4f %14.2f %10.2f\n", count,
                    static_cast<double>(fs::file_size(path)) / 1e6, read, load, load / count * 1e6, load / read);
    }
    return 0;
}
