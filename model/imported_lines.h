#pragma once
// Lines imported from a worksheet have no drawing lines. A command that
// pairs the network's drawing lines with the line records (to write,
// colour, label or redraw them) has nothing to work on for them: it says
// so once, rather than naming every line as one gone from the drawing, and
// says what keeps their design. A value typed into their records stays
// there: the records are the design's only home.

#include <string>
#include <string_view>

#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/command_context.h"
#include "model/project_data.h"

namespace talvo::model {

// "the 25 lines imported from sheet "Lines"": how a message names the line
// records of an import; empty when they were loaded from a drawing.
std::string ImportedLinesText(const ProjectData& data);

// Whether the line records are an import's, which no drawing line holds.
bool LinesAreImported(const ProjectData& data);

// True when the line records are an import's: the log says "<command>:
// nothing written: " and why, and a box says why.
bool RefuseImportedLines(const ProjectData& data, cad::Reporter& reporter, cad::Prompter& prompter,
                         std::string_view command);
bool RefuseImportedLines(CommandContext& ctx, std::string_view command);

// True when the line records are an import's: the log says "<command>: "
// that their lines have no line in the drawing, so that the values entered
// are kept in the records only, and what shows them. Said by the caller
// once for an edit, after its first value stored.
bool NoteValuesKeptInImportedLines(const ProjectData& data, cad::Reporter& reporter, std::string_view command);

}  // namespace talvo::model
