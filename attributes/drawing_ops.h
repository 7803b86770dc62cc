#pragma once
// Drawing access the attribute commands share: the "talvo" items they
// write, numbers as the CAD shows them, and the tag by which the commands
// recognise what they drew.

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "attributes/attribute_context.h"
#include "cad/cad_doc.h"
#include "cad/entities/block_reference.h"
#include "cad/procedures/made_mark.h"
#include "cad/selection_set.h"
#include "model/command_helpers.h"

namespace talvo::attributes {

// Entities the commands draw carry this group (item 1: the command), so a
// later run erases its own work and never the engineer's entities that
// share a layer with it.
inline constexpr std::string_view kMadeApp = cad::kMadeApp;
void TagAsMade(cad::Entity& e, std::string_view command);
bool IsMade(const cad::Entity& e);

// What Region draws, also without the mark (a drawing processed by another
// build): a closed outline polyline on "AREA-PLine" of width 0.3 or on
// "DEN-Pline" of width 1.2 on every segment, and the leader lines and
// "A=" notes on "DEN-TXT".
bool IsRegionWork(const cad::Entity& e);

// Splits an entity a batch made, and its sub-entities, into tags of their
// own. A batch keeps what it makes packed, and a packed record makes its
// tags anew each time it is read: the catchment commands read their labels
// and blocks over and over.
void SplitMade(const cad::Entity& e);

// Pipe number labels ("TSEWER") and the package marker texts.
inline constexpr std::string_view kPipeLabelApp = "TSEWER";
bool IsPipeLabel(const cad::Entity& e);

// Named selections, shared with the capture commands.
using model::SelectAll;
using model::SelectCrossing;
using model::SelectFence;
using model::SelectInsidePolygon;
using model::TypeOn;

// Whole-drawing selections of several layers at once: for each request
// (a layer, and an entity type unless empty) the model space entities that
// SelectAll(TypeOn(type, layer)) would give, in drawing order, from one
// walk of the drawing instead of one per request. An entity that answers
// several requests is in each of their lists.
struct LayerRequest {
    std::string type;    // empty: any type
    std::string layer;
};
std::vector<std::vector<cad::Entity>> SelectAllOnLayers(cad::CadDoc& doc, std::string_view setName,
                                                        const std::vector<LayerRequest>& requests);

// A number as the CAD writes it into a text ("0.25", "15", "-3").
std::string CadNumberText(double v);

// Sets item k of a "talvo" group to a real (group code 1040), adding the
// missing items up to k with zeros.
void SetLineRealItem(cad::XDataList& group, int k, double value);

// The point where a selection decides a text or a block lies: its
// insertion point.
cad::Point3 ReferencePoint(const cad::Entity& e);

// Attribute of a block reference by its tag (trimmed, without regard to
// case); an empty view when it has none.
cad::Attribute FindAttribute(const cad::BlockReference& b, std::string_view tag);

// The attributes of a block reference read once, for a command that reads
// and sets several of them in turn: Find and Set answer as FindAttribute
// and SetAttribute would (texts set meanwhile change no tag).
class BlockAttributes {
public:
    explicit BlockAttributes(const cad::BlockReference& b);
    cad::Attribute Find(std::string_view tag) const;
    // Sets the attribute of that tag when the block has it.
    void Set(std::string_view tag, std::string_view value) const;

private:
    std::vector<cad::Attribute> attributes_;
    std::vector<std::string> tags_;   // trimmed
};

// Esc seen deep inside a pass: thrown by ThrowOnEsc, answered by RunGuarded.
struct EscCancel {};
inline void ThrowOnEsc(AttributeContext& ctx) {
    if (ctx.esc.EscPressed()) throw EscCancel{};
}
// Runs a command's body: Done when it returns, Cancelled after the Esc
// response with "Cancel: <command> stopped <stopText()>" in the log (what
// the stop left, see model::CancelText), Failed after an unexpected
// error's message box.
template <class Body, class StopText>
CommandOutcome RunGuarded(AttributeContext& ctx, std::string_view command, Body&& body, StopText&& stopText) {
    try {
        body();
        return CommandOutcome::Done;
    } catch (const EscCancel&) {
        model::EndCancelledSaying(ctx, command, stopText());
        return CommandOutcome::Cancelled;
    } catch (const std::exception& e) {
        return model::EndFailed(ctx, e);
    }
}

// The progress bar alone at `done` of `total` (the percent panel keeps its
// text), as the passes that do not show a percentage move it.
void SetBar(cad::Reporter& reporter, std::size_t done, std::size_t total);

// Makes the layer when missing; returns its name as the drawing spells it.
std::string EnsureLayer(cad::CadDoc& doc, std::string_view name, int colour = 0);

}  // namespace talvo::attributes
