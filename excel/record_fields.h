#pragma once
// What a row of the sheet's list gives a line record: the record field each
// import field fills, and the copy of a row's taken fields into a record.

#include <string>
#include <string_view>

#include "excel/import_sheet.h"
#include "model/records.h"

namespace talvo::excel {

// The number field of the record that import field k fills; null for the
// names and for the fields that fill nothing (Area1, Pop1, Pop2).
float model::SewerLine::*NumberField(int k);

// A manhole name as a record keeps it: its first 8 bytes, cut on a whole
// UTF-8 character, a line break or tab becoming a blank.
std::string RecordName(std::string_view name);

// Whether two values of import field k are one value of the record: a
// distance (the levels, the length, the coordinates) within half a
// millimetre, any other number at a record's six significant digits
// (common/record_value.h). A sheet's value that differs from the record's
// only below that, as one worked out in single or double precision, is the
// record's own.
bool SameFieldValue(int k, double a, double b);

// Copies the taken fields of a row into a line record, the numbers as
// single-precision values. With `keepUngiven`, a field whose cell gave no
// value (blank, or no number) leaves the record's value as it is, and so
// does one equal to the record's at its precision (SameFieldValue);
// otherwise it gives 0, or an empty name.
void CopyRow(const ImportRow& row, const FieldColumns& columns, model::SewerLine& s, bool keepUngiven);

}  // namespace talvo::excel
