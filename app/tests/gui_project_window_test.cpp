// The project window left open while another drawing is loaded, offscreen:
// it shows the settings the load read, and activating and closing it stores
// only what the engineer changed in it for that drawing, in memory and in
// the drawing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>

#include "app/program.h"
#include "app/tests/message_boxes.h"
#include "app/plan_window.h"
#include "cad/cad.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/connect_cad.h"
#include "model/project_marker.h"
#include "project/window/project_window.h"
#include "test_support/scratch_dir.h"

namespace talvo::app {
namespace {

using C = Control;
namespace fs = std::filesystem;

// The sample town with its project marker, rainfall period 1 set to `period`.
fs::path TownWithPeriod(const fs::path& folder, const std::string& name, double period) {
    cad::CadApp host;
    host.Open(TALVO_SOURCE_DIR "/samples/town-network.dxf");
    model::ProjectData scratch;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::CadDoc* doc = model::ConnectCad(scratch, host, reporter, prompter);
    cad::Entity marker = model::FindProjectMarker(*doc);
    cad::XDataList rain = marker.GetXData("talvo");
    rain.values[1] = cad::XValue(period);
    marker.SetXData(rain);
    doc->SaveAs(folder / name);
    return folder / name;
}

double PeriodOfMarker(const fs::path& drawing) {
    cad::CadApp host;
    cad::CadDoc& doc = host.Open(drawing);
    return model::FindProjectMarker(doc).GetXData("talvo").values[1].ToNumber().value_or(-1);
}

void WaitForInput() {
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
}

// A value typed into the window and not left (no tab change, no close)
// belongs to the drawing it was typed for: typed while A was bound, or after
// Start bound B but before B's settings were loaded, it is dropped by the
// load and never reaches B's marker.
TEST(ProjectWindow, LeftOpenOverALoadOfAnotherDrawingItKeepsWhatThatDrawingHolds) {
    for (const bool typedBeforeB : {true, false}) {
        SCOPED_TRACE(typedBeforeB ? "typed while A was bound" : "typed after Start bound B");
        const fs::path folder = ::talvo::scratch::Dir("project-window-load");
        const fs::path a = TownWithPeriod(folder, "a.dxf", 5);
        const fs::path b = TownWithPeriod(folder, "b.dxf", 2);

        Program program(2018, QString::fromStdString(folder.string()));
        program.Show({QString::fromStdString(a.string())});
        // Whatever box a command opens is answered with its default.
        const DefaultAnswers answers;
        Session& s = program.session();
        for (C c : {C::Start, C::Edit, C::Match, C::Project}) program.Click(c);
        ASSERT_EQ(s.data.Settings.Rain1.ReturnPeriod, 5);
        WaitForInput();   // the window opened in front
        project::ProjectWindow* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<project::ProjectWindow*>(w); p && p->isVisible()) window = p;
        ASSERT_NE(window, nullptr);
        // Drawing A's rainfall on show, 7 typed over its return period.
        const auto typeSeven = [&] {
            emit window->Tabs()->tabBarClicked(project::kTabRain1 - 1);
            ASSERT_EQ(window->Box(0)->text(), QStringLiteral("5"));
            window->Box(0)->selectAll();
            QTest::keyClicks(window->Box(0), QStringLiteral("7"));
            ASSERT_EQ(window->Box(0)->text(), QStringLiteral("7"));
        };
        if (typedBeforeB) {
            ASSERT_NO_FATAL_FAILURE(typeSeven());
        }
        ASSERT_TRUE(program.planWindow().OpenDrawing(QString::fromStdString(b.string())));
        for (C c : {C::Start, C::Edit, C::Match}) program.Click(c);
        ASSERT_EQ(s.doc->Name(), "b.dxf");
        WaitForInput();
        if (!typedBeforeB) {
            ASSERT_NO_FATAL_FAILURE(typeSeven());
        }
        // Drawing B loaded under it.
        program.Click(C::GetData);
        EXPECT_EQ(s.data.Settings.Rain1.ReturnPeriod, 2);
        WaitForInput();
        ASSERT_EQ(window->Form().State().fieldCaption, project::kSetRain1);
        EXPECT_EQ(window->Box(0)->text(), QStringLiteral("2")) << "the window shows the load at once";
        const std::string said = program.reporter().WholeLog().Text();
        EXPECT_NE(said.find("and not stored is dropped: Return period \"7\" (Talvo data(1))"), std::string::npos)
            << said;

        // A click on the window, then Close.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(window, &activate);
        window->CloseButton()->click();
        WaitForInput();
        EXPECT_EQ(s.data.Settings.Rain1.ReturnPeriod, 2);
        s.doc->Save();
        EXPECT_EQ(PeriodOfMarker(b), 2);
        EXPECT_EQ(PeriodOfMarker(a), 5);
    }
}

// The window left open over Get Data of its own drawing, whose marker holds
// no criteria: what was typed in it, stored by a change of tab or still in
// its box, is written into the marker before the load reads it, so the
// window, the settings and Solve keep it.
TEST(ProjectWindow, LeftOpenOverGetDataOfItsDrawingItKeepsWhatWasTyped) {
    const fs::path folder = ::talvo::scratch::Dir("project-window-get-data");
    const fs::path town = TownWithPeriod(folder, "town.dxf", 5);
    {
        cad::CadApp host;
        cad::CadDoc& doc = host.Open(town);
        cad::Entity marker = model::FindProjectMarker(doc);
        cad::XDataList criteria = marker.GetXData("Criteria");
        for (int k = 1; k <= 3; ++k) criteria.values[static_cast<std::size_t>(k)] = cad::XValue(0.0);
        marker.SetXData(criteria);
        doc.Save();
    }

    Program program(2018, QString::fromStdString(folder.string()));
    program.Show({QString::fromStdString(town.string())});
    const DefaultAnswers answers;
    Session& s = program.session();
    for (C c : {C::Start, C::Edit, C::Match, C::Project}) program.Click(c);
    ASSERT_EQ(s.data.Settings.CValue, 0);
    WaitForInput();
    project::ProjectWindow* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<project::ProjectWindow*>(w); p && p->isVisible()) window = p;
    ASSERT_NE(window, nullptr);
    const auto type = [&](int row, const char* text) {
        window->Box(row)->selectAll();
        QTest::keyClicks(window->Box(row), QString::fromUtf8(text));
    };
    emit window->Tabs()->tabBarClicked(project::kTabBasicCriteria - 1);
    type(0, "10");
    type(1, "1");
    type(2, "0.5");
    emit window->Tabs()->tabBarClicked(project::kTabRain1 - 1);
    type(0, "7");   // still in its box when Get Data is pressed

