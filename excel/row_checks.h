#pragma once
// What the sheet's rows must give before any record changes: every row its
// end points (the import joins its lines by them), and no value too large
// for the single-precision field it fills. A row that fails either is named
// by sheet and row, so the engineer can mend the workbook and run again.

#include <optional>
#include <string>
#include <vector>

#include "common/row_ranges.h"
#include "excel/import_sheet.h"

namespace talvo::excel {

// The rows that lack one of X1, Y1, X2, Y2 (its cell blank or no number, or
// the field not taken or given no column of the sheet), grouped by the
// coordinates they lack: "rows 3 to 67 of sheet "Lines" give no
// coordinates (X1, Y1, X2, Y2)", one entry per group. Empty when every row
// gives all four.
std::vector<std::string> RowsWithoutCoordinates(const std::vector<ImportRow>& rows, const FieldColumns& columns,
                                                const std::string& sheet);

// The coordinate fields not taken from the sheet at all, as the log names
// them ("X1, Y1"); empty when all four are taken from a column.
std::string CoordinatesNotTaken(const FieldColumns& columns);

// The first cell whose number is too large for the field it fills:
// "row 5, column K (Dia) of sheet "Lines" holds 1E+39, too large for its
// field". nullopt when every value fits.
std::optional<std::string> ValueTooLarge(const std::vector<ImportRow>& rows, const FieldColumns& columns,
                                         const std::string& sheet);

// Sheet rows as the log lists them: "3 to 67", "3, 5 and 9 to 12".
using common::RowRanges;

}  // namespace talvo::excel
