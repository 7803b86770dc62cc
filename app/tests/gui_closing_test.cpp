// Closing the control panel, offscreen: every other window of the program
// closes first with its own question (the profile's " Setdata to Plan",
// the grid's commit, the changed drawing's save), the Text Window open and
// minimised included, and then the program ends; a Cancel to a question
// keeps it running.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "app/log_window.h"
#include "app/main_window.h"
#include "app/panel_widget.h"
#include "app/plan_window.h"
#include "app/program.h"
#include "app/tests/message_boxes.h"
#include "app/tests/program_road.h"
#include "profile/editor/window/profile_window.h"
#include "tables/window/grid_window.h"
#include "test_support/sample_design.h"
#include "test_support/scratch_dir.h"

namespace talvo::app {
namespace {

using C = Control;
namespace fs = std::filesystem;

using testing::WaitForInput;

TEST(ClosingThePanel, EndsTheProgramAfterTheQuestionsItsWindowsAsk) {
    if (!fs::exists(attributes::testing::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    const fs::path folder = ::talvo::scratch::Dir("closing-the-panel");
    Program program(2018, QString::fromStdString(folder.string()));
    program.Show({QString::fromStdString(attributes::testing::SampleDrawing().string())});
    int ended = 0;
    QObject::connect(&program, &Program::Ended, [&ended] { ++ended; });
    AnswersInTurn boxes;
    ASSERT_NO_FATAL_FAILURE(testing::SolveTheSample(program));
    program.Click(C::View);
    program.Click(C::Sewer);
    program.mainWindow().Panel()->Button(C::TextWindow)->click();
    WaitForInput();
    const QPointer<QWidget> profile = program.WindowSlot("profile");
    const QPointer<QWidget> grid = program.WindowSlot("grid");
    const QPointer<LogWindow> log = qobject_cast<LogWindow*>(program.WindowSlot("log").data());
    ASSERT_TRUE(qobject_cast<profile::editor::ProfileWindow*>(profile.data()));
    ASSERT_TRUE(qobject_cast<tables::GridWindow*>(grid.data()));
    ASSERT_TRUE(log);
    log->showMinimized();
    WaitForInput();
    ASSERT_TRUE(log->isVisible() && log->isMinimized());
    ASSERT_TRUE(program.host().ActiveDocument().Modified());
    const std::string saveChanges = "Save changes to " + program.host().ActiveDocument().Name() + "?";

    // The profile asks first, then the changed drawing: Cancel keeps the
    // program running, its panel and drawing window shown.
    boxes.asked.clear();
    boxes.queued = {QMessageBox::No, QMessageBox::Cancel};
    EXPECT_FALSE(program.mainWindow().close());
    ASSERT_EQ(boxes.asked.size(), 2u);
    EXPECT_EQ(boxes.asked[0], " Setdata to Plan");
    EXPECT_EQ(boxes.asked[1], saveChanges);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(program.mainWindow().isVisible());
    EXPECT_TRUE(program.planWindow().isVisible());
    EXPECT_EQ(program.host().DocumentCount(), 1u);
    EXPECT_FALSE(log && log->isVisible()) << "the Text Window closed, minimised as it was";
    EXPECT_FALSE(profile && profile->isVisible());
    EXPECT_FALSE(grid && grid->isVisible());

    // Asked again, the drawing is let go: every window closes, the program ends.
    boxes.asked.clear();
    boxes.queued = {QMessageBox::No};
    EXPECT_TRUE(program.mainWindow().close());
    EXPECT_EQ(boxes.asked, std::vector<std::string>{saveChanges});
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(program.host().DocumentCount(), 0u);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
}

}  // namespace
}  // namespace talvo::app
