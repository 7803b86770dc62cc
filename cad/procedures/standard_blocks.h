#pragma once
// The six blocks the program inserts into plans and whose attribute layout
// the commands and the loader rely on: "sheetBlock", "Endblock", "swd",
// "MHB", "SW" and "IN-OUT", all with base point (0, 0, 0).

#include <string_view>

#include "cad/cad_doc.h"

namespace talvo::cad {

inline constexpr std::string_view kOutletBlock = "Endblock";

// Defines the six blocks in their order, each filled entity by entity. A
// block the drawing already defines is left as it is (filling it again
// would double its attributes). Failures pass to the caller.
void DefineStandardBlocks(CadDoc& doc);

// Start's rule: each of the six the drawing lacks is defined, those it has
// (the engineer's own "Endblock" marking the outlets, say) stay as they are.
// True when any was defined.
bool DefineStandardBlocksIfMissing(CadDoc& doc);

}  // namespace talvo::cad
