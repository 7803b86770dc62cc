#pragma once
// The list of network lines on a worksheet: one line per row from the start
// row down, the From column deciding where the list ends and which rows are
// skipped, the taken fields read from their columns.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "excel/column_map.h"
#include "excel/xlsx_reader.h"

namespace talvo::excel {

// The columns of the fields as whole numbers (1 = A) and whether each is taken.
struct FieldColumns {
    std::array<std::int32_t, kImportFieldCount> column{};
    std::array<bool, kImportFieldCount> taken{};
};
// From the boxes: a column that is not a whole column number of the sheet
// (0, negative, fractional, beyond XFD) becomes 0, which reads nothing.
FieldColumns ColumnsOf(const ColumnMap& map);

// One line of the list: the names as text, every other field as a number;
// a field not taken stays empty or 0.
struct ImportRow {
    std::int32_t sheetRow = 0;
    std::string from, to;
    std::array<double, kImportFieldCount> value{};
};

// The cell's value as text ("12.5", "TRUE", a text as it stands).
std::string CellText(const CellValue& cell);
// The number a numeric field takes from the cell: the number at the start of
// its text, 0 when there is none.
double CellNumber(const CellValue& cell);

// Reads the list from `startRow` (>= 1). The list ends after the sheet's
// last used row, at a From cell holding exactly "END", or at a blank From
// cell followed by another; a blank From cell followed by a filled one is
// skipped. `progress(row, lastRow)` is told of each row tried.
std::vector<ImportRow> ReadRowList(const Worksheet& sheet, std::int32_t startRow, const FieldColumns& columns,
                                   const std::function<void(std::int32_t, std::int32_t)>& progress = {});

}  // namespace talvo::excel
