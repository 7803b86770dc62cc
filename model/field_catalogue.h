#pragma once
// The field catalogue: numbers 1..120 that name every value a table column,
// report column, column set or profile row shows. 1..57 line values, 60..67
// diameter rows, 68..74 canal rows, 79..87 profile rows, 88..100 laterals.

#include <cstdint>
#include <optional>

#include "model/project_data.h"
#include "model/records.h"

namespace talvo::model {

inline constexpr int kLastCatalogueField = 120;

// Writes Head1 and Head2 of every field 1..100 that has headers. Throws
// std::out_of_range when cells holds fewer than 101 elements.
void FillFieldHeaders(ColumnCells& cells);

// Writes the display text of field `code` of record `index` into
// cells[code].Value (fields 34 and 35 write both cells). Showing never
// changes the records: a value is rounded in its text only, and what the
// design hooks of the computed fields change while they run (the line's
// records, CurrentN, the stop flag) is put back. A field without a value
// for this record gets a blank cell, so a
// column formatted row after row never shows the previous row's text.
// Numbers outside 1..100 write nothing. An index outside the records it
// addresses throws std::out_of_range; errors of the design hooks and the
// overflow of FormatNumber pass to the caller.
void FormatField(ProjectData& data, int code, std::int32_t index, ColumnCells& cells);

// FormatField, returning the number behind the text where the field shows
// one, as the records hold it before the text rounds it to the field's
// decimals (a slope of 0.0021333 shows "0.0021"); nullopt for a name, a
// code or a field without a value for the record.
std::optional<double> FormatFieldNumber(ProjectData& data, int code, std::int32_t index, ColumnCells& cells);

// A fresh array of cells 0..120 with headers filled.
ColumnCells MakeFieldCells();

}  // namespace talvo::model
