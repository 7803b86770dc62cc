#pragma once
// Length of the designed pipes (per diameter-table row) and canals (per
// canal-table row) in eight depth bands below ground, with the mean depth
// of the part of the lines lying in each band. The pipe summary goes to the
// depth report file beside the drawing and to the log, the canal summary to
// the log only.

#include <string>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/project_data.h"

namespace talvo::tables {

// One row's figures as the passes accumulate them.
struct DepthRow {
    float Size = 0;        // diameter (mm) or bed width
    float BaseDepth = 0;
    std::array<float, 8> Len{};
    std::array<float, 8> Sum{};
    float TotalLen = 0;
    float ExistLen = 0;
    float MeanDepth(int band) const;   // band 0..7; 0 without length
};

// A line no table row serves: without size (0), or with a size beyond the
// table's last row. It is listed apart, never under a size.
struct UnservedLine {
    std::string name;   // by its manholes
    float Size = 0;
    float Len = 0;
};

struct DepthSummary {
    std::vector<DepthRow> rows;          // the rows reported, from table row 1
    std::vector<std::string> skipped;    // lines left out, by manhole names
    std::vector<UnservedLine> unserved;
    // Lines left out whole, as TooLargeToPrintText names them: a length, level
    // or depth too large for its column (a ground level of 1E30 typed in
    // the SEWER table) gives no depth to sum.
    std::vector<std::string> tooLarge;
};

// The first value of line record `s` that the depth report reads (its
// length, levels and depths, fields 40 to 44) and that its column of the
// SEWER table cannot print; 0 when every one prints.
int FieldTooLargeToPrint(const model::SewerLine& s);
// "The Gr.Elv. Up of line 5 (A-B) is too large to print in its column",
// naming the column by its headers.
std::string TooLargeToPrintText(const model::ProjectData& data, std::int32_t line, int field);
// Every line, pipe or canal, with such a value, as TooLargeToPrintText names it.
std::vector<std::string> LinesTooLargeToPrint(const model::ProjectData& data);

// Runs the pass over the pipes (canals = false) or the canals and returns
// rows 1..last; the records are only read (codes compare in upper case).
DepthSummary SummariseDepths(const model::ProjectData& data, bool canals);

// The depth report file's text (CR LF line ends, a form feed at the end);
// the lines no row serves follow the rows.
std::string DepthReportText(const DepthSummary& summary);
// The log lines of a summary (after the first lines).
std::vector<std::string> DepthLogLines(const DepthSummary& summary);

// The report's name: the project name, or the drawing's name up to its
// first "." when the project has none, and ".out".
std::string DepthReportFileName(const model::ProjectData& data, const cad::CadDoc& doc);

// The pipe pass: writes the file beside the drawing, then logs "Length of
// Pipe in Depth :" and the rows. A file that cannot be written is told in a
// message box and in the log, which still gets the figures; false then.
bool WriteDepthReport(const model::ProjectData& data, cad::CadDoc* doc, cad::Reporter& reporter, cad::Prompter& prompter);
// The canal pass, to the log only.
void LogCanalDepths(const model::ProjectData& data, cad::Reporter& reporter);

}  // namespace talvo::tables
