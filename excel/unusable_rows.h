#pragma once
// The rows an import can make no line of. Each is left out of the import
// and named once, by sheet row, manhole names and what keeps it out, so
// that the check pass and Solve never meet it as a fault of their own:
// - a ground level or the length, without which the check cannot lay the
//   line, written as text that is no number, such as "60,00" with a
//   decimal comma (a size, slope or level the check gives the line itself,
//   and an own area reads 0: such cells are named with the line);
// - a line whose two ends are one point: one manhole name at both ends,
//   or end points that meet;
// - the manhole pair of an earlier row, which is the line;
// - a value beyond what the line records, tables and reports hold: every
//   number they show is printed to its decimals in 32 bits (a ground level
//   to the centimetre up to 21474836.47).

#include <string>
#include <vector>

#include "excel/import_sheet.h"

namespace talvo::excel {

// Removes the unusable rows from `rows`, keeping the order of the others,
// and returns one entry per row removed ("  row 9 (009 - 008): Gr.El.From
// "101,20" (column C) is no number: write it with a decimal point,
// 101.20"), in sheet order.
std::vector<std::string> LeaveOutUnusableRows(std::vector<ImportRow>& rows, const FieldColumns& columns);

}  // namespace talvo::excel
