#pragma once
// The grid copied into a new spreadsheet workbook (.xlsx): sheet row i holds
// grid row i - 1 and sheet column j grid column j (the record-number column
// is left out); every cell is the grid's text followed by one blank, as text.

#include <filesystem>

#include "tables/grid_control.h"

namespace talvo::tables {

// Writes the workbook through a temporary file and a rename. Throws
// std::runtime_error with the library's message; no file is left then.
void WriteGridWorkbook(const GridControl& grid, const std::filesystem::path& path);

}  // namespace talvo::tables
