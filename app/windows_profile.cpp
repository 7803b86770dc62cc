// View: the profile window on the designed network.
#include <memory>

#include "app/program.h"
#include "app/windows.h"
#include "cad/cad_doc.h"
#include "engine/drawing_error_marks.h"
#include "profile/editor/line_entities.h"
#include "profile/editor/window/profile_window.h"
#include "profile/output/install_output.h"

namespace talvo::app {

void BindProfileWindows(Program& program) {
    program.session().commands.showProfileWindow = [&program](Session& s) {
        std::shared_ptr<engine::ErrorMarks> marks;
        profile::editor::LineEntityInfo entities;
        if (s.doc) {
            marks = std::make_shared<engine::DrawingErrorMarks>(*s.doc, s.data, s.prompter, s.reporter);
            entities = profile::editor::DrawingLineEntities(*s.doc, s.data);
        } else {
            marks = std::make_shared<engine::RecordingErrorMarks>(&s.reporter);
        }
        profile::editor::ControllerServices services{s.reporter, s.prompter, s.esc, *marks, std::move(entities),
                                                     s.programFolder, marks};
        // The profile output (DXF, Draw, SetDWG, the format blocks) fills
        // the hooks, plot targets and plot hooks of the new window here; a
        // button whose hook is empty says it is not built yet.
        profile::editor::ProfileOutputHooks output;
        const profile::editor::PrepareProfileWindow prepare =
            profile::output::ProfileOutputPreparation(s.cad, s.reporter, s.prompter, s.esc);
        profile::editor::ShowProfileWindow(program.WindowSlot("profile"), s.data, std::move(services),
                                           std::move(output), nullptr, prepare);
    };
}

}  // namespace talvo::app
