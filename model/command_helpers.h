#pragma once
// What the drawing commands of every folder repeat: named selections made
// and dropped in one call, the error marker drawn from the project's base
// point, and the closing lines of a command on Esc, on an unexpected error
// and at its end.

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/selection_set.h"
#include "model/command_context.h"

namespace talvo::model {

// Entities of one type on one layer.
cad::SelectionFilter TypeOn(std::string_view type, std::string_view layer);

// Makes the named set (a taken name is deleted first), lets `fill` select
// into it, returns its entities in drawing order and deletes the set, also
// when `fill` throws.
std::vector<cad::Entity> SelectInto(cad::CadDoc& doc, std::string_view setName,
                                    const std::function<void(cad::SelectionSet&)>& fill);
std::vector<cad::Entity> SelectAll(cad::CadDoc& doc, std::string_view setName, const cad::SelectionFilter& filter);
std::vector<cad::Entity> SelectCrossing(cad::CadDoc& doc, std::string_view setName, const cad::Point3& corner1,
                                        const cad::Point3& corner2, const cad::SelectionFilter& filter);
// Fewer than two points cross nothing.
std::vector<cad::Entity> SelectFence(cad::CadDoc& doc, std::string_view setName,
                                     const std::vector<cad::Point3>& fence, const cad::SelectionFilter& filter);
// Wholly inside the polygon (closed by itself); fewer than three points
// enclose nothing.
std::vector<cad::Entity> SelectInsidePolygon(cad::CadDoc& doc, std::string_view setName,
                                             const std::vector<cad::Point3>& polygon,
                                             const cad::SelectionFilter& filter);

// The network lines: every LINE of the sewer layer, then of "EDIT", in
// drawing order (cad::SelectSewerLines; its set "ss4" stays, as the next
// pass expects). Empty when the set could not be made.
std::vector<cad::Entity> NetworkLines(CommandContext& ctx);

// An error marker from the project's base point (cad::MarkError).
void MarkError(CommandContext& ctx, const cad::Point3& at, int code, std::string_view message);

// The response to Esc of a pass whose caller says the stop: status
// "Ready", progress 0, percent empty.
void EndCancelled(CommandContext& ctx);
// The log line of a stop that says what it left: "Cancel: <command> stopped
// <what>", `what` saying where it stopped and what the drawing or the
// records hold now ("at line 12 of 65: ...").
std::string CancelText(std::string_view command, std::string_view what);
// The response to Esc of a command that says what its stop left: the
// panels as EndCancelled leaves them and CancelText in the log, once.
void EndCancelledSaying(CommandContext& ctx, std::string_view command, std::string_view what);
void EndCancelledSaying(cad::Reporter& reporter, std::string_view command, std::string_view what);
// An unexpected error: its text in a message box, progress 0, percent empty.
CommandOutcome EndFailed(CommandContext& ctx, const std::exception& e);
// The end of a pass: progress 0, percent and status empty.
void ClearPanels(cad::Reporter& reporter);

// What a command says when the records it replaced held a design the lines'
// data does not (ProjectData::DesignNotInDrawing): "<command> loaded the
// records <from>: the design made since the last Set Data is replaced by
// <by> (<keep>)".
std::string DesignReplacedText(std::string_view command, std::string_view from, std::string_view by,
                               std::string_view keep);

}  // namespace talvo::model
