// The spreadsheet exchange on a network of 32,767 lines, in one run:
// - the import's read of the workbook (archive, XML, the row list and the
//   records) beside openpyxl's load of the same workbook, timed inside
//   Python around load_workbook alone;
// - the synchronisation (matching every drawing line with its row and
//   writing its as-built data) by names and by both end points, beside one
//   Solve of the same network.
// The workbook is written by openpyxl from the designed network. Our figures
// are the best of three runs; openpyxl's is one load.
//
// usage: excel_bench [folder for the generated files]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cad/cad_app.h"
#include "cad/entities/line.h"
#include "engine/commands.h"
#include "engine/services.h"
#include "test_support/tree_network.h"
#include "excel/exchange.h"
#include "excel/import_sheet.h"
#include "excel/xlsx_reader.h"
#include "model/xdata_formats.h"

namespace {

using namespace talvo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

template <class F>
double Best(int runs, F&& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, Seconds(t0));
    }
    return best;
}

void WriteCsv(const model::ProjectData& d, const fs::path& path) {
    std::ofstream out(path);
    out << "Network\nFrom,To\n";
    char buf[64];
    auto num = [&](double v) {
        std::snprintf(buf, sizeof buf, "%.9g", v);
        // Whole numbers keep a point so the writer stores them as numbers.
        std::string s = buf;
        if (s.find_first_of(".eE") == std::string::npos) s += ".0";
        return s;
    };
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
        out << s.St1.Content() << "," << s.St2.Content() << "," << num(s.GrUp) << "," << num(s.GrDown) << ","
            << num(s.Len) << ",,,," << num(s.AreaSub) << ",," << num(s.Dia) << "," << num(s.Slope) << ",,"
            << num(s.InvUp) << "," << num(s.InvDown) << ",,,," << num(s.X1) << "," << num(s.Y1) << "," << num(s.X2)
            << "," << num(s.Y2) << "\n";
    }
    out << "END\n";
}

std::string Run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "talvo-excel-bench";
    fs::create_directories(dir);
    const int lines = 32767;
    const std::string script = std::string(TALVO_SOURCE_DIR) + "/excel/tests/workbooks.py";

    model::ProjectData fresh;
    engine::testing::GenerateTreeNetwork(fresh, {lines, 2024, false});
    model::ProjectData designed;
    const double solve = Best(3, [&] {
        designed = fresh;
        engine::MemoryServices sv;
        if (!engine::Solve(designed, sv.services).completed) std::printf("the network was not solved\n");
    });
    for (std::int32_t i = 1; i <= designed.LineCount; ++i) {
        model::SewerLine& s = designed.SewerLines[static_cast<std::size_t>(i)];
        for (float* v : {&s.X1, &s.Y1, &s.X2, &s.Y2}) *v = std::nearbyint(*v);
    }

    const fs::path csv = dir / "network.csv", book = dir / "network.xlsx";
    WriteCsv(designed, csv);
    if (std::system((std::string(TALVO_PYTHON) + " '" + script + "' csv '" + csv.string() + "' '" + book.string() + "'").c_str()) != 0) {
        std::printf("openpyxl could not write the workbook\n");
        return 1;
    }
    std::printf("workbook: %d lines, %.1f MB, written by openpyxl\n", lines, static_cast<double>(fs::file_size(book)) / 1e6);

    // Our import's read: the workbook into the row list and the records.
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::NeverEsc esc;
    const excel::FieldColumns columns = excel::ColumnsOf(excel::ColumnMap());
    std::vector<excel::ImportRow> rows;
    model::ProjectData imported = fresh;
    const double read = Best(3, [&] {
        const excel::Workbook wb = excel::Workbook::Open(book);
        const excel::Worksheet ws = wb.ReadSheet(wb.Sheets()[wb.ActiveSheet()].name);
        rows = excel::ReadRowList(ws, 3, columns);
        excel::ExcelContext ctx{imported, nullptr, reporter, prompter, esc};
        excel::ImportLines(ctx, rows, columns);
    });
    std::printf("our import (read, list, records): %8.3f s  %zu rows\n", read, rows.size());

    const std::string loaded = Run(std::string(TALVO_PYTHON) + " '" + script + "' load '" + book.string() + "'");
    double openpyxl = 0;
    long maxRow = 0;
    if (std::sscanf(loaded.c_str(), "%lf %ld", &openpyxl, &maxRow) != 2) {
        std::printf("openpyxl could not load the workbook: %s\n", loaded.c_str());
        return 1;
    }
    std::printf("openpyxl load_workbook:           %8.3f s  %ld rows\n", openpyxl, maxRow);

    // The drawing of the same lines, as Get Data would have loaded them.
    cad::CadApp app;
    cad::CadDoc& doc = app.NewDocument();
    doc.Layers().Add("SEWER");
    model::ProjectData drawingLines = designed;
    for (std::int32_t j = 1; j <= drawingLines.LineCount; ++j) {
        const model::SewerLine& s = drawingLines.SewerLines[static_cast<std::size_t>(j)];
        cad::Line l = doc.ModelSpace().AddLine({s.X1, s.Y1, s.GrUp}, {s.X2, s.Y2, s.GrDown});
        l.SetLayer("SEWER");
        l.SetXData(model::LineXDataFromRecord(s));
        drawingLines.LineEntities[static_cast<std::size_t>(j)] = l.Handle();
    }
    double sync[2] = {0, 0};
    std::int32_t matched[2] = {0, 0};
    const excel::ExchangeMode modes[2] = {excel::ExchangeMode::From, excel::ExchangeMode::X1Y1X2Y2};
    for (int m = 0; m < 2; ++m) {
        excel::ColumnMap map;
        excel::ForceKeyFields(modes[m], map);
        const excel::FieldColumns keyed = excel::ColumnsOf(map);
        sync[m] = Best(3, [&] {
            excel::ExcelContext ctx{drawingLines, &doc, reporter, prompter, esc};
            matched[m] = excel::SynchroniseLines(ctx, rows, keyed, modes[m]);
        });
    }
    std::printf("solve of the network:             %8.3f s\n", solve);
    std::printf("synchronise by Manhole From:      %8.3f s  %d lines matched\n", sync[0], matched[0]);
    std::printf("synchronise by X1,Y1- X2-Y2:      %8.3f s  %d lines matched\n", sync[1], matched[1]);
    std::printf("\nopenpyxl load / our import:        %6.1f  (goal: at least 10)\n", openpyxl / read);
    std::printf("synchronise by names / solve:      %6.3f  (goal: below 1)\n", sync[0] / solve);
    std::printf("synchronise by points / solve:     %6.3f  (goal: below 1)\n", sync[1] / solve);

    // The whole of "OK" for scale: read, import or synchronise, check pass.
    excel::ExchangeRequest request;
    request.workbook = book.string();
    model::ProjectData whole = fresh;
    excel::ExcelContext ctx{whole, nullptr, reporter, prompter, esc};
    auto t0 = Clock::now();
    const excel::ExchangeResult r = excel::RunExchange(ctx, request);
    std::printf("whole import with its check pass:  %.3f s (%s)\n", Seconds(t0),
                r.outcome == excel::ExchangeOutcome::Completed ? "completed" : "stopped");
    // The check pass judges the imported network under fresh project
    // defaults; what it said is shown, not judged, here.
    std::printf("  %zu message boxes; last log line: %s\n", prompter.MessageTexts().size(),
                reporter.logLines.empty() ? "" : reporter.logLines.back().c_str());
    return 0;
}
