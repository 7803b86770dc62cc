#pragma once
// The profile format blocks: the layers, text styles and the twelve block
// definitions that a sheet drawn with blocks and attributes inserts, made
// from the profile rows of the configuration.

#include <array>
#include <string>
#include <string_view>

#include "cad/cad_doc.h"
#include "cad/report/prompter.h"
#include "model/project_data.h"

namespace talvo::profile::output {

// The twelve blocks in the order they are defined, by the name each is made
// under; presence is checked without regard to case.
inline constexpr std::array<std::string_view, 12> kFormatBlocks{
    "table", "title", "Text1", "Text2", "From", "Next-Last",
    "Kadr", "Rl", "North", "Keyplan", "DIABLOCK", "Bedblock"};

// Layer named by a profile row's colour ("7", "7.5").
std::string RowLayerName(const model::ProfileRow& row);
// 16 minus the leading number of the row's place.
double RowLineY(const model::ProfileRow& row);
bool RowHasM(const model::ProfileRow& row);
// Name upper-cased and trimmed: the attribute tag of the row.
std::string RowTag(const model::ProfileRow& row);

// The colour layers of a sheet (rows 1..20 when visible, 21..25 when their
// colour is 0 or more), each with its colour.
void PrepareSheetLayers(cad::CadDoc& doc, const model::ProfileRows& rows);

struct CfgPlotResult {
    bool completed = true;        // false when a refused step ended it
    std::string failure;          // the message shown then
    int blocksDefined = 0;
};

// cfgplot: layers, text styles, and every format block the drawing lacks.
// planMinX/Y: the corner of the plan extents the key plan is based on.
// A refused step shows its description in a message box and ends the call;
// what was made before stays.
CfgPlotResult CfgPlot(cad::CadDoc& doc, const model::ProjectData& data, double planMinX, double planMinY,
                      cad::Prompter& prompter);

// Font file recorded for a style named in a configuration row: the leaf of
// the name, never a path ("ROMANS" when nothing usable is left).
std::string StyleFontName(std::string_view style);

}  // namespace talvo::profile::output
