#pragma once
// The profile output attached to a profile window: its buttons (DXF, DXF
// All, Draw, Draw All, SetDWG, Plan, Del Block, Del Formats, Set Block),
// the plot's hooks (format blocks, plan strip) and, for each output, the
// target of its plot mode. DXF, DXF All, Draw, Draw All and SetDWG refuse
// while the lines hold no design since their load.

#include <functional>

#include "cad/cad_app.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "profile/editor/profile_controller.h"

namespace talvo::profile::output {

// Fills the controller's output hooks and plot hooks. What the commands
// keep between clicks (the Draw insertion point, the design values the
// profile started from) lives as long as the hooks. The services and the
// application must outlive the controller.
void InstallProfileOutput(editor::ProfileController& controller, cad::CadApp& app, cad::Reporter& reporter,
                          cad::Prompter& prompter, cad::EscPoll& esc);

// The same as the preparation step a new profile window runs before it opens.
std::function<void(editor::ProfileController&)> ProfileOutputPreparation(cad::CadApp& app, cad::Reporter& reporter,
                                                                         cad::Prompter& prompter, cad::EscPoll& esc);

}  // namespace talvo::profile::output
