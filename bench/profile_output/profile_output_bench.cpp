// Profile output of a designed network of 32,767 lines: every sheet written
// to one DXF file, and every sheet drawn into the drawing with format
// blocks and plan viewports, each against the yardstick of one Solve plus
// one DXF save of the plan, measured in the same run.
//
// usage: profile_output_bench [lines] [folder for the files] [save | dxf]
// With "save" the drawing is saved after Draw All as drawn.dxf in the
// folder, to compare the drawings of two builds byte for byte; with "dxf"
// the run ends after the DXF of every sheet (for profiling that part).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/resource.h>

#include "cad/cad_app.h"
#include "cad/entities/line.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "engine/commands.h"
#include "engine/services.h"
#include "test_support/tree_network.h"
#include "model/config_file.h"
#include "profile/output/output_commands.h"
#include "profile/output/plot_bridge.h"
#include "profile/output/tests/designed_network.h"

namespace {

using namespace talvo;
namespace fs = std::filesystem;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// User and system time and page faults of the process so far: on a machine
// where a first touch of memory is dear, the split says where time went.
struct Usage {
    double user = 0, system = 0;
    long faults = 0;
    static Usage Now() {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return {static_cast<double>(u.ru_utime.tv_sec) + u.ru_utime.tv_usec * 1e-6,
                static_cast<double>(u.ru_stime.tv_sec) + u.ru_stime.tv_usec * 1e-6, u.ru_minflt};
    }
    void PrintSince(const Usage& before) const {
        std::printf("  (user %.3f s, system %.3f s, %ld page faults)\n", user - before.user, system - before.system,
                    faults - before.faults);
    }
};

// The same for this thread alone: the time it waits on faults is time the
// work takes, where faults taken by helper threads may run alongside.
struct ThreadUsage {
    double system = 0;
    long faults = 0;
    static ThreadUsage Now() {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        return {static_cast<double>(u.ru_stime.tv_sec) + u.ru_stime.tv_usec * 1e-6, u.ru_minflt};
    }
    void PrintSince(const ThreadUsage& before) const {
        std::printf("  (main thread: system %.3f s, %ld page faults)\n", system - before.system, faults - before.faults);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 32767;
    const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "talvo-profile-output-bench";
    fs::create_directories(dir);

    cad::CadApp app;
    cad::CadDoc& doc = app.NewDocument();
    model::ProjectData data;
    engine::testing::GenerateTreeNetwork(data, {lines, 2024, false});
    data.ProfileRows = model::DefaultProfileRows();
    profile::output::testing::DrawNetwork(data, doc);

    // The yardstick: one Solve and one save of the plan.
    engine::MemoryServices sv;
    auto t0 = std::chrono::steady_clock::now();
    const bool solved = engine::Solve(data, sv.services).completed;
    const double solve = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    doc.SaveAs(dir / "plan.dxf");
    const double save = Seconds(t0);
    const double yard = solve + save;
    std::printf("%d lines, %d sheets, %s\n", data.LineCount, data.SheetCount, solved ? "solved" : "NOT SOLVED");
    std::printf("yardstick: Solve %.3f s + plan DXF save %.3f s (%.1f MB) = %.3f s\n", solve, save,
                static_cast<double>(fs::file_size(dir / "plan.dxf")) / 1e6, yard);

    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::NeverEsc esc;
    profile::ProfileView view;
    view.PlanDraw = true;
    profile::output::OutputSession session{data, view, app, reporter, prompter, esc};
    profile::output::SheetDriver driver = profile::output::MakeSheetDriver(
        session, [&] { return data.SheetCount; }, [&](std::int32_t i) { view.CurrentSheet = i; },
        profile::output::DirectRedraw(session));
    model::CommandContext ctx{app, doc, "sewer", reporter, prompter, esc, data};

    prompter.files.push_back((dir / "profile-all.dxf").string());
    prompter.answers.push_back(cad::Answer::Yes);
    t0 = std::chrono::steady_clock::now();
    const profile::output::DxfExportResult dxf = profile::output::ExportProfileDxf({reporter, prompter, esc}, driver, true);
    const double dxfSeconds = Seconds(t0);
    std::printf("DXF of every sheet:  %.3f s, %d sheets, %.1f MB  = %.2f x yardstick  %s\n", dxfSeconds, dxf.sheets,
                static_cast<double>(dxf.bytes) / 1e6, dxfSeconds / yard, dxf.written ? "" : "NOT WRITTEN");

    if (argc > 3 && std::string(argv[3]) == "dxf") return dxf.written ? 0 : 1;

    profile::output::DrawFrameState frame;
    prompter.points.push_back(cad::Point3{0, 0, 0});
    const std::size_t before = doc.PaperSpace().Count();
    const Usage drawStart = Usage::Now();
    const ThreadUsage drawStartHere = ThreadUsage::Now();
    t0 = std::chrono::steady_clock::now();
    const std::int32_t drawn = profile::output::DrawAllSheets(ctx, driver, frame);
    const double drawSeconds = Seconds(t0);
    const Usage drawEnd = Usage::Now();
    const ThreadUsage drawEndHere = ThreadUsage::Now();
    std::size_t viewports = 0, packed = 0;
    for (const cad::Entity& e : doc.PaperSpace().Entities()) {
        viewports += e.Type() == "VIEWPORT";
        packed += e.record()->tags.IsPacked();
    }
    std::printf("Draw All (blocks, plan viewports): %.3f s, %d sheets, %zu paper entities, %zu viewports  = %.2f x "
                "yardstick\n",
                drawSeconds, drawn, doc.PaperSpace().Count() - before, viewports, drawSeconds / yard);
    for (const std::string& l : reporter.logLines)
        if (l.rfind("Draw All", 0) == 0) std::printf("  %s\n", l.c_str());
    drawEnd.PrintSince(drawStart);
    drawEndHere.PrintSince(drawStartHere);
    std::printf("  %zu paper entities kept packed, %zu shapes\n", packed, doc.drawing().Packed().ShapeCount());
    if (argc > 3 && std::string(argv[3]) == "save") {
        const Usage saveStart = Usage::Now();
        t0 = std::chrono::steady_clock::now();
        doc.SaveAs(dir / "drawn.dxf");
        std::printf("save of the drawn drawing: %.3f s, %.1f MB\n", Seconds(t0),
                    static_cast<double>(fs::file_size(dir / "drawn.dxf")) / 1e6);
        Usage::Now().PrintSince(saveStart);
    }
    return dxf.written && drawn == data.SheetCount ? 0 : 1;
}
