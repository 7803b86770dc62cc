/*
 * Tests the rows read from a sheet against the columns taken for them and returns the findings as
 * text, changing no record. Missing coordinates are kept as a mask with bit k for import field k;
 * the mask groups the rows and is then turned back into captions. Oversized numbers are found by
 * trying the conversion that the copy into a record uses, so test and copy agree on what fits. An
 * empty list, an empty string or nullopt means there is nothing to tell.
 */
#include "excel/row_checks.h"

#include <cmath>
#include <cstdint>

#include "common/print_form.h"
#include "common/rounding.h"
#include "excel/record_fields.h"
#include "excel/sheet_notes.h"

namespace talvo::excel {

namespace {

// The captions in a message follow this order.
constexpr int kCoordinates[] = {kX1, kY1, kX2, kY2};

// The coordinate fields of a mask of field bits, as the log names them.
std::string Captions(std::uint32_t fields) {
    std::string out;
    for (const int k : kCoordinates)
        if (fields & (1u << k)) out += (out.empty() ? "" : ", ") + FieldCaption(k);
    return out;
}

// Whether the record's single-precision field can hold v, as the copy
// into it decides.
bool FitsSingle(double v) {
    // Infinity and NaN are refused before the conversion, so both are reported as too large.
    if (!std::isfinite(v)) return false;
    try {
        // Only the throw matters here; the converted value is dropped.
        common::ToSingle(v);
        return true;
    } catch (const common::OverflowError&) {
        return false;
    }
}

}  // namespace

std::vector<std::string> RowsWithoutCoordinates(const std::vector<ImportRow>& rows, const FieldColumns& columns,
                                                const std::string& sheet) {
    // Rows grouped by the coordinates they lack, in the order first met.
    std::vector<std::pair<std::uint32_t, std::vector<std::int32_t>>> groups;
    for (const ImportRow& row : rows) {
        std::uint32_t lacking = 0;
        for (const int k : kCoordinates)
            if (!FromColumn(columns, k) || !row.Given(k)) lacking |= 1u << k;
        if (lacking == 0) continue;
        // A plain search is enough: four bits give at most 15 masks other than 0, so there are
        // never more than 15 groups.
        auto group = groups.begin();
        while (group != groups.end() && group->first != lacking) ++group;
        if (group == groups.end()) group = groups.insert(groups.end(), {lacking, {}});
        group->second.push_back(row.sheetRow);
    }
    std::vector<std::string> out;
    for (const auto& [lacking, sheetRows] : groups) {
        const bool one = sheetRows.size() == 1;
        out.push_back(std::string(one ? "row " : "rows ") + RowRanges(sheetRows) + " of sheet \"" + sheet + "\" " +
                      (one ? "gives" : "give") + " no coordinates (" + Captions(lacking) + ")");
    }
    return out;
}

std::string CoordinatesNotTaken(const FieldColumns& columns) {
    std::uint32_t fields = 0;
    for (const int k : kCoordinates)
        if (!FromColumn(columns, k)) fields |= 1u << k;
    return Captions(fields);
}

std::optional<std::string> ValueTooLarge(const std::vector<ImportRow>& rows, const FieldColumns& columns,
                                         const std::string& sheet) {
    for (const ImportRow& row : rows) {
        for (int k = 0; k < kImportFieldCount; ++k) {
            // A cell that fills no record field cannot overflow one, so 1E+39 under Pop1 passes.
            if (!NumberField(k) || !FromColumn(columns, k) || !row.Given(k)) continue;
            const double v = row.value[static_cast<std::size_t>(k)];
            if (FitsSingle(v)) continue;
            return "row " + std::to_string(row.sheetRow) + ", column " +
                   ColumnLetters(columns.column[static_cast<std::size_t>(k)]) + " (" + FieldCaption(k) + ") of sheet \"" +
                   sheet + "\" holds " + common::PlainForm(v, common::Precision::Double) + ", too large for its field";
        }
    }
    return std::nullopt;
}

}  // namespace talvo::excel
