// The workbook reader on the workbooks that matter for its speed and its
// memory, each read in a child process so that its peak memory is its own:
// - a dense sheet of 32,767 rows x 40 columns (52 MB of sheet XML), opened
//   and every row's values read, beside openpyxl's read-only mode iterating
//   every row's values in the same run;
// - hostile sheets: 250 MB of tiny elements zipped small, 21 million cells,
//   1,048,576 rows, and the most valued cells the part cap lets through.
// Prints time and peak memory (ru_maxrss of the child) of each.
//
// usage: xlsx_read_bench [folder for the workbooks] [dense-only]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "excel/xlsx_reader.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace talvo::excel;

const std::string kScript = std::string(TALVO_SOURCE_DIR) + "/bench/excel/workbooks_bench.py";

std::string Run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

fs::path Make(const fs::path& dir, const std::string& name, const std::string& args) {
    const fs::path book = dir / (name + ".xlsx");
    if (!fs::exists(book)) {
        std::fflush(stdout);
        const std::string cmd = std::string(TALVO_PYTHON) + " '" + kScript + "' " + args + " '" + book.string() + "'";
        if (std::system(cmd.c_str()) != 0) std::printf("could not write %s\n", book.c_str());
    }
    return book;
}

struct Outcome {
    double seconds = 0;
    double cpu = 0;   // user and system time of the child
    double peakMB = 0;
    std::string said;   // what the read gave: cells and rows, or the refusal
};

// Open, read the active sheet, and take every row's values, as the import does.
std::string ReadEveryRow(const fs::path& book) {
    try {
        const auto t0 = Clock::now();
        const Workbook wb = Workbook::Open(book);
        const Worksheet ws = wb.ReadSheet(wb.Sheets()[wb.ActiveSheet()].name);
        const double open = std::chrono::duration<double>(Clock::now() - t0).count();
        double sum = 0;
        std::size_t texts = 0;
        for (std::int32_t r = 1; r <= ws.LastRow(); ++r)
            for (std::int32_t c = 1; c <= ws.LastColumn(); ++c) {
                const CellValue v = ws.Cell(r, c);
                if (v.kind == CellKind::Number) sum += v.number;
                else if (v.kind == CellKind::Text) texts += v.text.size();
            }
        char buf[200];
        std::snprintf(buf, sizeof buf, "read: %d rows x %d columns, %zu cells (sum %.6g, %zu text bytes; sheet read in %.2f s)",
                      ws.LastRow(), ws.LastColumn(), ws.CellCount(), sum, texts, open);
        return buf;
    } catch (const WorkbookError& e) {
        std::string m = e.what();
        const std::size_t at = m.find(" is refused: ");
        return "refused: " + (at == std::string::npos ? m : m.substr(at + 13));
    }
}

Outcome InChild(const fs::path& book) {
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return {};
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFd[0]);
        const auto t0 = Clock::now();
        const std::string said = ReadEveryRow(book);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        const std::string line = std::to_string(s) + " " + said;
        if (write(pipeFd[1], line.data(), line.size()) < 0) _exit(1);
        _exit(0);
    }
    close(pipeFd[1]);
    std::string line;
    char buf[512];
    ssize_t n;
    while ((n = read(pipeFd[0], buf, sizeof buf)) > 0) line.append(buf, static_cast<std::size_t>(n));
    close(pipeFd[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Outcome o;
    o.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    o.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const std::size_t space = line.find(' ');
    o.seconds = std::atof(line.c_str());
    o.said = space == std::string::npos ? "the child failed" : line.substr(space + 1);
    return o;
}

double SheetMB(const fs::path& book) {
    return std::atof(Run(std::string(TALVO_PYTHON) + " '" + kScript + "' sheet-bytes '" + book.string() + "'").c_str()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "talvo-xlsx-bench";
    const bool denseOnly = argc > 2 && std::strcmp(argv[2], "dense-only") == 0;
    fs::create_directories(dir);

    const fs::path dense = Make(dir, "dense", "dense 32767 40");
    const double sheetMB = SheetMB(dense);
    std::printf("dense workbook: %.1f MB, %.1f MB of sheet XML\n", static_cast<double>(fs::file_size(dense)) / 1e6,
                sheetMB);
    Outcome best;
    best.seconds = 1e300;
    for (int i = 0; i < 3; ++i) {
        const Outcome o = InChild(dense);
        const double peak = std::max(best.peakMB, o.peakMB);
        if (o.seconds < best.seconds) best = o;
        best.peakMB = peak;
    }
    std::printf("our reader (best of 3):   %8.3f s  (cpu %.3f s)  peak %7.1f MB  %s\n", best.seconds, best.cpu,
                best.peakMB, best.said.c_str());
    const std::string py = Run(std::string(TALVO_PYTHON) + " '" + kScript + "' openpyxl '" + dense.string() + "'");
    double openpyxl = 0, openpyxlCpu = 0;
    long rows = 0;
    if (std::sscanf(py.c_str(), "%lf %lf %ld", &openpyxl, &openpyxlCpu, &rows) != 3) {
        std::printf("openpyxl could not read the workbook: %s\n", py.c_str());
        return 1;
    }
    std::printf("openpyxl read-only:       %8.3f s  (cpu %.3f s)  %ld rows\n", openpyxl, openpyxlCpu, rows);
    std::printf("openpyxl / our reader:    %8.1f  (cpu: %.1f; goal: at least 10)\n", openpyxl / best.seconds,
                openpyxlCpu / best.cpu);
    std::printf("peak memory / sheet XML:  %8.2f  (goal: below 2)\n", best.peakMB / sheetMB);
    if (denseOnly) return 0;

    struct Hostile {
        const char* name;
        const char* args;
        const char* what;
    };
    const Hostile cases[] = {
        {"elements", "elements 250", "250 MB of tiny elements"},
        {"cells", "cells 21000000", "21 million cells"},
        {"rows", "rows 1048576", "1,048,576 rows"},
        {"valued", "valued 17000000", "17 million cells holding numbers"},
    };
    std::printf("\nhostile workbooks (workbook size, sheet XML; time and peak memory of the read):\n");
    for (const Hostile& h : cases) {
        const fs::path book = Make(dir, h.name, h.args);
        const Outcome o = InChild(book);
        std::printf("%-34s %5.2f MB zip, %5.1f MB XML: %6.2f s (cpu %5.2f s)  peak %6.1f MB  %s\n", h.what,
                    static_cast<double>(fs::file_size(book)) / 1e6, SheetMB(book), o.seconds, o.cpu, o.peakMB,
                    o.said.c_str());
    }
    return 0;
}
