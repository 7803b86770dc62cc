/*
 * Gives the annotation commands their shared drawing steps: marking what they draw, erasing what
 * an earlier run marked, and inserting and filling blocks. Marks written through Mark or Marker
 * carry the command's name, which MadeBy tests and EraseMarked uses to select. Marker caches one
 * group per line handle, so repeated marks cost a copy.
 */
#include "plan/annotation/annotation_drawing.h"

#include <algorithm>

#include "attributes/drawing_ops.h"
#include "cad/cad_errors.h"
#include "cad/procedures/made_mark.h"
#include "cad/xdata.h"
#include "common/text.h"

namespace talvo::annotation {

void Mark(cad::Entity& e, std::string_view command, std::uint64_t line) { cad::WriteMadeMark(e, command, line); }

cad::XDataGroup& Marker::Group(std::uint64_t line) {
    const auto [at, added] = groups_.try_emplace(line);
    if (added) {
        try {
            at->second.Assign(doc_, cad::MadeMark(command_, line));
        } catch (...) {
            // Without this an empty group would stay cached, and later entities of the line would
            // get it as their mark.
            groups_.erase(at);   // no mark made: the next one starts again
            throw;
        }
    }
    return at->second;
}

void Marker::operator()(const cad::Entity& e, std::uint64_t line) { cad::Entity(e).SetXData(Group(line)); }

// One mark on any line is enough; after that a group is made on demand for other lines too.
const cad::XDataGroup* Marker::Made(std::uint64_t line) { return groups_.empty() ? nullptr : &Group(line); }

bool MadeBy(const cad::Entity& e, std::string_view command) {
    return e && !e.Erased() && cad::HasMadeMark(e, command);
}

cad::SelectionSet MakeSelectionSet(cad::CadDoc& doc, std::string_view name) {
    try {
        return doc.SelectionSets().Add(name);
    } catch (const cad::SelectionSetNameTaken&) {
        // The old set must go before its name can be added again below.
        doc.SelectionSets().Item(name).Delete();
    }
    return doc.SelectionSets().Add(name);
}

std::size_t EraseWhere(cad::Reporter& reporter, const std::vector<cad::Entity>& candidates,
                       const std::function<bool(const cad::Entity&)>& erase) {
    std::size_t erased = 0;
    const std::size_t total = candidates.size();
    int shown = -1;   // the bar moves when its percentage does, not once per entity
    for (std::size_t n = 0; n < total; ++n) {
        // Three candidates report 33, 66 and 100; counting n + 1 makes the last one reach 100.
        const int percent = static_cast<int>(100.0 * static_cast<double>(n + 1) / static_cast<double>(total));
        if (percent != shown) reporter.SetProgress(shown = percent);
        cad::Entity e = candidates[n];
        // Null and erased entities are skipped first, so `erase` sees live ones only.
        if (!e || e.Erased() || !erase(e)) continue;
        e.Erase();
        ++erased;
    }
    return erased;
}

std::size_t EraseMarked(cad::Reporter& reporter, const std::vector<cad::Entity>& candidates, std::string_view command,
                        const std::function<bool(const cad::Entity&)>& keep) {
    // `keep` is tested before the call because an empty std::function throws when called.
    return EraseWhere(reporter, candidates,
                      [&](const cad::Entity& e) { return MadeBy(e, command) && !(keep && keep(e)); });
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
    // Outside the try, so a second failure reaches the caller.
    return doc.ModelSpace().InsertBlock(at, block, 1, 1, 1, rotation);
}

void FillAttributes(const cad::BlockReference& b, const TagValue& valueOf) {
    for (cad::Attribute& a : b.GetAttributes()) {
        const std::string tag = common::ToUpper(common::Trim(a.TagString()));
        // An empty string clears the attribute; no value leaves it alone.
        if (std::optional<std::string> v = valueOf(tag)) a.SetTextString(*v);
    }
}

std::string AddLayer(cad::CadDoc& doc, std::string_view name) { return attributes::EnsureLayer(doc, name); }

}  // namespace talvo::annotation
