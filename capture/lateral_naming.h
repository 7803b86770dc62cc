#pragma once
// Lateral naming: main laterals numbered "01", "02", ...; every lateral that
// joins a named one takes its name followed by its own number, so that a
// name spells its descent. Names set in "Latblock" blocks take precedence.
// Then the lateral table is sorted by name and two schemes rename.

#include <cstdint>
#include <string>
#include <vector>

#include "capture/naming_tables.h"

namespace talvo::capture {

// The "Latname Option" schemes, in list order.
enum class LateralScheme : int {
    Att10101 = 0,
    Att01_01 = 1,
    Prefix01 = 2,
    L01 = 3,
    Latno101 = 4,
    Latno1010 = 5,
    Latno10101 = 6,
};

// Lateral number k as the scheme writes it ("01" ... "09", "10", ...).
std::string LateralNumberText(int option, std::int64_t k);

// A "Latblock" of the drawing: its "LatralName" text and the lines (by
// address) that pass through its insertion point.
struct LateralBlock {
    std::string name;
    std::vector<std::int32_t> lines;
};

// A main lateral that got its name from the counter and needs a block on
// its end line.
struct NewLateralBlock {
    std::int32_t endLine = 0;
    std::string name;
};

// Resets, takes the names of the blocks and walks the levels. Fills column
// kLevel and kState, latNames and colours; returns the blocks to insert.
std::vector<NewLateralBlock> NameLateralsByLevel(NamingTables& t, int option,
                                                 const std::vector<LateralBlock>& blocks);

// Sorts the lateral table by the name of each head line, greatest first, as
// an exchange sort; returns the names in the sorted order (one log line each).
std::vector<std::string> SortLaterals(NamingTables& t);

// "prefix-01": every lateral of an outlet's family gets the family name,
// "-" and its number in sorted order.
void NameFamilies(NamingTables& t);

// "L01": "L1", "L2", ... from the smallest name; equal names share a number.
// Returns the lines renamed.
std::vector<std::int32_t> NameByLNumbers(NamingTables& t);

// The lines of lateral p from its end line up to its head line.
std::vector<std::int32_t> LinesUpFromEnd(const NamingTables& t, std::int32_t p);

}  // namespace talvo::capture
