/*
 * Turns what happened while lines took their rows into log text that names the sheet row, the
 * column and the line. RowUse, CellNotes and RecordChanges gather entries during the run, and
 * their Log methods write them under headings that carry the count, so Log belongs after the last
 * row has been handed in. RowUse refers to the caller's rows, and the other two to the caller's
 * columns; these must outlive them. An import field's number k serves throughout as its index in
 * the column table and its bit in a row's mask of blank cells.
 */
#include "excel/sheet_notes.h"

#include <algorithm>
#include <iterator>

#include "common/counted.h"
#include "common/print_form.h"
#include "common/record_value.h"
#include "excel/asbuilt_data.h"
#include "excel/record_fields.h"
#include "excel/row_checks.h"

namespace talvo::excel {

namespace {

// CellNotes::Took compares these texts, so two values that print alike at single precision count
// as the same there.
std::string Number(double v) { return common::PlainForm(v, common::Precision::Single); }

}  // namespace

std::string ColumnLetters(std::int32_t c) {
    std::string letters;
    // Letters have no zero digit, hence the c - 1 in both places. Column 28 gives 'B' from 27 % 26
    // = 1, then c becomes 27 / 26 = 1 and 'A' goes in front: "AB". Column 26 gives 'Z' and ends,
    // as 25 / 26 is 0. A column of 0 or less gives an empty string.
    for (; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters;
}

std::string LineName(const model::SewerLine& s) {
    return std::string(s.St1.Content()) + " - " + std::string(s.St2.Content());
}

void LogListShape(cad::Reporter& reporter, const std::string& what, const Worksheet& sheet,
                  const FieldColumns& columns, const ListShape& shape) {
    const std::int32_t fromColumn = columns.column[kFrom];
    LogList skipped;
    for (const std::int32_t r : shape.skipped) {
        bool filled = false;
        for (int k = 0; k < kImportFieldCount && !filled; ++k) {
            const auto i = static_cast<std::size_t>(k);
            // Only columns the fields are read from count: a row with text in some other column
            // alone is still told as blank.
            filled = k != kFrom && FromColumn(columns, k) && !BlankCell(sheet.Cell(r, columns.column[i]));
        }
        skipped.Add("  row " + std::to_string(r) +
                    (filled ? " has no From name (column " + ColumnLetters(fromColumn) + ")" : " is blank"));
    }
    skipped.Log(reporter, what + ": " + common::Counted(skipped.Count(), "row", "rows") + " of sheet \"" +
                              sheet.Name() + "\" skipped:");
    if (shape.end != ListShape::End::BlankRows) return;
    // Two blank rows end the list: say so when lines follow below them.
    for (std::int32_t r = shape.endRow + 2; r <= sheet.LastRow(); ++r) {
        // With endRow 10, rows 10 and 11 are the pair without a name and the search starts at row
        // 12. The first From cell that is not blank gives the message and ends the search, so
        // trailing empty rows cause none.
        if (sheet.Cell(r, fromColumn).Blank()) continue;
        reporter.LogMessage(what + ": sheet \"" + sheet.Name() + "\" rows " + std::to_string(shape.endRow) + " and " +
                            std::to_string(shape.endRow + 1) + " have no From name: the list ends there, and row " +
                            std::to_string(r) + " and the rows below it are not read");
        return;
    }
}

std::string ColumnsNotRead(const FieldColumns& columns) {
    const auto named = [&](int k) {
        return ColumnLetters(columns.column[static_cast<std::size_t>(k)]) + " (" + FieldCaption(k) + ")";
    };
    std::vector<std::string> unread;
    for (const int k : {kArea1, kPop1, kPop2})
        if (FromColumn(columns, k)) unread.push_back(named(k));
    if (unread.empty()) return {};
    const std::string list = common::ListText(unread);
    const bool one = unread.size() == 1;
    return (one ? "column " : "columns ") + list + (one ? " is" : " are") + " not read: no field of a line takes " +
           (one ? "it" : "them") + "; " +
           (FromColumn(columns, kArea2) ? "a line's own area is read from column " + named(kArea2) + " alone"
                               : std::string("no area is read, as Area2 is not taken from a column"));
}

void LogList::Log(cad::Reporter& reporter, const std::string& heading) const {
    // Callers build their heading even for an empty list; its wording for a count of 0 is never
    // shown.
    if (entries_.empty()) return;
    reporter.LogMessage(heading);
    for (const std::string& e : entries_) reporter.LogMessage(e);
}

// Both flag lists have one entry per row, at the row's position in the list and not at its sheet
// row.
RowUse::RowUse(const std::vector<ImportRow>& rows, MatchKey key, std::string sheet)
    : rows_(rows), key_(key), sheet_(std::move(sheet)), taken_(rows.size(), false), matched_(rows.size(), false) {}

void RowUse::Matched(const model::SewerLine& line, const std::vector<std::int64_t>& positions) {
    if (positions.empty()) return;
    // Positions 4 and 9 mark 4 as taken and both as matched. Unless another line takes it, row 9
    // then counts in NotTaken, yet Log does not list it among the rows that match no line.
    taken_[static_cast<std::size_t>(positions.front())] = true;
    for (const std::int64_t p : positions) matched_[static_cast<std::size_t>(p)] = true;
    if (positions.size() < 2) return;
    std::vector<std::int32_t> sheetRows;
    // Positions count from 0 in the list, so they are turned into sheet rows before they are
    // shown.
    for (const std::int64_t p : positions) sheetRows.push_back(rows_[static_cast<std::size_t>(p)].sheetRow);
    // Every row named, however many give the line.
    repeated_.Add("  line " + LineName(line) + ": rows " + RowRanges(sheetRows, sheetRows.size()) +
                  "; row " + std::to_string(sheetRows.front()) + " taken");
}

std::int64_t RowUse::NotTaken() const {
    return static_cast<std::int64_t>(std::count(taken_.begin(), taken_.end(), false));
}

std::string RowUse::Describe(const ImportRow& row) const {
    std::string out = "  row " + std::to_string(row.sheetRow) + ": " + row.from + (row.to.empty() ? "" : " - " + row.to);
    // Under a name key the names tell the whole story. Under a coordinate key the point decided
    // the match, so it is added; a coordinate the sheet does not give shows as 0.
    if (key_ == MatchKey::From || key_ == MatchKey::FromTo) return out;
    const auto point = [&](int x, int y) {
        return "(" + common::PlainForm(row.value[static_cast<std::size_t>(x)]) + ", " +
               common::PlainForm(row.value[static_cast<std::size_t>(y)]) + ")";
    };
    out += " at " + point(kX1, kY1);
    if (key_ == MatchKey::X1Y1X2Y2) out += " - " + point(kX2, kY2);
    return out;
}

void RowUse::Log(cad::Reporter& reporter) const {
    LogList unmatched;
    // This list is worked out from the flags at the time of the call, so a line matched later
    // would make it wrong.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (!matched_[i]) unmatched.Add(Describe(rows_[i]));
    const bool one = unmatched.Count() == 1;
    unmatched.Log(reporter,
                  "Syncronize: " + common::Counted(unmatched.Count(), "row", "rows") + " of sheet \"" + sheet_ +
                      (one ? "\" matches no loaded line and was not taken:"
                           : "\" match no loaded line and were not taken:"));
    repeated_.Log(reporter,
                  "Syncronize: " + common::Counted(repeated_.Count(), "line is", "lines are") +
                      " given by more than one row of sheet \"" + sheet_ + "\"; " +
                      (repeated_.Count() == 1 ? "it takes" : "each takes") + " the first:");
}

CellNotes::CellNotes(std::string what, std::string sheet, const FieldColumns& columns, bool keeps)
    : what_(std::move(what)), sheet_(std::move(sheet)), columns_(columns), keeps_(keeps) {}

std::string CellNotes::Cell(const ImportRow& row, const RefusedCell& cell) const {
    return "  row " + std::to_string(row.sheetRow) + ", column " +
           ColumnLetters(columns_.column[static_cast<std::size_t>(cell.field)]) + " (" + FieldCaption(cell.field) +
           "): \"" + cell.text + "\"";
}

// The line must be passed as it stands after the copy: its names are printed, and with keeps_ the
// number told as kept is read from it.
void CellNotes::Took(const ImportRow& row, const model::SewerLine& line, const cad::XDataList& earlier) {
    std::string fields;
    for (int k = 0; k < kImportFieldCount; ++k) {
        // The blank fields of a row share one entry, while each refused cell below gets its own,
        // with the text it holds.
        if (!(row.blank & (1u << k)) || !Named(k)) continue;
        fields += (fields.empty() ? "" : ", ") + FieldCaption(k) + " (" +
                  ColumnLetters(columns_.column[static_cast<std::size_t>(k)]) + ")";
    }
    if (!fields.empty())
        blank_.Add("  row " + std::to_string(row.sheetRow) + ", line " + LineName(line) + ": " + fields);

    for (const RefusedCell& cell : row.refusedCells) {
        const float model::SewerLine::*field = NumberField(cell.field);
        if (!field) continue;   // a field that fills nothing loses nothing
        std::string fate = "line " + LineName(line);
        if (!keeps_) {
            fate += " takes " + FieldCaption(cell.field) + " 0";
        } else {
            const std::string had = Number(line.*field);
            fate += " keeps its " + FieldCaption(cell.field) + " " + had;
            // The as-built data can hold another number than the record. It is mentioned only when
            // the two print differently, so a difference below single precision adds nothing.
            const std::optional<double> asBuilt = AsBuiltNumber(earlier, AsBuiltItemOf(cell.field));
            if (asBuilt && Number(*asBuilt) != had) fate += "; its as-built data keeps " + Number(*asBuilt);
        }
        refused_.Add(Cell(row, cell) + " is no number; " + fate);
    }
}

// A blank Dia cell is therefore named when the lines keep their values, but not when they read 0,
// as Dia is not among the design fields.
bool CellNotes::Named(int field) const {
    if (keeps_) return NumberField(field) != nullptr;
    return std::find(std::begin(kDesignFields), std::end(kDesignFields), field) != std::end(kDesignFields);
}

// Blank cells are passed over, since without a line no value was kept or set to 0 because of them.
void CellNotes::Unused(const ImportRow& row) {
    for (const RefusedCell& cell : row.refusedCells)
        if (NumberField(cell.field)) refused_.Add(Cell(row, cell) + " is no number; the row serves no line");
}

void CellNotes::Log(cad::Reporter& reporter) const {
    // The two counts differ in kind: a row with three named blank cells and two refused ones adds
    // 1 to the lines here and 2 to the cells below.
    blank_.Log(reporter,
               what_ + ": " + common::Counted(blank_.Count(), "line", "lines") +
                   (keeps_ ? " took a row with blank cells; the lines keep their values there:"
                           : " took a row with blank cells the design needs; they read as 0:"));
    refused_.Log(reporter,
                 what_ + ": " + common::Counted(refused_.Count(), "cell", "cells") + " of sheet \"" + sheet_ +
                     (refused_.Count() == 1 ? "\" holds no number and was" : "\" hold no number and were") +
                     " not taken:");
}

RecordChanges::RecordChanges(std::string sheet, const FieldColumns& columns)
    : sheet_(std::move(sheet)), columns_(columns) {}

void RecordChanges::Took(const ImportRow& row, const model::SewerLine& before, const model::SewerLine& after) {
    const auto change = [&](int k, const std::string& was, const std::string& now) {
        // The line goes by its names before the copy, so a renamed line can be found under the
        // name it had.
        changed_.Add("  row " + std::to_string(row.sheetRow) + ", column " +
                     ColumnLetters(columns_.column[static_cast<std::size_t>(k)]) + " (" + FieldCaption(k) + "): line " +
                     LineName(before) + ", " + was + " to " + now);
    };
    // Names are compared as the records hold them, cut to 8 bytes. A line named "MANHOLE-" whose
    // row says "MANHOLE-12" is unchanged.
    if (before.St1 != after.St1) change(kFrom, std::string(before.St1.Content()), std::string(after.St1.Content()));
    if (before.St2 != after.St2) change(kTo, std::string(before.St2.Content()), std::string(after.St2.Content()));
    // Only what the row gave: an end point that followed its manhole (kept
    // joins) is told with the joins.
    for (int k = 0; k < kImportFieldCount; ++k) {
        const float model::SewerLine::*field = NumberField(k);
        // The null test must come first, as the comparison reads through field. SameFieldValue is
        // also the test the copy uses to leave a value alone, so a cell it passed over is not told
        // as a change.
        if (!field || !columns_.taken[static_cast<std::size_t>(k)] || !row.Given(k) ||
            SameFieldValue(k, before.*field, after.*field))
            continue;
        const auto [was, now] = common::DistinctPlainForms(before.*field, after.*field);
        change(k, was, now);
    }
}

void RecordChanges::Log(cad::Reporter& reporter) const {
    // LogList writes nothing when empty, so a run without changes needs its own message.
    if (changed_.Count() == 0) {
        reporter.LogMessage("Syncronize: sheet \"" + sheet_ + "\" changed no value of the lines");
        return;
    }
    changed_.Log(reporter,
                 "Syncronize: " + common::Counted(changed_.Count(), "value", "values") + " of sheet \"" + sheet_ +
                     "\" changed the lines:");
}

}  // namespace talvo::excel
