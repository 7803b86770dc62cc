#pragma once
// A profile window's controller over a designed network in a drawing, with
// the profile output attached as the window attaches it: its buttons run
// headless through the hooks the window's buttons call, and its picture is
// recorded.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/services.h"
#include "profile/output/install_output.h"
#include "profile/output/tests/designed_network.h"
#include "profile/output/tests/output_fixture.h"
#include "profile/plotter/recording_target.h"

namespace talvo::profile::output::testing {

struct WindowBench : OutputBench {
    engine::RecordingErrorMarks marks{&reporter};
    plotter::RecordingTarget picture;
    std::unique_ptr<editor::ProfileController> c;
    std::filesystem::path dir;

    // `beforeSolve` and `beforeOpen` change the records before Solve and
    // between Solve and the window's opening.
    explicit WindowBench(const engine::testing::TreeOptions& network = {60, 2024},
                         const std::function<void(model::ProjectData&)>& beforeSolve = {},
                         const std::function<void(model::ProjectData&)>& beforeOpen = {}) {
        dir = TempDir(std::string("window-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        EXPECT_TRUE(DesignedNetwork(data, *doc, network, beforeSolve));
        if (beforeOpen) beforeOpen(data);
        data.ConfigPath = (dir / "talvo.cfg").string();
        c = std::make_unique<editor::ProfileController>(
            data, editor::ControllerServices{reporter, prompter, esc, marks, {}, dir, nullptr});
        c->outputTargets[kPlotPicture] = &picture;
        ProfileOutputPreparation(app, reporter, prompter, esc)(*c);
        c->Open();
    }
    std::size_t Paper(std::string_view type) {
        std::size_t n = 0;
        for (const cad::Entity& e : doc->PaperSpace().Entities()) n += e.Type() == type;
        return n;
    }
};

}  // namespace talvo::profile::output::testing
