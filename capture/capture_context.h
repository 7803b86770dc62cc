#pragma once
// What the capture commands work on: the CAD application and its active
// drawing, the sewer layer chosen in the panel, the services the panel
// provides, and the shared project data (LineEntities, the path table and
// the base point of the error markers).

#include <string>

#include "cad/cad_app.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/project_data.h"

namespace talvo::capture {

struct CaptureContext {
    cad::CadApp& app;
    cad::CadDoc& doc;
    std::string sewerLayer;  // the text of the panel's "Sewer Layer:" list
    cad::Reporter& reporter;
    cad::Prompter& prompter;
    cad::EscPoll& esc;
    model::ProjectData& data;
};

// How a command ended; the panel need not look at it.
enum class CommandOutcome {
    Done,
    Cancelled,  // Esc, or the user said No
    Stopped,    // a fault in the drawing data, reported to the user
    Failed,     // an unexpected error, shown in a message box
};

// Addresses are 16-bit in the loader and the orientation tables.
inline constexpr std::int32_t kMaxNetworkLines = 32767;

}  // namespace talvo::capture
