#pragma once
// What profile output puts into a drawing carries a mark, so that the
// removal commands erase their own work and never the engineer's entities
// or blocks that happen to share a layer or a block name with it.

#include <string_view>

#include "cad/cad_doc.h"
#include "cad/entities/entity.h"
#include "cad/xdata.h"

namespace talvo::profile::output {

// Item 1 of the mark group on paper-space entities and block definitions.
inline constexpr std::string_view kMarkFormat = "cfgplot";        // a format block definition
inline constexpr std::string_view kMarkSheet = "profile";         // a drawn sheet's entity
inline constexpr std::string_view kMarkPlan = "scrplan";          // plan viewport, its label and arrow
inline constexpr std::string_view kMarkSheetRef = "sheetref";     // sheet reference in the plan

void MarkMade(cad::Entity& e, std::string_view what);

// MarkMade for the many entities of one command: the mark is made ready at
// its first use (where MarkMade would register the application) and copied
// onto each entity after that. Keep one no longer than one command.
class Marker {
public:
    explicit Marker(std::string_view what) : what_(what) {}
    void Mark(cad::CadDoc& doc, cad::Entity& e);
    // The mark made ready, for an entity built whole with it (see
    // cad::EntityBatch); nullptr before the first Mark made it ready.
    const cad::XDataGroup* Ready() const { return group_.Empty() ? nullptr : &group_; }

private:
    std::string_view what_;
    cad::XDataGroup group_;
};
// True when the entity carries the mark of profile output (any item).
bool IsMade(const cad::Entity& e);
bool IsMadeAs(const cad::Entity& e, std::string_view what);

// A block definition made by cfgplot is marked on its BLOCK_RECORD entry
// (its BLOCK record in an R12 drawing, which has none).
void MarkBlockMade(cad::CadDoc& doc, std::string_view blockName);
bool IsBlockMade(cad::CadDoc& doc, std::string_view blockName);

}  // namespace talvo::profile::output
