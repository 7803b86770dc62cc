#pragma once
// What the log says of the rows and cells a sheet did not give: rows the
// list skipped, a list that ended before lines further down, blank cells the
// design needs, and cells of number fields that hold no number. Each is
// named by its sheet, row and column, and by the line it concerned.

#include <cstdint>
#include <string>
#include <vector>

#include "cad/report/reporter.h"
#include "cad/xdata.h"
#include "excel/import_sheet.h"
#include "excel/row_match.h"
#include "model/records.h"

namespace talvo::excel {

// The sheet's name of column c (1 = A).
std::string ColumnLetters(std::int32_t c);
// A line as the log names it: "upstream - downstream".
std::string LineName(const model::SewerLine& s);

// The rows the list skipped, each "blank" or "without a From name", and,
// when two blank rows ended the list above further lines, where it ended.
// `what` starts each message ("Import Xls", "Syncronize").
void LogListShape(cad::Reporter& reporter, const std::string& what, const Worksheet& sheet,
                  const FieldColumns& columns, const ListShape& shape);

// The taken fields that fill nothing of a line (Area1, Pop1, Pop2), named
// by column, and where a line's own area is read instead: "columns G
// (Area1), H (Pop1) and J (Pop2) are not read: no field of a line takes
// them; a line's own area is read from column I (Area2) alone". Empty when
// none of them is taken from a column.
std::string ColumnsNotRead(const FieldColumns& columns);

// Entries logged under one heading, every one of them named: the engineer
// mends a sheet from the rows, manholes and values named, never from a count.
class LogList {
public:
    void Add(std::string entry) { entries_.push_back(std::move(entry)); }
    // The heading and the entries; nothing when there are none.
    void Log(cad::Reporter& reporter, const std::string& heading) const;
    std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }

private:
    std::vector<std::string> entries_;
};

// Which rows of the list the lines took and which they left: rows that
// match no loaded line, and lines that more than one row matches (each
// takes the first).
class RowUse {
public:
    RowUse(const std::vector<ImportRow>& rows, MatchKey key, std::string sheet);

    // `line` (after it took its row) is matched by the rows at `positions`,
    // rising; it took the first.
    void Matched(const model::SewerLine& line, const std::vector<std::int64_t>& positions);
    bool Taken(std::size_t position) const { return taken_[position]; }
    // Rows no line took.
    std::int64_t NotTaken() const;
    // The rows that match no line, then the lines given by more than one row.
    void Log(cad::Reporter& reporter) const;

private:
    std::string Describe(const ImportRow& row) const;

    const std::vector<ImportRow>& rows_;
    MatchKey key_;
    std::string sheet_;
    std::vector<bool> taken_, matched_;
    LogList repeated_;
};

// Fields whose value the design works from and does not give itself: a
// blank cell of one of them is named with the line that took it when the
// line reads 0 there (the import; the check gives a line without a size or
// slope its own); a line that keeps its value (the synchronisation) is
// named for every field of its record a blank cell left as it was.
inline constexpr int kDesignFields[] = {kGrUp, kGrDown, kLength, kArea2};

// The cells rows gave their lines no value for, gathered as the lines take
// their rows and logged together.
class CellNotes {
public:
    // `keeps`: a line keeps its value where its row gives none (the
    // synchronisation); otherwise the line reads 0 there (the import).
    CellNotes(std::string what, std::string sheet, const FieldColumns& columns, bool keeps);

    // `line` took `row` (after the copy); `earlier` is the as-built group
    // the line carried before, empty when none.
    void Took(const ImportRow& row, const model::SewerLine& line, const cad::XDataList& earlier = {});
    // `row` serves no line: only its cells that hold no number are named.
    void Unused(const ImportRow& row);
    void Log(cad::Reporter& reporter) const;

private:
    std::string Cell(const ImportRow& row, const RefusedCell& cell) const;
    // Whether a blank cell of `field` is named with its line.
    bool Named(int field) const;

    std::string what_, sheet_;
    const FieldColumns& columns_;
    bool keeps_;
    LogList blank_, refused_;
};

// The values a synchronisation's rows changed in the line records, each
// named by sheet row and column with the line's manhole names, the value it
// had and the one it took, with digits enough to tell them apart; a sheet
// that changed none says so. A cell equal to the record's value at the
// record's precision (SameFieldValue) changes nothing, and is not named.
class RecordChanges {
public:
    RecordChanges(std::string sheet, const FieldColumns& columns);

    // A line took `row`: `before` and `after` are its record around the copy.
    void Took(const ImportRow& row, const model::SewerLine& before, const model::SewerLine& after);
    std::int32_t Count() const { return changed_.Count(); }
    void Log(cad::Reporter& reporter) const;

private:
    std::string sheet_;
    const FieldColumns& columns_;
    LogList changed_;
};

}  // namespace talvo::excel
