#pragma once
// What the annotation commands share in the drawing: the context they work
// on, the mark by which a run recognises what an earlier run of the same
// command placed, the network line of a record, block insertion that
// defines a missing block once, and attributes filled by tag.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/line.h"
#include "cad/xdata.h"
#include "model/command_context.h"
#include "model/command_helpers.h"
#include "model/outside_places.h"
#include "model/record_lines.h"

namespace talvo::annotation {

using AnnotationContext = model::CommandContext;
using model::CommandOutcome;

// The marks each command puts on what it draws (item 1 of the "made" group
// that the catchment commands use too).
inline constexpr std::string_view kSetDataMark = "Set Data";
inline constexpr std::string_view kDirectMark = "Direct";
inline constexpr std::string_view kDsBlockMark = "DS Block";
inline constexpr std::string_view kResultLabelMark = "SetDataBlock";

void Mark(cad::Entity& e, std::string_view command);
bool MadeBy(const cad::Entity& e, std::string_view command);

// Mark for a command that draws many entities: the mark's group is made
// once, at the first entity (so a run that draws nothing registers nothing),
// and then only copied. Keep it for one run of the command.
class Marker {
public:
    Marker(cad::CadDoc& doc, std::string_view command) : doc_(doc), command_(command) {}
    void operator()(const cad::Entity& e);   // what Mark(e, command) does
    // The mark once an entity has had it, for entities built with it;
    // before, nothing (the first mark registers its application after its
    // entity takes a handle).
    const cad::XDataGroup* Made() const { return group_.Empty() ? nullptr : &group_; }

private:
    cad::CadDoc& doc_;
    std::string_view command_;
    cad::XDataGroup group_;
};

// Makes the named selection set, deleting an old one of that name first;
// the set stays in the drawing after the command, as the next run expects.
cad::SelectionSet MakeSelectionSet(cad::CadDoc& doc, std::string_view name);

// Erases the entities of the set that `command` marked and `keep` (when
// given) does not hold back, moving the progress bar over the set. Returns
// how many went.
std::size_t EraseMarked(cad::Reporter& reporter, const std::vector<cad::Entity>& candidates,
                        std::string_view command, const std::function<bool(const cad::Entity&)>& keep = {});

// The network LINE of each loaded record, and the lines of other packages.
using model::RecordLines;
using model::RecordsLoaded;
// The places of the items a command drew for the lines of other packages.
using model::OutsidePlaces;

// An outlet of the network: no line downstream, loaded or of another
// package (whose link reads 0 after a package load; OutDown names it).
inline bool Outlet(const model::LineLink& link) { return link.Down == 0 && link.OutDown == 0; }

// "MH1 - MH2": a line named by its manholes in the log.
std::string LineName(const model::SewerLine& s);

// Inserts the block; when the drawing lacks it, `define` is run once and the
// insertion repeated, so a definition that still does not serve fails
// instead of looping.
cad::BlockReference InsertDefining(cad::CadDoc& doc, std::string_view block, const cad::Point3& at,
                                   double rotation, const std::function<void()>& define);

// Fills every attribute whose tag (trimmed, upper-cased) `valueOf` answers;
// the others keep their text.
using TagValue = std::function<std::optional<std::string>(std::string_view upperTag)>;
void FillAttributes(const cad::BlockReference& b, const TagValue& valueOf);

// Makes the layer when missing; its name as the drawing spells it.
std::string AddLayer(cad::CadDoc& doc, std::string_view name);

}  // namespace talvo::annotation
