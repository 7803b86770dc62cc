#pragma once
// The drawing line of each loaded record, found once when a command starts,
// and the lines a load of one package passed over: those of the other
// packages, whose plan a command run on the loaded package leaves alone.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cad/entities/line.h"
#include "model/command_context.h"

namespace talvo::model {

// Whether records 1 to LineCount are there in every line array (a load ran
// to its end).
bool RecordsLoaded(const ProjectData& d);

class RecordLines {
public:
    explicit RecordLines(CommandContext& ctx);
    // Nothing when record i names no entity, or its entity is gone or is no LINE.
    std::optional<cad::Line> Of(std::int32_t i) const;
    // The record whose entity is `e`, or 0.
    std::int32_t RecordOf(const cad::Entity& e) const;
    // Whether `e` is a line of another package: one the load kept outside
    // the records (LineEntities above LineCount).
    bool Outside(const cad::Entity& e) const;
    // Those lines still in model space, in the order of the load.
    std::vector<cad::Line> OutsideLines() const;
    // The loaded lines still in model space, in record order.
    std::vector<cad::Line> LoadedLines() const;

private:
    std::vector<cad::Line> Lines(std::size_t first, std::size_t end) const;

    CommandContext& ctx_;
    std::vector<const cad::Record*> lineOf_;                         // by record; LineCount + k: the k-th outside line
    std::unordered_map<const cad::Record*, std::int32_t> recordOf_;  // outside lines: -1
};

// The log lines that name, one each, the lines a command found without a
// loaded record: said while other lines had one (lines drawn since the
// load). When no line had one (the records are another drawing's, or none
// are loaded), naming every line says nothing the command's count does not.
void LogLinesWithoutRecord(cad::Reporter& reporter, const std::vector<std::string>& lines, bool someLineHadOne);

}  // namespace talvo::model
