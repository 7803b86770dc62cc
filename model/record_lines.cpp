/*
 * Resolves the handles in LineEntities once, in the constructor, and keeps the result by index for
 * Of and Lines, and by entity for RecordOf and Outside. Later calls test again for erasure, which
 * may have happened since. LineCount is read at each call but the tables are not rebuilt, so the
 * records must not be reloaded while an object is in use.
 */
#include "model/record_lines.h"

#include <algorithm>

namespace talvo::model {

bool RecordsLoaded(const ProjectData& d) {
    const auto n = static_cast<std::size_t>(std::max(d.LineCount, 0));
    // Element 0 is the blank template, so three lines need at least four elements in each array.
    return d.LineCount > 0 && d.SewerLines.size() > n && d.LineResults.size() > n && d.LineLinks.size() > n &&
           d.LineEntities.size() > n;
}

RecordLines::RecordLines(CommandContext& ctx) : ctx_(ctx) {
    // Incomplete records pair with nothing. The lines are settled before the
    // command draws anything, so its own labels are never looked through.
    const std::size_t n = RecordsLoaded(ctx.data) ? ctx.data.LineEntities.size() : 0;
    const auto loaded = static_cast<std::size_t>(std::max(ctx.data.LineCount, 0));
    lineOf_.assign(n, nullptr);
    recordOf_.reserve(n);
    for (std::size_t i = 1; i < n; ++i) {
        const cad::Entity e = ctx.doc.HandleToObject(ctx.data.LineEntities[i]);
        if (!e || e.Type() != "LINE" || e.Erased() || e.InPaperSpace()) continue;
        lineOf_[i] = e.record();
        // With LineCount 3 and six elements, indexes 1 to 3 map to themselves, 4 and 5 to -1.
        // emplace keeps the first entry, so an entity named twice answers to its lower index.
        recordOf_.emplace(e.record(), i <= loaded ? static_cast<std::int32_t>(i) : -1);
    }
}

std::optional<cad::Line> RecordLines::Of(std::int32_t i) const {
    if (!ctx_.data.IsLine(i) || static_cast<std::size_t>(i) >= lineOf_.size() || !lineOf_[static_cast<std::size_t>(i)])
        return std::nullopt;
    cad::Entity e = ctx_.doc.ObjectOf(lineOf_[static_cast<std::size_t>(i)]);
    if (e.Erased()) return std::nullopt;
    return cad::Line(e);
}

std::int32_t RecordLines::RecordOf(const cad::Entity& e) const {
    auto it = recordOf_.find(e.record());
    // An outside line's -1 becomes 0, the same answer as for an unknown entity; Outside tells them
    // apart.
    return it == recordOf_.end() ? 0 : std::max(it->second, 0);
}

bool RecordLines::Outside(const cad::Entity& e) const {
    auto it = recordOf_.find(e.record());
    return it != recordOf_.end() && it->second < 0;
}

std::vector<cad::Line> RecordLines::Lines(std::size_t first, std::size_t end) const {
    std::vector<cad::Line> out;
    // The clamp leaves nothing to visit when incomplete records left lineOf_ empty.
    for (std::size_t k = first; k < std::min(end, lineOf_.size()); ++k) {
        if (!lineOf_[k]) continue;
        cad::Entity e = ctx_.doc.ObjectOf(lineOf_[k]);
        if (!e.Erased()) out.emplace_back(e);
    }
    return out;
}

std::vector<cad::Line> RecordLines::OutsideLines() const {
    return Lines(static_cast<std::size_t>(std::max(ctx_.data.LineCount, 0)) + 1, lineOf_.size());
}

std::vector<cad::Line> RecordLines::LoadedLines() const {
    return Lines(1, static_cast<std::size_t>(std::max(ctx_.data.LineCount, 0)) + 1);
}

void LogLinesWithoutRecord(cad::Reporter& reporter, const std::vector<std::string>& lines, bool someLineHadOne) {
    if (!someLineHadOne) return;
    for (const std::string& line : lines) reporter.LogMessage(line);
}

}  // namespace talvo::model
