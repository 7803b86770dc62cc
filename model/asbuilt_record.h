#pragma once
// The as-built record of a network line in the drawing: XData of the
// application "ASBILT", items 1..20 after the name (texts at 1, 2, 8, 15
// and 20, reals elsewhere), the values the line was laid with. The
// as-built button writes it from the design records and the
// synchronisation from a worksheet; the diameter comparison and the
// as-built table read it.

#include <string_view>

#include "cad/xdata.h"
#include "model/records.h"

namespace talvo::model {

inline constexpr std::string_view kAsBuiltApp = "ASBILT";
inline constexpr int kAsBuiltItems = 20;

// The empty record: the name and items 1..20 under their group codes,
// every value 0.
cad::XDataList AsBuiltTemplate();
// The record of a line's values: items 7 (length), 9 (diameter), 10
// (slope), 11 and 12 (ground levels), 14 (upstream invert) from the record,
// items 1 and 2 the manhole names (8 characters) when `withNames` (else 0),
// the rest 0.
cad::XDataList AsBuiltFromRecord(const SewerLine& line, bool withNames);

}  // namespace talvo::model
