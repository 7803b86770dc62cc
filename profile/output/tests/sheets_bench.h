#pragma once
// A designed network in a drawing with the profile output's session and
// sheet driver around it, sheets plotted straight (no window), for the
// tests of Draw, Draw All and what works on their sheets.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "profile/output/plot_bridge.h"
#include "profile/output/tests/designed_network.h"
#include "profile/output/tests/output_fixture.h"

namespace talvo::profile::output::testing {

struct SheetsBench : OutputBench {
    ProfileView view;
    OutputSession session{data, view, app, reporter, prompter, esc};
    SheetDriver driver;
    DrawFrameState frame;
    std::vector<std::int32_t> chosen;   // the sheets chosen, in order

    // `seed`: of the generated network; `beforeSolve` changes its records
    // as a command before Solve would.
    explicit SheetsBench(int lines = 60, bool r12 = false, unsigned seed = 2024,
                         const std::function<void(model::ProjectData&)>& beforeSolve = {}) {
        if (r12) doc = &app.NewDocument(cad::DxfVersion::R12);
        EXPECT_TRUE(DesignedNetwork(data, *doc, {lines, seed, false}, beforeSolve));
        view.PlanDraw = true;
        driver = MakeSheetDriver(
            session, [this] { return data.SheetCount; },
            [this](std::int32_t i) {
                chosen.push_back(i);
                view.CurrentSheet = i;
            },
            DirectRedraw(session));
    }
    // Entities of the type in paper space.
    std::size_t Paper(std::string_view type) {
        std::size_t n = 0;
        for (const cad::Entity& e : doc->PaperSpace().Entities()) n += e.Type() == type;
        return n;
    }
};

}  // namespace talvo::profile::output::testing
