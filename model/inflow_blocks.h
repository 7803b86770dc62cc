#pragma once
// Inflow blocks: an "IN-OUT" block reference where a line of layer "SEWER"
// starts gives that line its size (with a code that gives slope and size),
// slope, area and start depth on every load. Set Data writes the line's own
// values back into the block, so that a value typed for such a line has one
// home and the next load reads it back. An "IN-OUT" where no line starts,
// such as the outfall block Set Data draws at an outlet's end, is no inflow
// block and is left as it is.

#include <string>
#include <string_view>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/line.h"
#include "cad/xdata.h"

namespace talvo::model {

inline constexpr std::string_view kInflowBlock = "IN-OUT";
inline constexpr std::string_view kInflowLayer = "SEWER";

struct InflowBlock {
    cad::BlockReference block;
    cad::Line line;   // the line of layer "SEWER" that starts at the block
};

// Every block reference named exactly "IN-OUT" with its line: the first LINE
// of layer "SEWER" crossing the insertion point whose start lies within 0.1
// of it in x and in y. Blocks no line starts at are not listed.
std::vector<InflowBlock> FindInflowBlocks(cad::CadDoc& doc);

// The block's values into the line's data `group`, in the block's attribute
// order: "DIA" into item 9 and the code (item 15) "SD", unless the code
// holds S and D already; "SLOPE" into item 10; "AREA" into item 4; "INV"
// into item 11 as the cover that puts the upstream invert at that level
// (`groundUp` less the level less item 9 in metres). Each item keeps the
// kind of value it was read with. DataFormatError when the group lacks an
// item or item 9 is no number.
void ApplyInflowBlock(const cad::BlockReference& block, double groundUp, cad::XDataList& group);

// What the block replaced in the line's data as the line's record reads it,
// for the log: "line 537-536: Dia 400 and start depth 1.80 from its inflow
// block; its data held 250 and 1.20". Empty when the record reads the same.
std::string InflowReplacedText(const cad::XDataList& held, const cad::XDataList& given);

// Writes into the block the values of the line's data `group` (as Set Data
// has just written it) that the block would otherwise replace on the next
// load: its size, slope, area and, as the level "INV", its start depth.
// Attributes that already read back as the data holds are not touched.
// Returns whether an attribute changed. The code cannot be kept in the
// block: a code without S or D is replaced by the next load, which says so.
bool WriteLineIntoInflowBlock(const cad::BlockReference& block, const cad::XDataList& group, double groundUp);

}  // namespace talvo::model
