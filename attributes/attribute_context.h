#pragma once
// What the ground-level, catchment and package commands work on: the
// application and its active drawing, the panel's sewer layer, the services
// the panel provides and the project data (the error markers' base point,
// the path count that the package scan resets).

#include <string>

#include "cad/cad_app.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/project_data.h"

namespace talvo::attributes {

struct AttributeContext {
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
    Cancelled,  // Esc
    Refused,    // the input cannot be used (told in a message box)
    Failed,     // an unexpected error, shown in a message box
};

}  // namespace talvo::attributes
