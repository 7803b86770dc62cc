// View: the profile window on the designed network.
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "app/program.h"
#include "app/windows.h"
#include "cad/cad_doc.h"
#include "engine/drawing_error_marks.h"
#include "profile/editor/line_entities.h"
#include "profile/editor/window/profile_window.h"
#include "profile/output/install_output.h"

namespace talvo::app {
namespace {

// The profile window outlives commands: its edits re-design lines and mark
// their faults in the drawing it was opened on. Once that drawing is closed
// the marks go to the log only, never into freed memory.
class ProfileErrorMarks : public engine::ErrorMarks {
public:
    ProfileErrorMarks(cad::CadDoc* doc, const model::ProjectData& data, cad::Prompter& prompter,
                      cad::Reporter& reporter)
        : doc_(doc), log_(&reporter) {
        if (doc_) drawing_.emplace(*doc_, data, prompter, reporter);
    }
    void MarkError(std::int32_t line, engine::LineEnd end, double x, double y, int code,
                   std::string_view message) override {
        Target().MarkError(line, end, x, y, code, message);
    }
    void ClearErrorMarkers() override { Target().ClearErrorMarkers(); }

    // The drawings open now; the window's own is forgotten once closed.
    void DocumentsChanged(const std::vector<cad::CadDoc*>& open) {
        if (doc_ && std::find(open.begin(), open.end(), doc_) == open.end()) {
            drawing_.reset();
            doc_ = nullptr;
        }
    }
    bool OnDrawing() const { return drawing_.has_value(); }

private:
    engine::ErrorMarks& Target() {
        if (drawing_) return *drawing_;
        return log_;
    }
    cad::CadDoc* doc_;
    std::optional<engine::DrawingErrorMarks> drawing_;
    engine::RecordingErrorMarks log_;
};

}  // namespace

void BindProfileWindows(Program& program) {
    program.session().commands.showProfileWindow = [&program](Session& s) {
        auto marks = std::make_shared<ProfileErrorMarks>(s.doc, s.data, s.prompter, s.reporter);
        profile::editor::LineEntityInfo entities;
        if (s.doc) entities = profile::editor::DrawingLineEntities(*s.doc, s.data);
        // Only the window opened last is watched: a new View replaces the old window.
        std::weak_ptr<ProfileErrorMarks> watched = marks;
        s.documentWatchers["profile"] = [watched](const std::vector<cad::CadDoc*>& open) {
            if (auto m = watched.lock()) m->DocumentsChanged(open);
        };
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
