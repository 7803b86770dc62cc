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
        const bool whole = c >= 1 && c <= kMaxSheetColumn && c == std::floor(c);
        out.column[static_cast<std::size_t>(k)] = whole ? static_cast<std::int32_t>(c) : 0;
        out.taken[static_cast<std::size_t>(k)] = map.taken[static_cast<std::size_t>(k)];
    }
    return out;
}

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

double CellNumber(const CellValue& cell) {
    switch (cell.kind) {
    case CellKind::Number: return cell.number;
    case CellKind::Text:
    case CellKind::Error: return common::ReadLeadingNumber(cell.text);
    default: return 0;   // empty; a boolean's text "TRUE" holds no number
    }
}

namespace {

// The From column's cell as the end and skip tests see it.
bool BlankFrom(const Worksheet& sheet, std::int32_t row, std::int32_t column) {
    return sheet.Cell(row, column).Blank();
}

}  // namespace

std::vector<ImportRow> ReadRowList(const Worksheet& sheet, std::int32_t startRow, const FieldColumns& columns,
                                   const std::function<void(std::int32_t, std::int32_t)>& progress) {
    std::vector<ImportRow> rows;
    const std::int32_t fromColumn = columns.column[kFrom];
    // A From column that is no column of the sheet gives an empty list.
    if (fromColumn < 1 || startRow < 1) return rows;
    const std::int32_t lastRow = sheet.LastRow();
    for (std::int32_t r = startRow; r <= lastRow; ++r) {
        if (progress) progress(r - 1, lastRow);
        const CellValue from = sheet.Cell(r, fromColumn);
        if (from.kind == CellKind::Text && from.text == "END") break;
        if (from.Blank()) {
            if (BlankFrom(sheet, r + 1, fromColumn)) break;
            continue;
        }
        ImportRow row;
        row.sheetRow = r;
        for (int k = 0; k < kImportFieldCount; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            if (!columns.taken[i] || columns.column[i] < 1) continue;
            const CellValue cell = sheet.Cell(r, columns.column[i]);
            if (k == kFrom || k == kTo) {
                const std::string text = CellText(cell);
                (k == kFrom ? row.from : row.to) = std::string(common::Trim(text));
            } else {
                row.value[i] = CellNumber(cell);
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace talvo::excel
