#include "model/imported_lines.h"

namespace talvo::model {

std::string ImportedLinesText(const ProjectData& data) {
    if (data.ImportedSheet.empty()) return {};
    const std::string lines = data.LineCount == 1 ? "line" : std::to_string(data.LineCount) + " lines";
    return "the " + lines + " imported from sheet \"" + data.ImportedSheet + "\"";
}

bool RefuseImportedLines(const ProjectData& data, cad::Reporter& reporter, cad::Prompter& prompter,
                         std::string_view command) {
    const std::string lines = ImportedLinesText(data);
    if (lines.empty()) return false;
    const std::string why = lines + (data.LineCount == 1 ? " has" : " have") +
                            " no line in the drawing, so " + std::string(command) +
                            " has nothing to write; Out To file and Output keep the design";
    reporter.LogMessage(std::string(command) + ": nothing written: " + why);
    std::string box = why;
    box.front() = 'T';   // "the n lines ..." begins the box
    prompter.Message(box);
    return true;
}

bool RefuseImportedLines(CommandContext& ctx, std::string_view command) {
    return RefuseImportedLines(ctx.data, ctx.reporter, ctx.prompter, command);
}

}  // namespace talvo::model
