// The output buttons and the question on closing the window.

#include "profile/editor/profile_controller.h"

namespace talvo::profile::editor {

void ProfileController::RunOutput(const std::function<void()>& hook, std::string_view caption) {
    // Draw All and DXF All run long: the panel's status names them meanwhile.
    const cad::RunningCommand running(sv_.report, caption);
    RunOutputHook(hook, caption, [this](std::string_view t) { Log(t); });
}

bool ProfileController::CloseWindow() {
    // After a load no design is left to write, and imported lines have no
    // plan lines to write it into: nothing to ask.
    if (!output.setDwg || !d_.DesignSinceLoad || !d_.ImportedSheet.empty()) return false;
    if (sv_.prompt.Message(" Setdata to Plan", cad::Buttons::YesNo, cad::Answer::No) != cad::Answer::Yes) return false;
    output.setDwg();
    return true;
}

}  // namespace talvo::profile::editor
