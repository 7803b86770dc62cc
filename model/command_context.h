#pragma once
// What a drawing command works on: the CAD application and its active
// drawing, the sewer layer chosen in the panel, the services the panel
// provides, and the shared project data.

#include <string>

#include "cad/cad_app.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/project_data.h"

namespace talvo::model {

struct CommandContext {
    cad::CadApp& app;
    cad::CadDoc& doc;
    std::string sewerLayer;  // the text of the panel's "Sewer Layer:" list
    cad::Reporter& reporter;
    cad::Prompter& prompter;
    cad::EscPoll& esc;
    ProjectData& data;
};

// How a command ended; the panel need not look at it.
enum class CommandOutcome {
    Done,
    Cancelled,  // Esc, or the user said No
    Stopped,    // a fault in the drawing data, reported to the user
    Refused,    // the input cannot be used (told in a message box)
    Failed,     // an unexpected error, shown in a message box
};

}  // namespace talvo::model
