#pragma once
// Where the reports go and how they are written: beside the drawing, under
// a name made from the drawing's, through a temporary file and a rename so
// that a failure never leaves a half-written report.

#include <filesystem>
#include <string>
#include <string_view>

#include "cad/cad_doc.h"

namespace talvo::tables {

// The output report's file name for a drawing name: the name up to and
// including its first "." and "prn" ("Plan A.dwg" gives "Plan A.prn"); a
// name without a dot gets ".prn" appended ("plan" gives "plan.prn").
std::string OutputReportFileName(std::string_view documentName);

// The drawing's name up to its first "." ("plan.v2.dxf" gives "plan").
std::string DocumentStem(std::string_view documentName);

// `fileName` in the folder of `doc`. Throws std::runtime_error with a
// message for the user when the drawing has no folder (never saved), or
// when the name is empty or would leave the folder.
std::filesystem::path ReportPathBeside(const cad::CadDoc& doc, std::string_view fileName);

// Writes `bytes` through a temporary file beside `path` and a rename.
// Throws std::runtime_error naming the file; the target is then as it was
// and no temporary file is left.
void WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes);

}  // namespace talvo::tables
