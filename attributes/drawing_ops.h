#pragma once
// Drawing access the attribute commands share: named selections made and
// dropped in one call, the "talvo" items they write, numbers as the CAD
// shows them, and the tag by which the commands recognise what they drew.

#include <string>
#include <string_view>
#include <vector>

#include "attributes/attribute_context.h"
#include "cad/cad_doc.h"
#include "cad/entities/block_reference.h"
#include "cad/selection_set.h"

namespace talvo::attributes {

// Entities the commands draw carry this group (item 1: the command), so a
// later run erases its own work and never the engineer's entities that
// share a layer with it.
inline constexpr std::string_view kMadeApp = "TALVOMADE";
void TagAsMade(cad::Entity& e, std::string_view command);
bool IsMade(const cad::Entity& e);

// Pipe number labels ("TSEWER") and the package marker texts.
inline constexpr std::string_view kPipeLabelApp = "TSEWER";
bool IsPipeLabel(const cad::Entity& e);

cad::SelectionFilter TypeOn(std::string_view type, std::string_view layer);

// Each call makes the named set (a taken name is deleted first), selects,
// returns the entities in drawing order and deletes the set.
std::vector<cad::Entity> SelectAll(cad::CadDoc& doc, std::string_view set, const cad::SelectionFilter& filter);
std::vector<cad::Entity> SelectCrossing(cad::CadDoc& doc, std::string_view set, const cad::Point3& c1,
                                        const cad::Point3& c2, const cad::SelectionFilter& filter);
// Wholly inside the polygon (closed by itself).
std::vector<cad::Entity> SelectInsidePolygon(cad::CadDoc& doc, std::string_view set,
                                             const std::vector<cad::Point3>& polygon,
                                             const cad::SelectionFilter& filter);
std::vector<cad::Entity> SelectFence(cad::CadDoc& doc, std::string_view set,
                                     const std::vector<cad::Point3>& fence, const cad::SelectionFilter& filter);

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

// Makes the layer when missing; returns its name as the drawing spells it.
std::string EnsureLayer(cad::CadDoc& doc, std::string_view name, int colour = 0);

// The closing part of an interrupted command: status "Ready", progress 0,
// percent empty.
void ReportCancel(AttributeContext& ctx, bool logCancel);

}  // namespace talvo::attributes
