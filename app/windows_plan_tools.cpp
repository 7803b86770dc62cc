#include "app/program.h"
#include "app/window_places.h"
#include "app/windows.h"
#include "plan/tools/window/asbuilt_window.h"

namespace talvo::app {

void BindPlanToolWindows(Program& program) {
    // "Asbuilt": the as-built table of the loaded lines, kept while open.
    program.session().commands.others[Control::Asbuilt] = [&program](Session& s) {
        plan::AsBuiltWindow* w = plan::ShowAsBuiltWindow(program.WindowSlot("asbuilt"), s.data, s.reporter);
        PlaceOnFirstOpen(*w, QStringLiteral("TALVO - As-built data"), w->sizeHint());
    };
}

}  // namespace talvo::app
