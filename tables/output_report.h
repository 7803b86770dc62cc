#pragma once
// The paged output report: one table per column set Table1..Table5, one
// row per line, the lines listed branch by branch, written beside the
// drawing as "<drawing name>.prn".

#include <cstdint>
#include <string>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/project_data.h"

namespace talvo::tables {

// The lines in branch order: branch heads (no main upstream line) by
// lateral name, then line number, each followed down its branch. Lines
// that no walk reaches (links out of step) follow in line-number order.
std::vector<std::int32_t> BranchOrder(const model::ProjectData& data, cad::Reporter* progress = nullptr);

// Columns of a column set t = 1..6: the entries accepted as report fields,
// slot by slot up to the last accepted one; a refused entry before it is 0
// (an empty column).
std::vector<int> ReportColumns(const model::OutputConfig& config, int t);

// What the report and its log line say of the lines it holds after a load
// of one package: "(lines of package 2 only)"; empty when every line is loaded.
std::string LoadedLinesNote(const model::ProjectData& data);

// The report's text. `fileName` is shown in the page headers, with the
// package after a load of one; `stamp` is the date of the last Set Data
// (empty: no stamp line).
std::string OutputReportText(model::ProjectData& data, const std::string& fileName, const std::string& stamp,
                             cad::Reporter* progress = nullptr);

// The date stored by the last Set Data, or empty.
std::string LastSetStamp(cad::CadDoc& doc);

// Out To file: re-reads the column sets from the configuration file,
// writes the report beside the drawing and logs "Out to file...". Lines
// that hold no design since their load give no report. A failure
// is told in a message box and in the log ("Out to file: no report
// written: ..."), no file is left half written; false then.
bool WriteOutputFile(model::ProjectData& data, cad::CadDoc* doc, cad::Reporter& reporter, cad::Prompter& prompter);

}  // namespace talvo::tables
