#pragma once
// The as-built record as the synchronisation writes it: from the line
// record, keeping what the sheet gave no value for.

#include <cstdint>
#include <optional>

#include "cad/xdata.h"
#include "model/asbuilt_record.h"
#include "model/records.h"

namespace talvo::excel {

inline constexpr std::size_t kAsBuiltSize = model::kAsBuiltItems + 1;   // the name and items 1..20

// The item that holds import field k (length 7, diameter 9, slope 10,
// ground levels 11 and 12, upstream invert 14); 0 for a field it does not hold.
int AsBuiltItemOf(int field);

// The group as the synchronisation writes it from a line record: the
// manhole names (8 characters), length, diameter, slope, ground levels and
// upstream invert; every spare item 0.
cad::XDataList AsBuiltXData(const model::SewerLine& line);

// The same, but the items of the fields in `kept` (bit k for import field k)
// keep their values from `earlier`, the group the line carried before, when
// it carried a whole one: the sheet gave no value for them.
cad::XDataList AsBuiltXData(const model::SewerLine& line, const cad::XDataList& earlier, std::uint32_t kept);

// The number that item `item` of a whole group holds, if it holds one.
std::optional<double> AsBuiltNumber(const cad::XDataList& group, int item);

}  // namespace talvo::excel
