// The profile output attached to a profile window's controller: its buttons
// run headless through the same hooks the window's buttons call.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/print_form.h"
#include "engine/services.h"
#include "profile/output/install_output.h"
#include "profile/output/plan_writeback.h"
#include "profile/output/tests/designed_network.h"
#include "profile/output/tests/output_fixture.h"
#include "profile/output/tests/output_window_bench.h"
#include "profile/plotter/recording_target.h"

namespace talvo::profile::output {
namespace {

using testing::WindowBench;

TEST(ProfileWindowOutput, EveryButtonHasItsCommand) {
    WindowBench b;
    const editor::ProfileOutputHooks& h = b.c->output;
    for (const auto* hook : {&h.exportDxf, &h.exportDxfAll, &h.draw, &h.drawAll, &h.setDwg, &h.removeProfiles,
                             &h.removeFormats, &h.redefineFormats, &h.plan, &h.removeReferences})
        EXPECT_TRUE(static_cast<bool>(*hook));
    EXPECT_TRUE(static_cast<bool>(b.c->plotHooks.drawPlanStrip));
}

TEST(ProfileWindowOutput, DxfAllDrawAllAndDelBlockThroughTheWindowsRedraw) {
    WindowBench b;
    const int sheets = static_cast<int>(b.c->SheetItems().size());
    ASSERT_GE(sheets, 2);
    b.prompter.files.push_back((b.dir / "all.dxf").string());
    b.c->RunOutput(b.c->output.exportDxfAll, "DXF All");
    EXPECT_TRUE(std::filesystem::exists(b.dir / "all.dxf")) << b.reporter.log;
    EXPECT_NE(b.reporter.log.find("DXF All: " + std::to_string(sheets) + " sheets written"), std::string::npos);
    EXPECT_EQ(b.c->view.PlotMode, kPlotPicture);

    b.c->SetPlanDraw(true);
    b.prompter.points.push_back(cad::Point3{0, 0, 0});
    b.c->RunOutput(b.c->output.drawAll, "Draw All");
    EXPECT_NE(b.reporter.log.find("Draw All: " + std::to_string(sheets) + " sheets of"), std::string::npos)
        << b.reporter.log;
    EXPECT_GT(b.Paper("INSERT"), 0u);
    EXPECT_GT(b.Paper("VIEWPORT"), 0u);   // "Plan Draw" is ticked when the window opens
    EXPECT_EQ(b.c->view.PlotMode, kPlotPicture);

    b.c->RunOutput(b.c->output.removeProfiles, "Del Block");
    EXPECT_FALSE(b.doc->Blocks().Find("KADR"));
    EXPECT_TRUE(b.doc->Blocks().Find("North"));

    // The sheet-index labels and leaders the drawing left in the plan go; the network stays.
    auto onSheetIndex = [&] {
        std::size_t n = 0;
        for (const cad::Entity& e : b.doc->ModelSpace().Entities()) n += common::SameName(e.Layer(), "sheet-index");
        return n;
    };
    ASSERT_GT(onSheetIndex(), 0u);
    b.c->RunOutput(b.c->output.removeReferences, "Del Ref.");
    EXPECT_EQ(onSheetIndex(), 0u);
    EXPECT_EQ(b.doc->ModelSpace().Count(), static_cast<std::size_t>(b.data.LineCount));
}

// DXF All and Draw All choose every sheet without painting the picture
// each time: the window paints once, at the end, the last sheet as a redraw
// of it shows it, and its state is refreshed once, not once per sheet.
TEST(ProfileWindowOutput, EverySheetIsChosenWithoutAPictureEachTime) {
    WindowBench b;
    plotter::RecordingTarget painted;
    int paints = 0, changes = 0;
    b.c->paintPicture = [&](const std::function<void(plotter::PlotTarget*)>& plot) {
        ++paints;
        painted.calls.clear();
        plot(&painted);
    };
    b.c->changed = [&] { ++changes; };
    const int sheets = static_cast<int>(b.c->SheetItems().size());
    ASSERT_GE(sheets, 3);
    auto summary = [](const plotter::RecordingTarget& t) {
        std::vector<std::string> out;
        for (const plotter::RecordedCall& k : t.calls)
            out.push_back(std::to_string(static_cast<int>(k.kind)) + " " + std::to_string(k.x1) + " " +
                          std::to_string(k.y1) + " " + k.text);
        return out;
    };
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"DXF All",
         [&] {
             b.prompter.files.push_back((b.dir / "all.dxf").string());
             b.c->output.exportDxfAll();
         }},
        {"Draw All",
         [&] {
             b.prompter.points.push_back(cad::Point3{0, 0, 0});
             b.c->output.drawAll();
         }},
    };
    for (const Case& k : cases) {
        b.c->ChooseSheet(0);
        paints = changes = 0;
        k.run();
        EXPECT_EQ(paints, 1) << k.what;
        EXPECT_LE(changes, 2) << k.what;
        EXPECT_EQ(b.c->SheetIndex(), sheets - 1) << k.what;
        const std::vector<std::string> shown = summary(painted);
        EXPECT_FALSE(shown.empty()) << k.what;
        b.c->RedrawProfile();
        EXPECT_EQ(summary(painted), shown) << k.what << ": the window shows the last sheet as a redraw shows it";
    }
    // A hold within a hold paints at the last release only.
    paints = 0;
    b.c->HoldPicture(true);
    b.c->HoldPicture(true);
    b.c->ChooseSheet(1);
    b.c->HoldPicture(false);
    EXPECT_EQ(paints, 0);
    b.c->HoldPicture(false);
    EXPECT_EQ(paints, 1);
}

