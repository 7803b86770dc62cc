/*
 * Turns the window's column choices into sheet column numbers and reads a worksheet's rows into
 * ImportRow records. ColumnsOf makes the FieldColumns that ReadRowList works from. In each row the
 * From cell is judged first, as end mark, gap or line; then the taken cells go through BlankCell,
 * and the filled ones through CellText for the two names or CellNumber for the rest. A cell that
 * gives no number is noted in its row and does not stop the reading.
 */
#include "excel/import_sheet.h"

#include <cmath>

#include "common/leading_number.h"
#include "common/print_form.h"
#include "common/text.h"

namespace talvo::excel {

FieldColumns ColumnsOf(const ColumnMap& map) {
    FieldColumns out;
    for (int k = 0; k < kImportFieldCount; ++k) {
        const double c = map.Column(k);
        // The range is tested before the cast below, so a huge value cannot overflow the
        // conversion, and NaN fails the first comparison. 28 stays 28; 2.5 fails the floor test
        // and becomes 0.
        const bool whole = c >= 1 && c <= kMaxSheetColumn && c == std::floor(c);
        out.column[static_cast<std::size_t>(k)] = whole ? static_cast<std::int32_t>(c) : 0;
        out.taken[static_cast<std::size_t>(k)] = map.taken[static_cast<std::size_t>(k)];
    }
    return out;
}

bool FromColumn(const FieldColumns& columns, int k) {
    const auto i = static_cast<std::size_t>(k);
    return columns.taken[i] && columns.column[i] >= 1;
}

std::string FieldCaption(int k) { return std::string(common::Trim(ImportFields()[static_cast<std::size_t>(k)].caption)); }

std::string CellText(const CellValue& cell) {
    switch (cell.kind) {
    case CellKind::Empty: return {};
    case CellKind::Number: return common::PlainForm(cell.number, common::Precision::Double);
    case CellKind::Boolean: return cell.number != 0 ? "TRUE" : "FALSE";
    case CellKind::Text:
    case CellKind::Error: return std::string(cell.text);
    }
    return {};
}

namespace {

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A text that is one number, or one number, blanks and a unit of letters.
std::optional<double> NumberText(std::string_view text) {
    // Three marks move from right to left. In "12.5 m " end stops at 6 behind the unit, unit at 5
    // before it and number at 4 before the blank, so "12.5" is read.
    std::size_t unit = text.size();
    while (unit > 0 && Space(text[unit - 1])) --unit;
    const std::size_t end = unit;
    while (unit > 0 && Letter(text[unit - 1])) --unit;
    std::size_t number = unit;
    while (number > 0 && (text[number - 1] == ' ' || text[number - 1] == '\t')) --number;
    // Needs both letters and a blank before them. "12.5m" has no blank, so the whole text goes to
    // ReadWholeNumber, letters included.
    if (unit < end && number < unit) return common::ReadWholeNumber(text.substr(0, number));
    return common::ReadWholeNumber(text);
}

}  // namespace

bool BlankCell(const CellValue& cell) {
    if (cell.kind == CellKind::Empty) return true;
    if (cell.kind != CellKind::Text) return false;
    for (const char c : cell.text)
        if (!Space(c)) return false;
    return true;
}

std::optional<double> CellNumber(const CellValue& cell) {
    // A caller that must tell a blank cell from a written 0 tests BlankCell first, as ReadRowList
    // does.
    if (BlankCell(cell)) return 0.0;
    switch (cell.kind) {
    case CellKind::Number: return cell.number;
    case CellKind::Text: return NumberText(cell.text);
    default: return std::nullopt;   // a truth value or an error ("#N/A")
    }
}

namespace {

// The From column's cell as the end and skip tests see it.
bool BlankFrom(const Worksheet& sheet, std::int32_t row, std::int32_t column) {
    return sheet.Cell(row, column).Blank();
}

}  // namespace

std::vector<ImportRow> ReadRowList(const Worksheet& sheet, std::int32_t startRow, const FieldColumns& columns,
                                   const std::function<void(std::int32_t, std::int32_t)>& progress,
                                   ListShape* shape) {
    std::vector<ImportRow> rows;
    ListShape local;
    ListShape& out = shape ? *shape : local;
    // Clears what an earlier reading left in the caller's shape, so old skipped rows do not mix
    // with this list's.
    out = {};
    const std::int32_t fromColumn = columns.column[kFrom];
    // A From column that is no column of the sheet gives an empty list.
    if (fromColumn < 1 || startRow < 1) return rows;
    const std::int32_t lastRow = sheet.LastRow();
    for (std::int32_t r = startRow; r <= lastRow; ++r) {
        if (progress) progress(r - 1, lastRow);
        const CellValue from = sheet.Cell(r, fromColumn);
        if (from.kind == CellKind::Text && from.text == "END") {
            out.end = ListShape::End::EndText;
            out.endRow = r;
            break;
        }
        if (from.Blank()) {
            // In a sheet used to row 10, a blank row 6 before a filled row 7 goes to skipped; with
            // 6 and 7 both blank the list ends with endRow 6.
            if (BlankFrom(sheet, r + 1, fromColumn)) {
                // Blank to the sheet's end is no gap in the list.
                if (r < lastRow) {
                    out.end = ListShape::End::BlankRows;
                    out.endRow = r;
                }
                break;
            }
            out.skipped.push_back(r);
            continue;
        }
        ImportRow row;
        row.sheetRow = r;
        for (int k = 0; k < kImportFieldCount; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            // A field passed over here gets neither the blank nor the refused bit, so Given
            // answers true for it although its value is 0. Ask FromColumn as well before using a
            // value.
            if (!columns.taken[i] || columns.column[i] < 1) continue;
            const CellValue cell = sheet.Cell(r, columns.column[i]);
            if (BlankCell(cell)) {
                row.blank |= 1u << k;
            } else if (k == kFrom || k == kTo) {
                const std::string text = CellText(cell);
                (k == kFrom ? row.from : row.to) = std::string(common::Trim(text));
            } else if (const std::optional<double> number = CellNumber(cell)) {
                row.value[i] = *number;
            } else {
                row.refused |= 1u << k;
                row.refusedCells.push_back({k, CellText(cell)});
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace talvo::excel
