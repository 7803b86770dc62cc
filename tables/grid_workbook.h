#pragma once
// The grid copied into a new spreadsheet workbook (.xlsx): sheet row i holds
// grid row i - 1 and sheet column j grid column j (the record-number column
// is left out). A cell whose text reads as a plain decimal number is written
// as that number, as a spreadsheet program takes a typed or pasted text,
// shown with the decimals of the grid's text; where the cell shows its
// record, it holds the record's own value (a slope 0.0021333 shown as
// 0.0021), so that the workbook read back untouched changes no record.
// Every other cell, and every cell of a column of names or codes, is the
// grid's text followed by one blank, as text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tables/grid_control.h"

namespace talvo::tables {

// The number a spreadsheet program takes `text` as: blanks at both ends
// aside, an optional sign, digits with at most one decimal point and an
// optional exponent ("0.109", "-.5", "12.", "1E3", "0012"). Anything else
// (dates, fractions, thousands separators, percentages, "inf", a number
// beyond a double) is no number, so its text is kept as it stands.
std::optional<double> SheetNumber(std::string_view text);

// Whether column c of the grid shows a field that is a name or a code
// (manhole names, lateral names, conduit type, option code): such cells
// stay text, so that a manhole "0012" keeps its name.
bool TextColumn(const GridControl& grid, std::int32_t c);

// Writes the workbook through the host's replacing file (a temporary file
// beside it, synced, then renamed into place). Throws std::runtime_error
// with the library's or the system's reason; a workbook already there then
// stays as it was and no temporary file is left.
void WriteGridWorkbook(GridControl& grid, const std::filesystem::path& path);

// "Set EXCEL": the grid written to a new workbook
// "talvo-grid-<yyyyMMdd-HHmmss-zzz>.xlsx" (local time) in `folder`, with a
// count "-2", "-3", ... before ".xlsx" where that name is taken. The name is
// taken exclusively: no file already there, nor one another process puts
// there meanwhile, is ever replaced. Each copy has a name of its own, so
// the temporary file of a copy killed halfway is never cleared by a later
// copy of the same name: the temporary files of earlier copies in `folder`
// whose process no longer runs are removed first (only regular files of
// this user named exactly as a copy's temporary file). The grid is filled
// again first where the records changed since it was, so the copy holds the
// records as they are. Returns the workbook's path; throws as
// WriteGridWorkbook.
std::filesystem::path CopyGridToWorkbook(GridControl& grid, const std::filesystem::path& folder);

// Where "Set EXCEL" writes: beside the drawing where it has a folder (one
// saved at least once), else in `temporary`, the system's temporary folder.
struct WorkbookPlace {
    std::filesystem::path folder;
    bool temporary = false;
};
WorkbookPlace WorkbookFolder(const std::filesystem::path& drawingFolder, const std::filesystem::path& temporary);

// The log line after a copy: where it lies, that a copy in the temporary
// folder may be lost, and whether the desktop was asked to open it (`asked`)
// or nothing here opens spreadsheets.
std::string WorkbookCopiedMessage(const std::filesystem::path& path, bool temporary, bool asked);

// The log line when the desktop's opener of a copy ended with an error
// (`why`, the opener's reason).
std::string WorkbookNotOpenedMessage(const std::filesystem::path& path, std::string_view why);

}  // namespace talvo::tables
