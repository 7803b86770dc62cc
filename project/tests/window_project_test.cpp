// The Qt project window shows the form's state and forwards clicks and
// typing. With PROJECT_SHOTS set to a folder, each tab is saved there as PNG.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "project/window/project_window.h"

namespace talvo::project {
namespace {

// Each test gets its own settings, scripted services and a window that is already shown. The
// drawing callback returns null, so everything here runs with no drawing open. Input goes in as Qt
// clicks and key strokes, and the checks read either the widgets or the settings behind them.
class ProjectWindowTest : public ::testing::Test {
protected:
    // The settings are filled before the window is created, because its constructor opens the form
    // and copies them into the widgets.
    ProjectWindowTest() {
        model::ProjectSettings& s = data.Settings;
        s.Titles = {"", "Riverside storm drains", "A. Engineer", "2026-12-14", "", "", "1", "5"};
        s.InletTime = 10, s.AreaCoef = 1, s.CValue = 0.6;
        s.IntensityFormula = 3;
        s.Rain1 = {2, 5, 1200, -0.7, 0, 30, 900, -0.6, 0};
        s.Rain2 = {5, 5, 1500, -0.7, 0, 30, 1100, -0.6, 0};
        s.Curve1 = {5, 15, 60, 120, 80, 40};
        s.Curve2 = {10, 30, 90, 150, 100, 50};
        s.SheetBaseX = 1200, s.SheetBaseY = 67900, s.SheetLength = 800, s.SheetHeight = 600;
        s.GridSpace = 50, s.SheetRows = 3, s.SheetCols = 4;
        window = new ProjectWindow(data, {[] { return static_cast<cad::CadDoc*>(nullptr); }, reporter, esc,
                                          prompter, {}});
        window->show();
    }
    // The window goes before the members it works on. After a test that closed it, the pointer is
    // null and the delete does nothing.
    ~ProjectWindowTest() override { delete window; }

    void ClickTab(int tab) {
        // Tab constants count from 1 and QTabBar indexes from 0, so tab 1 is clicked at index 0. A
        // mouse click is needed because setCurrentIndex would not emit tabBarClicked.
        QTabBar* bar = window->Tabs();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab - 1).center());
    }

    void Shot(const char* name) {
        const QByteArray dir = qgetenv("PROJECT_SHOTS");
        if (dir.isEmpty()) return;
        window->adjustSize();
        window->grab().save(QString::fromUtf8(dir) + "/project-" + name + ".png");
    }

    model::ProjectData data;
    cad::MemoryReporter reporter;
    cad::NeverEsc esc;
    cad::ScriptedPrompter prompter;
    // Turns null when the window deletes itself on closing, which the last test checks and the
    // destructor relies on.
    QPointer<ProjectWindow> window;
};

TEST_F(ProjectWindowTest, ShowsEverySetAndForwardsTyping) {
    EXPECT_EQ(window->windowTitle(), "Project");
    EXPECT_EQ(window->Tabs()->count(), kTabCount);
    EXPECT_EQ(window->Tabs()->tabText(2), "Intencity ");
    EXPECT_EQ(window->FieldFrame()->title(), "Title");
    EXPECT_EQ(window->RowLabel(0)->text(), "Project :");
    EXPECT_EQ(window->Box(0)->text(), "Riverside storm drains");
    EXPECT_FALSE(window->Box(3)->isVisible());
    EXPECT_FALSE(window->PickButton()->isVisible());
    Shot("1-title");

    ClickTab(kTabBasicCriteria);
    EXPECT_EQ(window->RowLabel(0)->text(), "Inlet time (defult) :");
    // Typing goes in at the cursor, so the old "10" is selected first to be replaced rather than
    // extended.
    window->Box(0)->selectAll();
    QTest::keyClicks(window->Box(0), "12.5 min");
    Shot("2-criteria");
    ClickTab(kTabRain1);
    // The typed text is stored by the tab change, not by the key strokes, and only its leading
    // number counts: "12.5 min" gives 12.5.
    EXPECT_EQ(data.Settings.InletTime, 12.5);
    EXPECT_EQ(window->FieldFrame()->title(), "Talvo data(1)");
    EXPECT_EQ(window->RowLabel(12)->text(), "Curve");
    Shot("4-rain1");
    ClickTab(kTabRain2);
    Shot("5-rain2");
    ClickTab(kTabSheet);
    EXPECT_TRUE(window->PickButton()->isVisible());
    EXPECT_EQ(window->Box(6)->text(), "4");
    Shot("6-sheet");
}

TEST_F(ProjectWindowTest, IntensityFrameFormulaPeriodAndCurveView) {
    ClickTab(kTabIntensity);
    EXPECT_FALSE(window->FieldFrame()->isVisible());
    EXPECT_TRUE(window->IntensityFrame()->isVisible());
    EXPECT_TRUE(window->FormulaOption(3)->isChecked());
    EXPECT_EQ(window->FormulaOption(0)->text(), "F1=A*(X)^B+ C");
    EXPECT_TRUE(window->PeriodOption(0)->isChecked());
    EXPECT_EQ(window->CurveBox(1)->text(), "120");
    Shot("3-intensity");

    // The boxes now show the second curve, whose first time is 10.
    window->PeriodOption(1)->click();
    EXPECT_EQ(window->CurveBox(0)->text(), "10");
    QTest::mouseClick(window->OkButton(), Qt::LeftButton);
    EXPECT_TRUE(window->FieldFrame()->isVisible());
    // The table starts at the curve's first time and goes on in steps of 10: row 0 is t = 10 with
    // 150, row 2 is t = 30 with 100.
    EXPECT_EQ(window->RowLabel(0)->text(), " 10");
    EXPECT_EQ(window->Box(0)->text(), "150");
    EXPECT_EQ(window->Box(2)->text(), "100");   // t = 30 = T2
    EXPECT_TRUE(window->Box(0)->isReadOnly());
    Shot("7-curve-view");

    // The table took the place of the intensity frame, so the tab is clicked again to reach the
    // formula options.
    ClickTab(kTabIntensity);
    window->FormulaOption(1)->click();
    EXPECT_EQ(data.Settings.IntensityFormula, 1);
    EXPECT_FALSE(window->CurveBox(0)->isVisible());
    Shot("8-formula-2");
}

TEST_F(ProjectWindowTest, CloseButtonStoresAndClosesTheWindow) {
    ClickTab(kTabSheet);
    window->Box(5)->selectAll();
    QTest::keyClicks(window->Box(5), "7");
    QTest::mouseClick(window->CloseButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(data.Settings.SheetRows, 7);
    ASSERT_FALSE(prompter.shown.empty());   // no drawing open: said so
    EXPECT_NE(prompter.shown.back().text.find("No drawing"), std::string::npos);
    // No exec() loop runs in this test and processEvents leaves deferred deletions waiting, so the
    // one posted by closing is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());           // deleted on close
}

}  // namespace
}  // namespace talvo::project

int main(int argc, char** argv) {
    // Without a chosen platform or a display, the tests draw off screen. This must be set before
    // QApplication is created, which is when the platform is loaded.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