    program.Click(C::GetData);
    WaitForInput();
    EXPECT_EQ(s.data.Settings.InletTime, 10);
    EXPECT_EQ(s.data.Settings.AreaCoef, 1);
    EXPECT_EQ(s.data.Settings.CValue, 0.5);
    EXPECT_EQ(s.data.Settings.Rain1.ReturnPeriod, 7);
    EXPECT_EQ(window->Box(0)->text(), QStringLiteral("7"));
    emit window->Tabs()->tabBarClicked(project::kTabBasicCriteria - 1);
    EXPECT_EQ(window->Box(0)->text(), QStringLiteral("10"));
    EXPECT_EQ(window->Box(1)->text(), QStringLiteral("1"));
    EXPECT_EQ(window->Box(2)->text(), QStringLiteral("0.5"));
    const std::string said = program.reporter().WholeLog().Text();
    EXPECT_NE(said.find("Project window: what was typed for town.dxf is written into its project marker before the "
                        "load reads it: Inlet time (defult) \"10\", Area Coef. \"1\", C Value (defult) \"0.5\" "
                        "(Basic Criteria), Return period \"7\" (Talvo data(1))"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("dropped"), std::string::npos) << said;

    program.Click(C::Solve);
    EXPECT_EQ(program.reporter().WholeLog().Text().find("run-off coefficient C is 0"), std::string::npos);
    window->CloseButton()->click();
    WaitForInput();
    s.doc->Save();
    EXPECT_EQ(PeriodOfMarker(town), 7);
}

}  // namespace
}  // namespace talvo::app
