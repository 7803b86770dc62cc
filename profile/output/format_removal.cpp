/*
 * Takes drawn profile output out of a drawing again, telling its own work from the user's by the
 * marks read from blocks and entities. Both block commands go through one removal, which erases
 * the references first and the definitions after them; one then logs the result, the other defines
 * the blocks afresh and logs both steps in one line. Removing sheet references is a separate path
 * that gathers texts and lines, decides on each, and erases only at the end.
 */
#include "profile/output/format_removal.h"

#include <cmath>
#include <unordered_set>

#include "cad/cad_errors.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/line.h"
#include "cad/procedures/selection_rule.h"
#include "common/counted.h"
#include "common/text.h"
#include "profile/output/output_marks.h"

namespace talvo::profile::output {

namespace {

// References anywhere in the drawing: model space, then paper space.
void SelectEverywhere(cad::SelectionSet& set, cad::SelectionFilter filter) {
    set.Select(cad::SelectMode::All, filter);
    // Group code 67 with value 1 stands for paper space. The filter is passed by value, so the
    // added pair does not reach the caller's copy.
    filter.push_back({67, "1"});
    set.Select(cad::SelectMode::All, filter);
}

}  // namespace

// Works inward from both ends of the trimmed text. In "Prf-2-(3)", 9 characters long, the last
// "-(" is at 5, so the count is the 9 - 5 - 3 = 1 character from position 7: "3".
bool IsSheetReferenceText(std::string_view t) {
    t = common::Trim(t);
    if (!common::StartsWithNoCase(t, "Prf-") || t.size() < 8 || t.back() != ')') return false;
    // The last "-(" is taken, so a sheet name may hold one itself: "Prf-A-(1)-(2)" has the count
    // 2. With open below 4 the dash would be the one of "Prf-" itself, which is why "Prf-(12)" is
    // refused although it has 8 characters.
    const std::size_t open = t.rfind("-(");
    if (open == std::string_view::npos || open < 4) return false;
    const std::string_view count = t.substr(open + 2, t.size() - open - 3);
    if (count.empty()) return false;
    for (char c : count)
        if (c < '0' || c > '9') return false;
    return true;
}

namespace {

// What Del Block removed, as its log line says it.
std::string RemovalText(std::string_view caption, const RemovalResult& r) {
    std::string text(caption);
    if (r.referencesErased == 0 && r.definitionsDeleted == 0)
        text += ": no format block reference or definition of the profile output found; nothing erased";
    else
        text += ": " + common::Counted(static_cast<std::int64_t>(r.referencesErased), "format block reference",
                                       "format block references") +
                " and " + common::Counted(static_cast<std::int64_t>(r.definitionsDeleted), "definition", "definitions") +
                " erased";
    if (r.stopped)
        text += "; stopped at block " + r.stoppedAt +
                ", which another block still holds (\"Erase All Profile for Redefine\"): erase what holds it first";
    return text;
}

// The removal that Del Block and Set Block share. It writes no closing line, so that each caller
// can word its own from the result.
RemovalResult RemoveFormatBlocks(cad::CadDoc& doc, cad::Prompter& prompter, cad::Reporter& reporter,
                                 const std::function<void()>& redraw) {
    RemovalResult result;
    std::vector<std::string> ours;
    for (std::string_view name : kRemovableFormats) {
        if (!doc.Blocks().Find(name)) continue;
        // Only marked blocks go into `ours`, and both the selection and the deletion below work
        // from that list. This is what keeps a foreign block of the same name, and its references,
        // in the drawing.
        if (IsBlockMade(doc, name)) {
            ours.emplace_back(name);
        } else {
            result.keptForeign.push_back(doc.Blocks().Find(name)->Name());
            reporter.LogMessage("Block " + result.keptForeign.back() +
                                " was not made by the profile output: kept with its references");
        }
    }
    try {
        cad::SelectionSet set = cad::MakeSelectionSet(doc, kRemovalSet);
        // The references of all names gather in one set, which is read once after the loop.
        for (const std::string& name : ours) SelectEverywhere(set, {{0, "INSERT"}, {2, name}});
        const std::vector<cad::Entity> refs = set.Entities();
        for (cad::Entity e : refs) {
            try {
                e.Erase();
                ++result.referencesErased;
            } catch (const cad::CadError&) {
                // A reference that cannot be erased is left; the next one goes.
            }
        }
    } catch (const std::exception&) {
        // The selection failed: the definitions below meet their references.
    }
    for (const std::string& name : ours) {
        // Each name is looked up again, and one that is no longer there is passed over without
        // being counted.
        auto def = doc.Blocks().Find(name);
        if (!def) continue;
        try {
            def->Delete();
            ++result.definitionsDeleted;
        } catch (const cad::InvalidInput&) {
            // Still referenced (inside another block): the engineer must erase it first.
            prompter.Message("Erase All Profile for Redefine", cad::Buttons::Ok);
            // The first refusal ends the loop: definitions deleted before it stay deleted, and the
            // names after it are not tried. If "KADR" went and "table" is refused, the result
            // counts 1 definition and "title" is left alone.
            result.stopped = true;
            result.stoppedAt = def->Name();
            break;
        }
    }
    // Reached after a stop as well, so the window also shows a removal that ended early. An empty
    // function is allowed.
    if (redraw) redraw();
    return result;
}

}  // namespace

RemovalResult DeleteFormatBlocks(cad::CadDoc& doc, cad::Prompter& prompter, cad::Reporter& reporter,
                                 const std::function<void()>& redraw, std::string_view caption) {
    RemovalResult result = RemoveFormatBlocks(doc, prompter, reporter, redraw);
    reporter.LogMessage(RemovalText(caption, result));
    return result;
}

RemovalResult RedefineFormatBlocks(cad::CadDoc& doc, cad::Prompter& prompter, cad::Reporter& reporter,
                                   const std::function<void()>& redraw,
                                   const std::function<CfgPlotResult()>& define) {
    RemovalResult result = RemoveFormatBlocks(doc, prompter, reporter, redraw);
    std::string text = RemovalText("Set Block", result);
    // Runs even when the removal stopped. Without a `define` function a failed result stands in,
    // so the log line below still gives a reason.
    const CfgPlotResult made = define ? define() : CfgPlotResult{false, "nothing defines them", 0};
    if (!made.completed)
        text += "; the formats were not defined afresh: " + made.failure;
    else if (made.blocksDefined == 0)
        text += "; no format block needed defining";
    else
        text += "; " + common::Counted(made.blocksDefined, "format block", "format blocks") +
                " defined afresh from the profile rows";
    reporter.LogMessage(text);
    return result;
}

// Texts are judged before lines, because an unmarked leader is known only by the label point it
// ends at.
std::size_t DeleteSheetReferences(cad::CadDoc& doc) {
    std::vector<cad::Entity> texts;
    std::vector<cad::Entity> lines;
    try {
        cad::SelectionSet set = cad::MakeSelectionSet(doc, kRemovalSet);
        SelectEverywhere(set, {{0, "TEXT"}, {8, std::string(kSheetIndexLayer)}});
        texts = set.Entities();
        // Without clearing, the label texts would come back among the lines.
        set.Clear();
        SelectEverywhere(set, {{0, "LINE"}, {8, std::string(kSheetIndexLayer)}});
        lines = set.Entities();
        set.Delete();
    } catch (const std::exception&) {
        // Nothing has been erased yet at this point, so a failed selection leaves the drawing as
        // it was.
        return 0;
    }
    // A label is recognised by its mark or its text; a leader is a line
    // marked as one, or a line that ends at a recognised label's point
    // (what the plotter drew before it marked its work).
    struct PointKey {
        // Hash and equality both leave z out and must stay in step: points that compare equal have
        // to give the same hash.
        std::size_t operator()(const cad::Point3& p) const {
            return std::hash<double>()(p.x) ^ (std::hash<double>()(p.y) << 1);
        }
    };
    struct PointEq {
        // Exact comparison without a tolerance: a line ending even slightly beside the label's
        // point does not count as its leader.
        bool operator()(const cad::Point3& a, const cad::Point3& b) const { return a.x == b.x && a.y == b.y; }
    };
    std::unordered_set<cad::Point3, PointKey, PointEq> labelPoints;
    std::vector<cad::Entity> erase;
    for (const cad::Entity& e : texts) {
        const cad::Text t(e);
        // The mark goes before the text. An entity marked as something else stays even if it reads
        // like a label; only an unmarked one is judged by its wording.
        if (IsMadeAs(e, kMarkSheetRef) || (!IsMade(e) && IsSheetReferenceText(t.TextString()))) {
            erase.push_back(e);
            labelPoints.insert(t.InsertionPoint());
        }
    }
    for (const cad::Entity& e : lines) {
        if (IsMadeAs(e, kMarkSheetRef)) {
            erase.push_back(e);
        } else if (!IsMade(e) && labelPoints.contains(cad::Line(e).EndPoint())) {
            erase.push_back(e);
        }
    }
    // Erasing waits until both lists are judged, so no entity is read after it has been erased.
    for (cad::Entity& e : erase) e.Erase();
    return erase.size();
}

}  // namespace talvo::profile::output
