#include "plan/annotation/annotation_drawing.h"

#include <algorithm>

#include "attributes/drawing_ops.h"
#include "cad/cad_errors.h"
#include "cad/procedures/made_mark.h"
#include "cad/xdata.h"
#include "common/text.h"

namespace talvo::annotation {

void Mark(cad::Entity& e, std::string_view command) { cad::WriteMadeMark(e, command); }

void Marker::operator()(const cad::Entity& e) {
    if (group_.Empty()) group_.Assign(doc_, cad::MadeMark(command_));
    cad::Entity(e).SetXData(group_);
}

bool MadeBy(const cad::Entity& e, std::string_view command) {
    return e && !e.Erased() && cad::HasMadeMark(e, command);
}

cad::SelectionSet MakeSelectionSet(cad::CadDoc& doc, std::string_view name) {
    try {
        return doc.SelectionSets().Add(name);
    } catch (const cad::SelectionSetNameTaken&) {
        doc.SelectionSets().Item(name).Delete();
    }
    return doc.SelectionSets().Add(name);
}

std::size_t EraseMarked(cad::Reporter& reporter, const std::vector<cad::Entity>& candidates, std::string_view command,
                        const std::function<bool(const cad::Entity&)>& keep) {
    std::size_t erased = 0;
    const std::size_t total = candidates.size();
    int shown = -1;   // the bar moves when its percentage does, not once per entity
    for (std::size_t n = 0; n < total; ++n) {
        const int percent = static_cast<int>(100.0 * static_cast<double>(n + 1) / static_cast<double>(total));
        if (percent != shown) reporter.SetProgress(shown = percent);
        cad::Entity e = candidates[n];
        if (!MadeBy(e, command) || (keep && keep(e))) continue;
        e.Erase();
        ++erased;
    }
    return erased;
}

RecordLines::RecordLines(AnnotationContext& ctx) : ctx_(ctx) {
    // Incomplete records pair with nothing. The lines are settled before the
    // command draws anything, so its own labels are never looked through.
    const std::size_t n = RecordsLoaded(ctx.data) ? static_cast<std::size_t>(ctx.data.LineCount) + 1 : 0;
    lineOf_.assign(n, nullptr);
    recordOf_.reserve(n);
    for (std::size_t i = 1; i < n; ++i) {
        const cad::Entity e = ctx.doc.HandleToObject(ctx.data.LineEntities[i]);
        if (!e || e.Type() != "LINE" || e.Erased() || e.InPaperSpace()) continue;
        lineOf_[i] = e.record();
        recordOf_.emplace(e.record(), static_cast<std::int32_t>(i));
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
    return it == recordOf_.end() ? 0 : it->second;
}

bool RecordsLoaded(const model::ProjectData& d) {
    const auto n = static_cast<std::size_t>(std::max(d.LineCount, 0));
    return d.LineCount > 0 && d.SewerLines.size() > n && d.LineResults.size() > n && d.LineLinks.size() > n &&
           d.LineEntities.size() > n;
}

std::string LineName(const model::SewerLine& s) {
    return std::string(common::Trim(s.St1.Content())) + " - " + std::string(common::Trim(s.St2.Content()));
}

cad::BlockReference InsertDefining(cad::CadDoc& doc, std::string_view block, const cad::Point3& at, double rotation,
                                   const std::function<void()>& define) {
    try {
        return doc.ModelSpace().InsertBlock(at, block, 1, 1, 1, rotation);
    } catch (const cad::BlockNotDefined&) {
        define();
    }
    return doc.ModelSpace().InsertBlock(at, block, 1, 1, 1, rotation);
}

void FillAttributes(const cad::BlockReference& b, const TagValue& valueOf) {
    for (cad::Attribute& a : b.GetAttributes()) {
        const std::string tag = common::ToUpper(common::Trim(a.TagString()));
        if (std::optional<std::string> v = valueOf(tag)) a.SetTextString(*v);
    }
}

std::string AddLayer(cad::CadDoc& doc, std::string_view name) { return attributes::EnsureLayer(doc, name); }

}  // namespace talvo::annotation
