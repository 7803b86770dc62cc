#pragma once
// What the annotation commands share in the drawing: the context they work
// on, the mark by which a run recognises what an earlier run of the same
// command placed, the network line of a record, block insertion that
// defines a missing block once, and attributes filled by tag.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/line.h"
#include "cad/xdata.h"
#include "model/command_context.h"
#include "model/command_helpers.h"
#include "model/inflow_blocks.h"
#include "model/line_symbols.h"
#include "model/outside_places.h"
#include "model/record_lines.h"

namespace talvo::annotation {

using AnnotationContext = model::CommandContext;
using model::CommandOutcome;

// The marks each command puts on what it draws (item 1 of the "made" group
// that the catchment commands use too).
inline constexpr std::string_view kSetDataMark = model::kSetDataMaker;   // its outfall blocks' too
inline constexpr std::string_view kDirectMark = model::kDirectMaker;
inline constexpr std::string_view kDsBlockMark = "DS Block";
inline constexpr std::string_view kResultLabelMark = "SetDataBlock";

// `line`: the handle of the network line the item is drawn for (0: none),
// by which a run after a load of another package finds it wherever it lies.
void Mark(cad::Entity& e, std::string_view command, std::uint64_t line = 0);
bool MadeBy(const cad::Entity& e, std::string_view command);

// Mark for a command that draws many entities: the mark's group of each line
// is made once, at its first entity (so a run that draws nothing registers
// nothing), and then only copied. Keep it for one run of the command.
class Marker {
public:
    Marker(cad::CadDoc& doc, std::string_view command) : doc_(doc), command_(command) {}
    // What Mark(e, command, line) does.
    void operator()(const cad::Entity& e, std::uint64_t line = 0);
    // The mark of the line's items once an entity has had a mark, for
    // entities built with it; before, nothing (the first mark registers its
    // application after its entity takes a handle).
    const cad::XDataGroup* Made(std::uint64_t line = 0);

private:
    cad::XDataGroup& Group(std::uint64_t line);

    cad::CadDoc& doc_;
    std::string_view command_;
    std::unordered_map<std::uint64_t, cad::XDataGroup> groups_;   // by line; node-based, so kept in place
};

// Makes the named selection set, deleting an old one of that name first;
// the set stays in the drawing after the command, as the next run expects.
cad::SelectionSet MakeSelectionSet(cad::CadDoc& doc, std::string_view name);

// Erases the entities of the set that `erase` picks, moving the progress
// bar over the set. Returns how many went.
std::size_t EraseWhere(cad::Reporter& reporter, const std::vector<cad::Entity>& candidates,
                       const std::function<bool(const cad::Entity&)>& erase);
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
