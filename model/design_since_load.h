#pragma once
// A load clears every line's results (flow, velocity, times, intensity,
// water depth, the sheets of the design). Until a design run gives them
// again, a command that shows or writes them refuses, so that no cleared
// line is shown or stored as a design that carries no flow.

#include <string_view>

#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/project_data.h"

namespace talvo::model {

// True when the lines hold no design since their load: the log then says
// "<command>: <undone>: " and why, and a box says why.
bool RefuseWithoutDesign(const ProjectData& data, cad::Reporter& reporter, cad::Prompter& prompter,
                         std::string_view command, std::string_view undone);

}  // namespace talvo::model
