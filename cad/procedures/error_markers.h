#pragma once
// Error markers: network faults shown in the plan as a LINE on layer
// "ERROR" from the project base point to the faulty spot, coloured with the
// error number. Display commands may turn them into CIRCLEs on the same layer.

#include <cstddef>
#include <string_view>

#include "cad/cad_doc.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"

namespace talvo::cad {

inline constexpr std::string_view kErrorLayer = "ERROR";

// Erases every LINE and CIRCLE on layer "ERROR" (through the set "ss4", so
// a caller still walking the set of SelectSewerLines must not call this).
// A failure shows its description in a message box and ends the clearing.
// Returns how many it erased.
std::size_t ClearErrorMarkers(CadDoc& doc, Prompter& prompter);

// Draws one marker from `basePoint` to `point` with colour `code`, then logs
// `message` unless it is empty. Any failure ends it silently without the
// log line and without leaving a half-made marker behind.
void MarkError(CadDoc& doc, const Point3& basePoint, const Point3& point, int code,
               std::string_view message, Reporter& reporter);

}  // namespace talvo::cad