// The drawing takes the table profile, and Draw All leaves the window on
// it, as Draw does: its manhole names and pipe labels stand in the band rows
// of a table under the profile, and the log says so. Nothing else of the
// window changes: Alt+T gives back the sheet as it was shown before.
TEST(ProfileWindowOutput, DrawAllLeavesTheWindowOnTheTableProfileAndSaysSo) {
    WindowBench b;
    ASSERT_EQ(b.c->view.ProfileType, 1);
    auto picture = [&] {
        b.c->ChooseSheet(1);
        b.picture.calls.clear();
        b.c->RedrawProfile();
        std::vector<std::string> out;
        for (const plotter::RecordedCall& k : b.picture.calls)
            out.push_back(std::to_string(static_cast<int>(k.kind)) + " " + std::to_string(k.x1) + " " +
                          std::to_string(k.y1) + " " + std::to_string(k.height) + " " + k.text);
        return out;
    };
    const std::vector<std::string> annotated = picture();
    const auto rowNames = [&] { return b.picture.TextsEqual(b.data.ProfileRows[1].Name.Blanked()).size(); };
    EXPECT_EQ(rowNames(), 0u);
    b.prompter.points.push_back(cad::Point3{0, 0, 0});
    b.c->RunOutput(b.c->output.drawAll, "Draw All");
    EXPECT_EQ(b.c->view.ProfileType, 2);
    EXPECT_TRUE(std::count(b.reporter.logLines.begin(), b.reporter.logLines.end(),
                           "Draw All: the profile window shows the table profile now, as the drawing takes it "
                           "(Alt+T shows the annotated profile again)"))
        << b.reporter.log;
    const std::vector<std::string> table = picture();
    EXPECT_NE(table, annotated);
    EXPECT_GT(rowNames(), 0u);   // the band rows, named at the band's start
    // A second Draw All finds the table profile shown and says nothing of it.
    const std::size_t said = b.reporter.logLines.size();
    b.prompter.points.push_back(cad::Point3{0, 1000, 0});
    b.c->RunOutput(b.c->output.drawAll, "Draw All");
    for (std::size_t k = said; k < b.reporter.logLines.size(); ++k)
        EXPECT_EQ(b.reporter.logLines[k].find("table profile"), std::string::npos) << b.reporter.logLines[k];
    ASSERT_TRUE(b.c->KeyDown(editor::kKeyT, editor::kAlt));
    EXPECT_EQ(picture(), annotated);
}

