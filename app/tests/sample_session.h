#pragma once
// A session over scripted services with the panel's commands bound and the
// sample town drawing open, its configuration kept in a scratch folder of
// its own, emptied first: the panel's road as a test clicks it. Beside it,
// the road up to loaded records and the profile window's controller.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/panel/commands.h"
#include "app/panel/session.h"
#include "cad/cad.h"
#include "engine/services.h"
#include "profile/editor/profile_controller.h"
#include "profile/plotter/recording_target.h"
#include "test_support/sample_design.h"
#include "test_support/scratch_dir.h"

namespace talvo::app::testing {

// Esc never held, until a test holds it from a poll of the next command on.
class HeldEsc : public cad::EscPoll {
public:
    void Open() override {}
    bool EscPressed() override { return at_ > 0 && ++polls_ >= at_; }
    // 0 lets it go.
    void HoldFrom(std::int64_t poll) {
        at_ = poll;
        polls_ = 0;
    }

private:
    std::int64_t at_ = 0, polls_ = 0;
};

struct SampleSession {
    // Its folder emptied first: nothing an earlier run left there, such as a
    // configuration file, counts.
    explicit SampleSession(const std::string& name)
        : folder(::talvo::scratch::Dir(name)), s(host, reporter, prompter, esc) {
        // The configuration file falls back to the user's folder: keep it here.
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        s.programFolder = folder.string();
        BindCommands(s);
        host.Open(TALVO_SOURCE_DIR "/samples/town-network.dxf");
    }

    std::filesystem::path folder;
    cad::CadApp host;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    HeldEsc esc;
    Session s;
};

// The panel's road up to loaded records, and the criteria an engineer enters.
inline void LoadWithCriteria(Session& s) {
    for (Control c : {Control::Start, Control::Edit, Control::Match, Control::ElvSet, Control::Gelv, Control::Region,
                      Control::SetArea, Control::GetData})
        s.Click(c);
    attributes::testing::EnterSampleCriteria(s.data);
}

// The sample designed as an engineer leaves it: the road up to loaded
// records, Solve, the drawing saved as "town.dxf" in the scratch folder,
// and Set Data.
inline void DesignAndSetData(SampleSession& sample) {
    LoadWithCriteria(sample.s);
    sample.s.Click(Control::Solve);
    sample.s.doc->SaveAs(sample.folder / "town.dxf");
    sample.s.Click(Control::SetData);
}

// The profile window's controller on the session's records, its sheets
// drawn into a recording; not opened yet.
struct SampleProfile {
    explicit SampleProfile(SampleSession& sample)
        : controller(sample.s.data, profile::editor::ControllerServices{sample.reporter, sample.prompter, sample.esc,
                                                                         marks, {}, sample.folder, {}}) {
        controller.outputTargets[profile::kPlotPicture] = &picture;
    }

    engine::RecordingErrorMarks marks;
    profile::plotter::RecordingTarget picture;
    profile::editor::ProfileController controller;
};

}  // namespace talvo::app::testing
