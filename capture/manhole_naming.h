#pragma once
// Manhole naming under the seven "Mhname Option" schemes: from a base number
// or prefix read from the outlet or lateral blocks, path by path upward from
// each block; or lateral group by lateral group ("Latno-..." schemes).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/naming_tables.h"

namespace talvo::capture {

enum class ManholeScheme : int {
    EndAtt100 = 10,
    LatAtt01 = 11,
    EndPrefix = 12,
    LatPrefix = 13,
    Latno101 = 14,
    Latno1010 = 15,
    Latno10101 = 16,
};

// The block a scheme reads ("Endblock" or "Latblock") and its attribute tag
// as compared (trailing blanks removed, upper case); empty for 14 to 16.
std::string ManholeSchemeBlock(int option);
std::string ManholeSchemeTag(int option);

// A block of the scheme: the text of its last attribute with the scheme's tag
// (none when it has no such attribute) and the sewer-layer lines touching its
// insertion point, by address, in selection order.
struct ManholeBlock {
    std::optional<std::string> value;
    std::vector<std::int32_t> lines;
};

// Manhole names of one line: design data items 1 (upstream) and 2 (downstream).
struct ManholeNames {
    std::string up;
    std::string down;
};

// Names the manholes. names[i] holds line i's current items 1 and 2 and is
// changed in place; endLateralNames[i] is line i's design data item 8.
// Returns the texts of the message boxes of the "Latno" schemes, in order.
std::vector<std::string> NameManholes(NamingTables& t, int option, const std::vector<ManholeBlock>& blocks,
                                      const std::vector<std::string>& lateralNames,
                                      std::vector<ManholeNames>& names);

// A number in its shortest plain decimal form (up to 15 significant digits).
std::string ShortNumberText(double v);

}  // namespace talvo::capture
