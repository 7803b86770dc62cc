// The tables on a designed network of 32,767 lines, each against one Solve
// of the same network in the same run: opening the line table (the grid's
// model built from every record), one column function over all rows (the
// slope column, stored into every record and every line's drawing data), a
// typed cell left (stored, shown in the column's form, a step of Undo), the
// open table filled again after a command changed the records, writing the
// output report and the grid copy to a workbook. Every figure
// is the best of three runs.
//
// usage: bench_tables [scratch folder]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "cad/cad_app.h"
#include "cad/entities/line.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "engine/commands.h"
#include "engine/services.h"
#include "test_support/tree_network.h"
#include "model/config_file.h"
#include "model/connect_cad.h"
#include "model/xdata_formats.h"
#include "tables/grid_control.h"
#include "tables/grid_workbook.h"
#include "tables/output_report.h"

namespace {

using namespace talvo;
namespace fs = std::filesystem;

double Best(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        prepare();
        const auto t0 = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "talvo-tables-bench";
    fs::create_directories(dir);
    constexpr int kLines = 32767;

    model::ProjectData fresh;
    engine::testing::GenerateTreeNetwork(fresh, {kLines, 2024, false});
    model::ProjectData d;
    const double solve = Best(3, [&] { d = fresh; }, [&] {
        engine::MemoryServices sv;
        if (!engine::Solve(d, sv.services).completed) std::printf("Solve did not complete\n");
    });

    // The designed network as a drawing: one line per record, its data attached.
    cad::CadApp app;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    model::ProjectData scratch;
    cad::CadDoc* doc = model::ConnectCad(scratch, app, reporter, prompter);
    d.LineEntities.assign(static_cast<std::size_t>(d.LineCount) + 1, 0);
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
        cad::Line line = doc->ModelSpace().AddLine({s.X1, s.Y1, s.GrUp}, {s.X2, s.Y2, s.GrDown});
        line.SetLayer("sewer");
        line.SetXData(model::LineXDataFromRecord(s));
        d.LineEntities[static_cast<std::size_t>(i)] = line.Handle();
    }
    doc->SaveAs(dir / "designed-32767.dxf");
    model::ApplyDefaultColumnSets(d.OutputConfig);
    d.OutputConfig.LinesPerPage() = 50;
    d.Settings.Titles[1] = "BENCH";

    tables::GridControl grid({d, doc, reporter, prompter});
    const double open = Best(3, [] {}, [&] { grid.ShowSewerTable(); });
    const double function = Best(3, [&] { grid.ShowSewerTable(); }, [&] {
        grid.OpenColumnFunction();
        grid.ApplyColumnFunction(12, " *", 0, "1.5");   // the slope column
    });
    if (!prompter.shown.empty()) std::printf("stores failed: %s\n", prompter.shown.front().text.c_str());
    const double typed = Best(3, [&] {
        grid.ShowSewerTable();
        grid.MakeUndoBuffer();
        grid.MoveTo(2, 14);
        grid.SetBoxText("2.345", 5);
    }, [&] { grid.MoveTo(3, 14); });
    const double refill = Best(3, [&] {
        grid.ShowSewerTable();
        const model::RecordsChange change(d);
        d.SewerLines[1].Mindep += 0.5f;
    }, [&] { grid.RefreshFromRecords(); });
    const double report = Best(3, [] {}, [&] {
        if (!tables::WriteOutputFile(d, doc, reporter, prompter)) std::printf("report failed\n");
    });
    grid.ShowSewerTable();
    const double copy = Best(3, [] {}, [&] { tables::WriteGridWorkbook(grid, dir / "grid.xlsx"); });

    std::printf("%d lines; one Solve %.3f s\n", d.LineCount, solve);
    auto show = [&](const char* what, double s) {
        std::printf("  %-44s %7.3f s  = %.2f Solve %s\n", what, s, s / solve, s < solve ? "(goal met)" : "(GOAL MISSED)");
    };
    show("open the line table (model build)", open);
    show("column function over all rows (slope * 1.5)", function);
    show("a typed cell left (stored, an undo step)", typed);
    show("the open table filled again from the records", refill);
    show("output report (5 tables)", report);
    show("grid copy to a workbook", copy);
    std::printf("report %.1f MB, workbook %.1f MB\n", static_cast<double>(fs::file_size(dir / "designed-32767.prn")) / 1e6,
                static_cast<double>(fs::file_size(dir / "grid.xlsx")) / 1e6);
    return 0;
}
