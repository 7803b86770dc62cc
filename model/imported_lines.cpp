/*
 * Recognises line records that came from a worksheet by their non-empty ImportedSheet, and words
 * the messages about them. The refusal and the note both test this first and return false silently
 * for other records, so a caller can branch on the result alone.
 */
#include "model/imported_lines.h"

namespace talvo::model {

namespace {

// "the 25 lines imported from sheet "Lines" have no line in the drawing"
std::string NoDrawingLines(const ProjectData& data) {
    // Needs imported records: for others ImportedLinesText is empty and the sentence loses its
    // subject.
    return ImportedLinesText(data) + (data.LineCount == 1 ? " has" : " have") + " no line in the drawing";
}

}  // namespace

std::string ImportedLinesText(const ProjectData& data) {
    if (data.ImportedSheet.empty()) return {};
    // A count of 1 is left out: "the line imported", against "the 25 lines imported".
    const std::string lines = data.LineCount == 1 ? "line" : std::to_string(data.LineCount) + " lines";
    return "the " + lines + " imported from sheet \"" + data.ImportedSheet + "\"";
}

bool LinesAreImported(const ProjectData& data) { return !data.ImportedSheet.empty(); }

bool RefuseImportedLines(const ProjectData& data, cad::Reporter& reporter, cad::Prompter& prompter,
                         std::string_view command) {
    if (!LinesAreImported(data)) return false;
    const std::string why = NoDrawingLines(data) + ", so " + std::string(command) +
                            " has nothing to write; Out To file and Output keep the design";
    reporter.LogMessage(std::string(command) + ": nothing written: " + why);
    // A copy, since the log's wording follows a colon and stays lower-case.
    std::string box = why;
    box.front() = 'T';   // "the n lines ..." begins the box
    prompter.Message(box);
    return true;
}

bool RefuseImportedLines(CommandContext& ctx, std::string_view command) {
    return RefuseImportedLines(ctx.data, ctx.reporter, ctx.prompter, command);
}

// Logs on every call and, unlike the refusal, opens no box.
bool NoteValuesKeptInImportedLines(const ProjectData& data, cad::Reporter& reporter, std::string_view command) {
    if (!LinesAreImported(data)) return false;
    reporter.LogMessage(std::string(command) + ": " + NoDrawingLines(data) +
                        ", so the values entered are kept in their records only; Out To file and Output show them");
    return true;
}

}  // namespace talvo::model
