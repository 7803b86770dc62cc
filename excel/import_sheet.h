#pragma once
// The list of network lines on a worksheet: one line per row from the start
// row down, the From column deciding where the list ends and which rows are
// skipped, the taken fields read from their columns.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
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
// Whether field k is taken and read from a column of the sheet.
bool FromColumn(const FieldColumns& columns, int k);
// Field k's caption as the log names it ("Gr.El.From").
std::string FieldCaption(int k);

// A cell of a number field that holds no number, with its text.
struct RefusedCell {
    int field = 0;
    std::string text;
};

// One line of the list: the names as text, every other field as a number;
// a field not taken stays empty or 0. A taken field whose cell is blank, or
// holds no number, reads 0 and has its bit (1 << field) in `blank` or
// `refused`: the sheet gives no value for it.
struct ImportRow {
    std::int32_t sheetRow = 0;
    std::string from, to;
    std::array<double, kImportFieldCount> value{};
    std::uint32_t blank = 0;
    std::uint32_t refused = 0;
    std::vector<RefusedCell> refusedCells;   // in field order

    bool Given(int field) const { return !((blank | refused) & (1u << field)); }
};

// The cell's value as text ("12.5", "TRUE", a text as it stands).
std::string CellText(const CellValue& cell);
// Whether the cell gives a field nothing: empty, or a text of blanks, tabs
// and line breaks only.
bool BlankCell(const CellValue& cell);
// The number a number field takes from the cell: a number, or a text that is
// one number, alone or followed after a blank by a unit of letters ("12.5",
// "12.5 m"). nullopt for any other text ("abc", "12,5", "1 2", "12.5m"), a
// truth value or an error, which would otherwise read as a number they do
// not hold. A blank cell gives 0.
std::optional<double> CellNumber(const CellValue& cell);

// How the list ended, and the rows it skipped on its way.
struct ListShape {
    enum class End { SheetEnd, EndText, BlankRows } end = End::SheetEnd;
    std::int32_t endRow = 0;              // the "END" row, or the first of the two blank ones
    std::vector<std::int32_t> skipped;    // rows with a blank From cell, in order
};

// Reads the list from `startRow` (>= 1). The list ends after the sheet's
// last used row, at a From cell holding exactly "END", or at a blank From
// cell followed by another; a blank From cell followed by a filled one is
// skipped. `progress(row, lastRow)` is told of each row tried; `shape`,
// when given, learns how the list ended and which rows it skipped.
std::vector<ImportRow> ReadRowList(const Worksheet& sheet, std::int32_t startRow, const FieldColumns& columns,
                                   const std::function<void(std::int32_t, std::int32_t)>& progress = {},
                                   ListShape* shape = nullptr);

}  // namespace talvo::excel
