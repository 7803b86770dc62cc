#pragma once
// Inflow blocks: an "IN-OUT" block reference where a line of layer "SEWER"
// starts gives that line its size (with a code that gives slope and size),
// slope, area and start depth on every load. Set Data writes the line's own
// values back into the block, so that a value typed for such a line has one
// home and the next load reads it back. An "IN-OUT" where no line starts,
// such as the outfall block Set Data draws at an outlet's end, is no inflow
// block and is left as it is.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/line.h"
#include "cad/xdata.h"
#include "model/project_data.h"

namespace talvo::model {

inline constexpr std::string_view kInflowBlock = "IN-OUT";
inline constexpr std::string_view kInflowLayer = "SEWER";

struct InflowBlock {
    cad::BlockReference block;
    cad::Line line;   // the line of layer "SEWER" that starts at the block
};

// The mark Set Data puts on what it draws, its outfall blocks among them.
inline constexpr std::string_view kSetDataMaker = "Set Data";

// An outfall block Set Data drew at the end of `outlet`, where `next` starts.
struct OutfallAtLineStart {
    cad::BlockReference block;
    cad::Line outlet, next;
};

// Every block reference named exactly "IN-OUT" with its line: the first LINE
// of layer "SEWER" crossing the insertion point whose start lies within 0.1
// of it in x and in y. Blocks no line starts at are not listed, nor an
// outfall block, which Set Data drew for the line that ends there (its mark
// names that line): an outfall block is never an inflow block. Those that a
// line starts at go into `outfalls` when given.
std::vector<InflowBlock> FindInflowBlocks(cad::CadDoc& doc, std::vector<OutfallAtLineStart>* outfalls = nullptr);

// For the log: "line 530-529 starts at the outfall block Set Data drew for
// line 531-530: it is not read as an inflow block".
std::string OutfallAtLineStartText(const OutfallAtLineStart& o);

// The first LINE of layer "SEWER" or of `sewerLayer`, other than `except`,
// whose start lies within 0.1 of `at` in x and in y, found through the
// drawing's index. The network goes on from such a point, and an "IN-OUT"
// block there could be read as an inflow block: no outfall block belongs
// there, whatever the records' links say.
std::optional<cad::Line> LineStartingNear(cad::CadDoc& doc, const cad::Point3& at, std::string_view sewerLayer,
                                          std::uint64_t except);

// An attribute of an inflow block whose text holds no number: blank, or
// anything but one number ("abc", "300 mm", "1,5"). It gives the line
// nothing; the line keeps its own value.
struct InflowNoNumber {
    std::string tag;    // "DIA", "SLOPE", "AREA" or "INV"
    std::string text;   // as the block holds it
};

// What a block could not give the line's data, for the load to say.
struct InflowBlockRead {
    std::vector<InflowNoNumber> noNumber;   // in the block's attribute order
    // The start depth the block's INV gives the line, and that INV as the
    // block holds it; none where the INV holds no number.
    std::optional<double> startDepth;
    std::string inv;
};

// The block's values into the line's data `group`, in the block's attribute
// order: "DIA" into item 9 and the code (item 15) "SD", unless the code
// holds S and D already; "SLOPE" into item 10; "AREA" into item 4; "INV"
// into item 11 as the cover that puts the upstream invert at that level
// (`groundUp` less the level less item 9 in metres). An attribute counts
// only when its whole text is one number; one that is not changes nothing
// and is listed in the result. An item the record reads (in single
// precision) as the block's value keeps what it holds, so that a block that
// gives nothing new changes nothing. Each item keeps the kind of value it
// was read with. DataFormatError when the group lacks an item or item 9 is
// no number.
InflowBlockRead ApplyInflowBlock(const cad::BlockReference& block, double groundUp, cad::XDataList& group);

// For the log, once per block: "line 537-536: its inflow block's DIA is
// blank and INV "abc" is no level; the line keeps its Dia 250 and start
// depth 1.20". Empty when the block gave every value.
std::string InflowNoNumberText(const cad::XDataList& group, const InflowBlockRead& read);

// For the log, where the block's INV gives a start depth the design does
// not take (model/start_depth.h): "line 531-530: its inflow block's INV
// 14.00 gives the start depth 10.20 m under the ground 24.20, more than the
// 10 m the design takes: the design lays the line from the ground (start
// depth 0)". Empty where the design takes it, or the INV gave none.
std::string InflowStartDepthNotTakenText(const cad::XDataList& group, const InflowBlockRead& read, double groundUp);

// What the block replaced in the line's data as the line's record reads it,
// for the log: "line 537-536: Dia 400 and start depth 1.80 from its inflow
// block; its data held 250 and 1.20". Empty when the record reads the same.
std::string InflowReplacedText(const cad::XDataList& held, const cad::XDataList& given);

// Writes into the block the values of the line's data `group` (as Set Data
// has just written it) that the block would otherwise replace on the next
// load: its size, slope, area and, as the level "INV", its start depth.
// Attributes that already read back as the data holds are not touched; one
// that holds no number takes the line's value, so that the next load has
// nothing to say of it. `loaded`: the INV the load read from the block and
// the start depth it gave the line. Where the design did not take that
// depth (model/start_depth.h) and the block still reads so, its INV stays
// while the line holds what the design made of it (start depth 0): the
// engineer's level is not lost to a value no one typed. A start depth typed
// for the line since replaces it. Either is put into `said` for the log.
// Returns whether an attribute changed. The code cannot be kept in the
// block: a code without S or D is replaced by the next load, which says so.
bool WriteLineIntoInflowBlock(const cad::BlockReference& block, const cad::XDataList& group, double groundUp,
                              const InflowStart* loaded = nullptr, std::string* said = nullptr);

}  // namespace talvo::model
