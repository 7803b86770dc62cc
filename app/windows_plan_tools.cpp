#include "app/program.h"
#include "app/windows.h"
#include "plan/tools/window/asbuilt_window.h"

namespace talvo::app {

void BindPlanToolWindows(Program& program) {
    // "Asbuilt": the as-built table of the loaded lines, kept while open.
    program.session().commands.others[Control::Asbuilt] = [&program](Session& s) {
        plan::ShowAsBuiltWindow(program.WindowSlot("asbuilt"), s.data, s.reporter);
    };
}

}  // namespace talvo::app
