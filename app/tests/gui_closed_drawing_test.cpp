// Windows that stay open between commands (the grid, the profile) while the
// drawing they work on is closed: they let go of it instead of writing into
// a drawing that no longer exists.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "app/main_window.h"
#include "app/panel_widget.h"
#include "app/plan_window.h"
#include "app/program.h"
#include "app/tests/message_boxes.h"
#include "cad/cad_app.h"
#include "profile/editor/window/profile_window.h"
#include "tables/window/grid_window.h"
#include "test_support/sample_design.h"
#include "test_support/scratch_dir.h"

namespace talvo::app {
namespace {

using C = Control;

class ClosedDrawing : public ::testing::Test {
protected:
    ClosedDrawing() : program(2018, QString::fromStdString(Folder().string())) {}
    static std::filesystem::path Folder() {
        const auto folder = ::talvo::scratch::Root() / "closed-drawing";
        std::filesystem::create_directories(folder);
        return folder;
    }
    // The sample, checked, matched and loaded.
    void Load() {
        program.Show({QStringLiteral(TALVO_SOURCE_DIR "/samples/town-network.dxf")});
        PanelWidget& panel = *program.mainWindow().Panel();
        for (C c : {C::Start, C::Edit, C::Match, C::GetData}) panel.Button(c)->click();
        ASSERT_TRUE(panel.Widget(C::Sewer)->isEnabled());
        ASSERT_NE(program.session().doc, nullptr);
    }
    void CloseTheDrawing() {
        cad::CadDoc* doc = program.session().doc;
        AnswerNextMessageBox(nullptr, QMessageBox::No);   // "Save changes?"
        ASSERT_TRUE(program.planWindow().CloseDrawing(*doc));
        ASSERT_EQ(program.host().DocumentCount(), 0u);
        ASSERT_EQ(program.session().doc, nullptr);
    }

    Program program;
};

TEST_F(ClosedDrawing, TheGridKeepsTheRecordsAndSaysTheDrawingIsGone) {
    ASSERT_NO_FATAL_FAILURE(Load());
    program.Click(C::Sewer);
    auto* window = qobject_cast<tables::GridWindow*>(program.WindowSlot("grid").data());
    ASSERT_NE(window, nullptr);
    tables::GridControl& grid = window->grid();
    ASSERT_NE(grid.services().doc, nullptr);

    ASSERT_NO_FATAL_FAILURE(CloseTheDrawing());
    EXPECT_EQ(grid.services().doc, nullptr);

    // An edit of a ground level (a field the drawing holds) now explains
    // itself instead of reaching into the closed drawing.
    const float ground = program.session().data.SewerLines[1].GrUp;
    grid.MoveTo(2, 3);
    grid.SetBoxText("99", 2);
    QString shown;
    AnswerNextMessageBox(&shown, QMessageBox::Ok);
    grid.KeyPress(13);
    QApplication::processEvents();
    EXPECT_TRUE(shown.contains(QStringLiteral("no drawing takes the change"))) << shown.toStdString();
    EXPECT_EQ(program.session().data.SewerLines[1].GrUp, ground);
}

TEST_F(ClosedDrawing, TheProfileMarksItsSearchInTheLogOnceTheDrawingIsClosed) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // The profile shows a design: the loaded lines designed first.
    attributes::testing::EnterSampleCriteria(program.session().data);
    {
        const DefaultAnswers answers;
        program.Click(C::Solve);
    }
    ASSERT_TRUE(program.session().data.DesignSinceLoad);
    program.Click(C::View);
    auto* window = qobject_cast<profile::editor::ProfileWindow*>(program.WindowSlot("profile").data());
    ASSERT_NE(window, nullptr);

    ASSERT_NO_FATAL_FAILURE(CloseTheDrawing());
    // The search's marks would go into the drawing; with the drawing closed
    // they must not touch it.
    window->Controller().SearchMarks();
    QApplication::processEvents();
    EXPECT_EQ(program.host().DocumentCount(), 0u);

    // A drawing opened afterwards is not the one the window marks.
    program.planWindow().NewDrawing();
    window->Controller().SearchMarks();
    EXPECT_EQ(program.host().ActiveDocument().ModelSpace().Count(), 0u);
}

}  // namespace
}  // namespace talvo::app
