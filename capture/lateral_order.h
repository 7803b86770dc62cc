#pragma once
// The order in which Set-lateral re-creates the network lines: lateral by
// lateral in the sorted lateral table, each from its head line down to its
// end line. Lines on no lateral are not re-created.

#include <cstdint>
#include <vector>

#include "capture/naming_tables.h"

namespace talvo::capture {

// Each line appears at most once, even where the links would list it twice.
std::vector<std::int32_t> LinesInLateralOrder(const NamingTables& t);

}  // namespace talvo::capture
