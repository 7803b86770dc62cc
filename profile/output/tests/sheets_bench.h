#pragma once
// A designed network in a drawing with the profile output's session and
// sheet driver around it, sheets plotted straight (no window), for the
// tests of Draw, Draw All and what works on their sheets.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string_view>
#include <utility>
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

// The lines of sheet `index`: its band positions.
inline std::set<std::int32_t> LinesOfSheet(const model::ProjectData& d, std::int32_t index) {
    std::set<std::int32_t> lines;
    const model::ProfileSheet& s = d.SheetList[static_cast<std::size_t>(index)];
    for (const auto& [first, last] : {std::pair{s.FirstA, s.LastA}, std::pair{s.FirstB, s.LastB}})
        for (std::int32_t p = std::max(first, 1); first > 0 && p <= last; ++p)
            lines.insert(d.LineLinks[static_cast<std::size_t>(p)].PosLine);
    return lines;
}

// DXF All, DXF, Draw All and Draw, each run on the bench as its button runs
// it (the DXF files into `dir`, the drawings at the origin).
struct OutputCommand {
    const char* caption;
    bool all;   // every sheet
    std::function<void()> run;
};
inline std::vector<OutputCommand> OutputCommands(SheetsBench& b, model::CommandContext& ctx,
                                                 const std::filesystem::path& dir) {
    return {
        {"DXF All", true,
         [&b, dir] {
             b.prompter.files.push_back((dir / "all.dxf").string());
             ASSERT_TRUE(ExportProfileDxf({b.reporter, b.prompter, b.esc}, b.driver, true).written);
         }},
        {"DXF", false,
         [&b, dir] {
             b.prompter.files.push_back((dir / "one.dxf").string());
             ASSERT_TRUE(ExportProfileDxf({b.reporter, b.prompter, b.esc}, b.driver, false).written);
         }},
        {"Draw All", true,
         [&b, &ctx] {
             b.prompter.points.push_back(cad::Point3{0, 0, 0});
             EXPECT_EQ(DrawAllSheets(ctx, b.driver, b.frame), b.data.SheetCount);
         }},
        {"Draw", false,
         [&b, &ctx] {
             b.prompter.points.push_back(cad::Point3{0, 0, 0});
             EXPECT_EQ(DrawSheet(ctx, b.driver, b.frame), 1);
         }},
    };
}

}  // namespace talvo::profile::output::testing
