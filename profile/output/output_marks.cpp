/*
 * Writes marks as extended data on entities and block definitions and tests for them later, a
 * block only ever against kMarkFormat.
 */
#include "profile/output/output_marks.h"

#include "cad/blocks.h"
#include "cad/procedures/made_mark.h"
#include "cad/xdata.h"

namespace talvo::profile::output {

void MarkMade(cad::Entity& e, std::string_view what) { cad::WriteMadeMark(e, what); }

void Marker::Mark(cad::CadDoc& doc, cad::Entity& e) {
    // Once the group is filled, doc is no longer looked at, so one Marker must not serve two
    // drawings.
    if (group_.Empty()) group_.Assign(doc, cad::MadeMark(what_));
    e.SetXData(group_);
}

bool IsMade(const cad::Entity& e) { return cad::HasMadeMark(e); }

bool IsMadeAs(const cad::Entity& e, std::string_view what) { return cad::HasMadeMark(e, what); }

void MarkBlockMade(cad::CadDoc& doc, std::string_view blockName) {
    // An unknown block name is passed over silently.
    if (std::optional<cad::BlockDef> def = doc.Blocks().Find(blockName)) def->SetXData(cad::MadeMark(kMarkFormat));
}

bool IsBlockMade(cad::CadDoc& doc, std::string_view blockName) {
    const std::optional<cad::BlockDef> def = doc.Blocks().Find(blockName);
    // An undefined block counts as not made.
    return def && cad::HasMadeMark(def->DefinitionRecord(), kMarkFormat);
}

}  // namespace talvo::profile::output
