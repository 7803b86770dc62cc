#pragma once
// Start's binding to the drawing host and the preparation of the drawing:
// standard layers, the default diameter and canal tables and the project
// marker in a drawing that has none, the standard blocks, and the report of
// the last result write.

#include "cad/cad_app.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/project_data.h"

namespace talvo::model {

// Layers added (and coloured, where a colour is given) at every Start.
struct StandardLayer {
    const char* name;
    int colour;   // 0: not set
};
extern const StandardLayer kStandardLayers[15];

// Shown once by every Start on an R12 drawing: what it keeps elsewhere, and
// what it goes without.
inline constexpr const char* kNoDictionariesMessage =
    "This drawing's release cannot store dictionaries (R12 has no OBJECTS section): the date of the last Set "
    "Data and the naming stamp of Mhname and Get Mh are kept in the project marker's data instead, and profile "
    "sheets drawn into it get no plan viewports";

// Binds to the application's active drawing, or to a new drawing when none
// is open, and prepares it. Problems are shown in message boxes; the result
// is the bound drawing, or nullptr when the preparation could not start.
// `stampReported`, when given, says whether the preparation got as far as
// the last-set stamp (ReportLastSetDate), so that no caller says it again.
cad::CadDoc* ConnectCad(ProjectData& data, cad::CadApp& app, cad::Reporter& reporter, cad::Prompter& prompter,
                        bool* stampReported = nullptr);

// The new-drawing content: eleven diameter circles, six canal outlines and
// the project marker with its seven groups, all on layer "BRIMA" at the
// base point.
void WriteDefaultTables(ProjectData& data, cad::CadDoc& doc);

}  // namespace talvo::model
