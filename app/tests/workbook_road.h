#pragma once
// The road from the grid's "Set EXCEL" to the synchronisation back, as the
// panel's tests take it: the column set laid out as the synchronisation
// window reads a sheet, a workbook saved again (with cells changed) by
// another program, and "OK" of the window.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/tests/sample_session.h"
#include "excel/exchange.h"
#include "model/config_file.h"
#include "tables/grid_control.h"
#include "tables/grid_workbook.h"

namespace talvo::app::testing {

// The column set "Custom" laid out as the synchronisation window reads a
// sheet by default: A From, B To, C and D ground, E length, I Area2, K Dia,
// L Slope, N and O inverts; the columns between stay empty.
// (The grid reads the column sets from the configuration file.)
inline void LayOutAsTheWindowReads(model::ProjectData& d) {
    const int fields[] = {1, 2, 37, 38, 40, 0, 0, 0, 3, 0, 31, 32, 0, 41, 42};
    for (int i = 1; i <= 20; ++i) d.OutputConfig.At(5, i) = static_cast<std::int16_t>(i <= 15 ? fields[i - 1] : 0);
    model::ConfigFile(d.ConfigPath).WriteOutputConfig(d.OutputConfig);
}
inline constexpr int kSlopeColumn = 12;

// "Set EXCEL" of the custom column set: the workbook written.
inline std::filesystem::path WriteWorkbook(SampleSession& sample) {
    model::ProjectData& d = sample.s.data;
    LayOutAsTheWindowReads(d);
    tables::GridControl grid({d, sample.s.doc, sample.reporter, sample.prompter});
    grid.ShowColumnSet(6);
    return tables::CopyGridToWorkbook(grid, sample.folder);
}

inline int RunScript(const std::string& script, const std::string& args) {
    const std::string cmd = std::string(TALVO_PYTHON) + " '" + TALVO_SOURCE_DIR + "/app/tests/" + script + "' " + args;
    return std::system(cmd.c_str());
}

// "OK" of the synchronisation window on `book`.
inline excel::ExchangeOutcome Synchronise(SampleSession& sample, const std::filesystem::path& book,
                                          excel::ExchangeMode mode) {
    excel::ExchangeRequest request;
    request.mode = mode;
    request.workbook = book.string();
    // As the window's "OK" runs it: the records move on in one scope.
    const model::RecordsChange change(sample.s.data);
    excel::ExcelContext ctx{sample.s.data, sample.s.doc, sample.reporter, sample.prompter, sample.esc};
    return excel::RunExchange(ctx, request).outcome;
}

inline bool Logged(const cad::MemoryReporter& r, const std::string& line) {
    return std::find(r.logLines.begin(), r.logLines.end(), line) != r.logLines.end();
}

}  // namespace talvo::app::testing