TEST(ProfileWindowOutput, SetDwgWritesOnlyWhatTheProfileEdited) {
    WindowBench b;
    const std::int32_t line = b.c->SelectedLine();
    ASSERT_GT(line, 0);
    const std::string status(b.data.SewerLines[static_cast<std::size_t>(line)].Status.Content());
    b.c->ToggleExist();   // the option letter E of the selected line
    ASSERT_NE(std::string(b.data.SewerLines[static_cast<std::size_t>(line)].Status.Content()), status);
    b.prompter.answers.push_back(cad::Answer::Yes);   // " Setdata to Plan"
    EXPECT_TRUE(b.c->CloseWindow());
    EXPECT_NE(b.reporter.log.find("Set SEWER data: 1 line updated"), std::string::npos) << b.reporter.log;
    EXPECT_EQ(b.reporter.percent, "");   // the percent panel back to rest
    const cad::XDataList g = b.EntityOf(line).GetXData(kLineDesignApp);
    ASSERT_EQ(g.Size(), 16u);
    EXPECT_EQ(g.values[15].AsText(), common::FitFixed(b.data.SewerLines[static_cast<std::size_t>(line)].Status.Content(), 7));
    for (std::int32_t i = 1; i <= b.data.LineCount; ++i)
        if (i != line) {
            EXPECT_TRUE(b.EntityOf(i).GetXData(kLineDesignApp).Empty()) << i;
        }
}

// A Solve while the window is open changes lines the profile never
// touched: SetDWG writes them with the edited one, and its log counts them
// and says so.
TEST(ProfileWindowOutput, SetDwgWritesEveryLineChangedSinceTheWindowOpened) {
    WindowBench b;
    const DesignSnapshot opened = TakeDesignSnapshot(b.data);
    b.c->ToggleExist();
    for (std::int32_t i = 1; i <= b.data.LineCount; i += 3) b.data.SewerLines[static_cast<std::size_t>(i)].Mindep += 0.5f;
    engine::MemoryServices sv;
    ASSERT_TRUE(engine::Solve(b.data, sv.services).completed);
    std::int32_t changed = 0;
    for (std::int32_t i = 1; i <= b.data.LineCount; ++i)
        changed += !(DesignValuesOf(b.data.SewerLines[static_cast<std::size_t>(i)]) == opened[static_cast<std::size_t>(i)]);
    ASSERT_GT(changed, 1);
    b.c->RunOutput(b.c->output.setDwg, "SetDWG");
    EXPECT_EQ(b.reporter.logLines.back(),
              "Set SEWER data: " + std::to_string(changed) +
                  " lines updated (SetDWG writes every line whose design differs from when the profile window "
                  "opened or from the last SetDWG (edited in the profile, or changed by Solve, Qsolve or a table), "
                  "into its \"SEWER\" data, which Get Data does not read; Set Data writes the design that the next "
                  "Get Data loads)");
    std::int32_t written = 0;
    for (std::int32_t i = 1; i <= b.data.LineCount; ++i) written += !b.EntityOf(i).GetXData(kLineDesignApp).Empty();
    EXPECT_EQ(written, changed);
}

TEST(ProfileWindowOutput, WithoutADrawingTheDrawingCommandsSaySo) {
    WindowBench b;
    b.app.Close(*b.doc);
    b.c->RunOutput(b.c->output.draw, "Draw");
    b.c->RunOutput(b.c->output.setDwg, "SetDWG");
    ASSERT_EQ(b.prompter.MessageTexts().size(), 2u);
    EXPECT_NE(b.prompter.MessageTexts()[0].find("no drawing is open"), std::string::npos);
}

}  // namespace
}  // namespace talvo::profile::output
