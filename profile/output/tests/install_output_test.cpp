// The profile output attached to a profile window's controller: its buttons
// run headless through the same hooks the window's buttons call.
#include <gtest/gtest.h>

#include "common/print_form.h"
#include "engine/services.h"
#include "profile/output/install_output.h"
#include "profile/output/plan_writeback.h"
#include "profile/output/tests/designed_network.h"
#include "profile/output/tests/output_fixture.h"
#include "profile/plotter/recording_target.h"

namespace talvo::profile::output {
namespace {

struct WindowBench : testing::OutputBench {
    engine::RecordingErrorMarks marks{&reporter};
    plotter::RecordingTarget picture;
    std::unique_ptr<editor::ProfileController> c;
    std::filesystem::path dir;

    WindowBench() {
        dir = testing::TempDir(std::string("window-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        EXPECT_TRUE(testing::DesignedNetwork(data, *doc, 60));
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

TEST(ProfileWindowOutput, SetDwgWritesOnlyWhatTheProfileEdited) {
    WindowBench b;
    const std::int32_t line = b.c->SelectedLine();
    ASSERT_GT(line, 0);
    const std::string status(b.data.SewerLines[static_cast<std::size_t>(line)].Status.Content());
    b.c->ToggleExist();   // the option letter E of the selected line
    ASSERT_NE(std::string(b.data.SewerLines[static_cast<std::size_t>(line)].Status.Content()), status);
    b.prompter.answers.push_back(cad::Answer::Yes);   // " Setdata to Plan"
    EXPECT_TRUE(b.c->CloseWindow());
    EXPECT_NE(b.reporter.log.find("Set SEWER data: 1 lines updated"), std::string::npos) << b.reporter.log;
    EXPECT_EQ(b.reporter.percent, "");   // the percent panel back to rest
    const cad::XDataList g = b.EntityOf(line).GetXData(kLineDesignApp);
    ASSERT_EQ(g.Size(), 16u);
    EXPECT_EQ(g.values[15].AsText(), common::FitFixed(b.data.SewerLines[static_cast<std::size_t>(line)].Status.Content(), 7));
    for (std::int32_t i = 1; i <= b.data.LineCount; ++i)
        if (i != line) {
            EXPECT_TRUE(b.EntityOf(i).GetXData(kLineDesignApp).Empty()) << i;
        }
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
