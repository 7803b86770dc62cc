#pragma once
// Del Block / Del Format, Set Block and Del Ref.: erase the drawn format
// references and their definitions, define the formats afresh, and erase
// the sheet references that drawn sheets leave in the plan.

#include <array>
#include <functional>
#include <string_view>
#include <string>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "profile/output/format_blocks.h"

namespace talvo::profile::output {

// The main format blocks that Del Block removes, by the names their
// references are selected with.
inline constexpr std::array<std::string_view, 8> kRemovableFormats{
    "KADR", "table", "title", "text1", "text2", "From", "RL", "NEXT-LAST"};
inline constexpr std::string_view kRemovalSet = "TEST_SS1";
inline constexpr std::string_view kSheetIndexLayer = "Sheet-index";

struct RemovalResult {
    std::size_t referencesErased = 0;
    std::size_t definitionsDeleted = 0;
    std::vector<std::string> keptForeign;   // definitions of the same name this program did not make
    bool stopped = false;                   // "Erase All Profile for Redefine"
    std::string stoppedAt;                  // the definition that stopped it
};

// Del Block: erases every reference to each format block that cfgplot made
// and deletes its definition. A block of the same name that the program
// did not make, and its references, are left and named in the log.
// `redraw` runs at the end (the profile window draws its sheet again). The
// log says what went, under `caption` (the button: "Del Block", "Del Formats").
RemovalResult DeleteFormatBlocks(cad::CadDoc& doc, cad::Prompter& prompter, cad::Reporter& reporter,
                                 const std::function<void()>& redraw, std::string_view caption = "Del Block");

// Set Block: Del Block, then `define` (cfgplot) however Del Block ended;
// the log says what went and what was defined.
RemovalResult RedefineFormatBlocks(cad::CadDoc& doc, cad::Prompter& prompter, cad::Reporter& reporter,
                                   const std::function<void()>& redraw,
                                   const std::function<CfgPlotResult()>& define);

// Del Ref.: erases the sheet-reference texts and their leader lines on the
// layer "Sheet-index", and nothing else of that layer. Returns how many
// entities went.
std::size_t DeleteSheetReferences(cad::CadDoc& doc);

// A sheet reference label as the plotter writes it: "Prf-<sheet>-(<n>)".
bool IsSheetReferenceText(std::string_view text);

}  // namespace talvo::profile::output
