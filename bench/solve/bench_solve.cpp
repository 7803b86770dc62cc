// Solve on generated tree networks of 4,096 and 32,767 lines: the time of
// each and their ratio (8 would be linear growth), and, for scale, the time
// to read a DXF drawing of the same 32,767 lines with their data written
// back (the "talvo" line data and the "DOR" links), as Get Data would find it.
// Every figure is the best of five runs.
//
// usage: bench_solve [folder for the generated drawing]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cad/cad_app.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "engine/commands.h"
#include "engine/services.h"
#include "test_support/tree_network.h"
#include "model/connect_cad.h"
#include "model/project_data.h"
#include "model/xdata_formats.h"

namespace {

using namespace talvo;
namespace fs = std::filesystem;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Areas of the generated lines: the 32,767-line town's trunk stays within
// the diameter table's last row (3200 mm), as a design to time must.
constexpr double kAreaScale = 0.12;

// The design is complete when Solve ran to its end, every line has a size
// and every criterion holds; anything else is no figure to quote.
bool designComplete = true;

// Best of five solves of fresh copies: the figure least disturbed by
// whatever else the machine is doing.
double SolveSeconds(model::ProjectData& d, int count) {
    model::ProjectData fresh;
    engine::testing::TreeOptions options{count, 2024, false};
    options.areaScale = kAreaScale;
    engine::testing::GenerateTreeNetwork(fresh, options);
    double s = 1e300;
    engine::SolveResult r;
    std::string summary = "(no criteria summary in the log)";
    std::vector<std::string> broken;
    for (int run = 0; run < 5; ++run) {
        d = fresh;
        engine::MemoryServices sv;
        const auto t0 = std::chrono::steady_clock::now();
        r = engine::Solve(d, sv.services);
        s = std::min(s, Seconds(t0));
        broken.clear();
        for (const std::string& line : sv.reporter.logLines) {
            if (line.find("design criteria") != std::string::npos) summary = line;
            if (line.rfind("Criteria: ", 0) == 0) broken.push_back(line);
        }
    }
    int withoutSize = 0;
    for (int i = 1; i <= d.LineCount; ++i) withoutSize += d.SewerLines[static_cast<std::size_t>(i)].Dia == 0;
    std::printf("%6d lines  %s; lines without a size: %d\n", d.LineCount, summary.c_str(), withoutSize);
    for (std::size_t k = 0; k < broken.size() && k < 5; ++k) std::printf("        %s\n", broken[k].c_str());
    if (!r.completed || withoutSize > 0 || summary != "All lines hold the design criteria") {
        std::fprintf(stderr, "DESIGN NOT COMPLETE on %d lines: %s, %d lines without a size, stop flag \"%s\"\n",
                     d.LineCount, r.completed ? "solved" : "Solve did not complete", withoutSize, d.StopFlag.c_str());
        designComplete = false;
    }
    long long walked = 0;   // lines a walk from every path head to the outlet passes
    for (int k = 1; k <= d.PathCount; ++k)
        for (int cur = d.PathTable[static_cast<std::size_t>(k)].Head, n = 0; cur > 0 && n < d.LineCount; ++n)
            ++walked, cur = d.LineLinks[static_cast<std::size_t>(cur)].Down;
    std::printf("%6d lines  solve %8.3f s  %s  paths %d  head-to-outlet walk %.1f lines per line\n", d.LineCount, s,
                r.completed ? "solved" : "NOT SOLVED", d.PathCount, static_cast<double>(walked) / d.LineCount);
    return s;
}

// The solved network as a drawing: one line entity per record.
void WriteDrawing(const model::ProjectData& solved, const fs::path& path) {
    cad::CadApp app;
    model::ProjectData scratch;
    cad::MemoryReporter rep;
    cad::ScriptedPrompter prompter;
    cad::CadDoc* doc = model::ConnectCad(scratch, app, rep, prompter);
    cad::Space ms = doc->ModelSpace();
    for (std::int32_t i = 1; i <= solved.LineCount; ++i) {
        const model::SewerLine& s = solved.SewerLines[static_cast<std::size_t>(i)];
        const model::LineLink& l = solved.LineLinks[static_cast<std::size_t>(i)];
        cad::Line line = ms.AddLine({s.X1, s.Y1, s.GrUp}, {s.X2, s.Y2, s.GrDown});
        line.SetLayer("sewer");
        line.SetXData(model::LineXDataFromRecord(s));
        cad::XDataList dor;
        dor.codes.push_back(1001);
        dor.values.emplace_back(std::string("DOR"));
        for (double v : {double(i), double(l.Down), double(l.Up), double(l.Up2), double(l.Up3), 0.0, double(l.Path)}) {
            dor.codes.push_back(1040);
            dor.values.emplace_back(v);
        }
        line.SetXData(dor);
    }
    doc->SaveAs(path);
}

}  // namespace

int main(int argc, char** argv) {
    model::ProjectData small, large;
    const double tSmall = SolveSeconds(small, 4096);
    const double tLarge = SolveSeconds(large, 32767);
    std::printf("ratio %.2f (linear growth: 8; goal: under 10)\n", tLarge / tSmall);

    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "talvo-solve-bench";
    fs::create_directories(dir);
    const fs::path path = dir / "solved-32767.dxf";
    WriteDrawing(large, path);
    double read = 1e300;
    for (int run = 0; run < 5; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        cad::CadApp app;
        app.Open(path);
        read = std::min(read, Seconds(t0));
    }
    std::printf("DXF read of the %d-line drawing %.3f s (%.1f MB); solve/read %.2f (goal: under 1)\n",
                large.LineCount, read, static_cast<double>(fs::file_size(path)) / 1e6, tLarge / read);
    if (!designComplete) {
        std::fprintf(stderr, "FAILED: the generated design is not complete; the figures above time a broken design\n");
        return 1;
    }
    return 0;
}
