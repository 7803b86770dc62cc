#pragma once
// The grid copied into a new spreadsheet workbook (.xlsx): sheet row i holds
// grid row i - 1 and sheet column j grid column j (the record-number column
// is left out); every cell is the grid's text followed by one blank, as text.

#include <filesystem>

#include "tables/grid_control.h"

namespace talvo::tables {

// Writes the workbook through the host's replacing file (a temporary file
// beside it, synced, then renamed into place). Throws std::runtime_error
// with the library's or the system's reason; a workbook already there then
// stays as it was and no temporary file is left.
void WriteGridWorkbook(const GridControl& grid, const std::filesystem::path& path);

}  // namespace talvo::tables
