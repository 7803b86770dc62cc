#include "excel/unusable_rows.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "common/format.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "common/text.h"
#include "excel/record_fields.h"
#include "excel/sheet_notes.h"
#include "model/end_point_index.h"

namespace talvo::excel {

namespace {

// Values without which the check pass cannot lay a line: read as 0 they
// would stop it on the line. (A size, slope or level it gives itself, and
// an own area of 0 is a line's own.)
constexpr int kNeeded[] = {kGrUp, kGrDown, kLength};

// "Gr.El.From (column C)".
std::string FieldAt(const FieldColumns& columns, int k) {
    return FieldCaption(k) + " (column " + ColumnLetters(columns.column[static_cast<std::size_t>(k)]) + ")";
}

// The decimals the tables and reports print the field's value with.
int ShownDecimals(int k) {
    switch (k) {
    case kArea2: return 3;
    case kSlope: return 4;
    default: return 2;
    }
}

// Whether the record's single-precision value prints with `decimals`
// decimals, as every table and report prints it.
bool Printable(double v, int decimals) {
    try {
        (void)common::FormatNumber(common::ToSingle(v), decimals);
        return std::isfinite(v);
    } catch (const common::OverflowError&) {
        return false;
    }
}

// The largest value that prints with `decimals` decimals: "21474836.47".
std::string LargestPrintable(int decimals) {
    std::string digits = "2147483647";
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    return digits;
}

// What a text that is a number written with a decimal comma should read,
// as a number cell takes it ("12,5 m" reads "12.5 m").
std::string DecimalPointAdvice(std::string_view text) {
    std::string dotted(common::Trim(text));
    if (std::count(dotted.begin(), dotted.end(), ',') != 1) return {};
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    if (!CellNumber(CellValue{CellKind::Text, 0, dotted})) return {};
    return ": write it with a decimal point, " + dotted;
}

std::string RowName(const ImportRow& row) { return row.from + (row.to.empty() ? "" : " - " + row.to); }

// The manhole pair as the line records keep it; empty for a row that lacks
// a name.
std::string PairKey(const ImportRow& row) {
    const std::string from = RecordName(row.from), to = RecordName(row.to);
    if (common::Trim(from).empty() || common::Trim(to).empty()) return {};
    return from + '\n' + to;
}

// Why the row's two ends are one point; empty when they are two.
std::string OnePoint(const ImportRow& row, const FieldColumns& columns) {
    std::string why;
    const std::string from = RecordName(row.from);
    if (!common::Trim(from).empty() && from == RecordName(row.to)) why = "manhole " + from + " at both ends";
    bool placed = true;
    for (const int k : {kX1, kY1, kX2, kY2}) placed = placed && FromColumn(columns, k) && row.Given(k);
    const auto at = [&](int k) { return static_cast<float>(row.value[static_cast<std::size_t>(k)]); };
    if (placed && model::EndsMeet(at(kX1), at(kY1), at(kX2), at(kY2)))
        why += (why.empty() ? "both ends at (" : ", both at (") +
               common::PlainForm(at(kX1), common::Precision::Single) + ", " +
               common::PlainForm(at(kY1), common::Precision::Single) + ")";
    return why.empty() ? why : "its two ends are one point (" + why + ")";
}

}  // namespace

std::vector<std::string> LeaveOutUnusableRows(std::vector<ImportRow>& rows, const FieldColumns& columns) {
    std::vector<std::string> named;
    std::unordered_map<std::string, std::int32_t> firstRowOf;   // manhole pair -> sheet row
    std::vector<ImportRow> kept;
    kept.reserve(rows.size());
    for (ImportRow& row : rows) {
        std::vector<std::string> why;
        for (const RefusedCell& cell : row.refusedCells)
            if (std::find(std::begin(kNeeded), std::end(kNeeded), cell.field) != std::end(kNeeded))
                why.push_back(FieldAt(columns, cell.field) + " \"" + cell.text + "\" is no number" +
                              DecimalPointAdvice(cell.text));
        if (std::string onePoint = OnePoint(row, columns); !onePoint.empty()) why.push_back(std::move(onePoint));
        if (const std::string key = PairKey(row); !key.empty()) {
            const auto [first, isFirst] = firstRowOf.emplace(key, row.sheetRow);
            if (!isFirst)
                why.push_back("it repeats the manhole pair of row " + std::to_string(first->second) +
                              ", which is the line");
        }
        for (int k = 0; k < kImportFieldCount; ++k) {
            if (!NumberField(k) || !FromColumn(columns, k) || !row.Given(k)) continue;
            const double v = row.value[static_cast<std::size_t>(k)];
            const int decimals = ShownDecimals(k);
            if (Printable(v, decimals)) continue;
            why.push_back(FieldAt(columns, k) + " holds " + common::PlainForm(v, common::Precision::Double) +
                          ", more than the line records, tables and reports hold (at most " +
                          LargestPrintable(decimals) + ")");
        }
        if (why.empty()) {
            kept.push_back(std::move(row));
            continue;
        }
        std::string entry = "  row " + std::to_string(row.sheetRow) + " (" + RowName(row) + "): ";
        for (std::size_t i = 0; i < why.size(); ++i) entry += (i ? "; " : "") + why[i];
        named.push_back(std::move(entry));
    }
    rows = std::move(kept);
    return named;
}

}  // namespace talvo::excel
