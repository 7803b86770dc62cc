#pragma once
// Lateral marking: which incoming line continues a lateral at each junction
// (by the colours of the head lines, or by the longest path above), and the
// numbering of the laterals from their head lines.

#include <functional>
#include <vector>

#include "capture/naming_tables.h"

namespace talvo::capture {

enum class MarkOutcome { Done, Cancelled };

// Mode 1: colours of the head lines decide (smaller numbers win).
// Polls esc before each walk and at every step; Cancelled leaves the colours
// changed so far in t.colours.
MarkOutcome MarkLateralsByColour(NamingTables& t, const std::function<bool()>& esc);

// Mode 2: the incoming line with the longest rounded path above it wins.
// lengths[i] is the length of line i.
void MarkLateralsByLength(NamingTables& t, const std::vector<double>& lengths);

// Numbers the laterals from their head lines in address order: fills
// t.paths and column kPath, and colours single-line side branches 6 and 7.
void NumberLaterals(NamingTables& t);

}  // namespace talvo::capture
