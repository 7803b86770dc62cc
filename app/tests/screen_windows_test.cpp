// Every window the program opens lies wholly inside the screen's free area,
// is sized for what it shows where the screen has room, and is titled for
// what it is: run on a screen of TALVO_SCREEN_WIDTH x TALVO_SCREEN_HEIGHT.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <filesystem>
#include <string>
#include <vector>

#include "app/log_window.h"
#include "app/main_window.h"
#include "app/panel_widget.h"
#include "app/plan_window.h"
#include "app/program.h"
#include "app/tests/message_boxes.h"
#include "app/window_places.h"
#include "common/window/offscreen_screen.h"
#include "common/window/screen_place.h"
#include "tables/window/grid_window.h"
#include "test_support/sample_design.h"
#include "test_support/scratch_dir.h"

namespace talvo::app {
namespace {

using C = Control;

const QSize kScreen(TALVO_SCREEN_WIDTH, TALVO_SCREEN_HEIGHT);

TEST(ProgramPlaces, PanelAtTheTopLeftAndTheDrawingWindowBelowWithinTheArea) {
    struct Case {
        QRect available;
        QSize panel;
        QRect drawing;
    };
    for (const Case& c : {
             // No window manager: the whole screen is free.
             Case{QRect(0, 0, 1366, 768), QSize(920, 361), QRect(0, 369, 1366, 399)},
             Case{QRect(0, 0, 1920, 1080), QSize(920, 361), QRect(0, 369, 1920, 711)},
             // A desktop bar at the top and frames round the windows.
             Case{QRect(0, 27, 1366, 741), QSize(922, 390), QRect(0, 425, 1366, 343)},
             // Too little height below the panel: the drawing takes the area.
             Case{QRect(0, 0, 1024, 600), QSize(920, 361), QRect(0, 0, 1024, 600)},
             // A second screen to the right.
             Case{QRect(1920, 0, 1280, 1024), QSize(920, 361), QRect(1920, 369, 1280, 655)},
         }) {
        const ProgramPlaces p = PlaceProgramWindows(c.available, c.panel);
        EXPECT_EQ(p.panel, QRect(c.available.topLeft(), c.panel));
        EXPECT_EQ(p.drawing, c.drawing) << c.available.width() << "x" << c.available.height();
        EXPECT_TRUE(c.available.contains(p.panel));
        EXPECT_TRUE(c.available.contains(p.drawing));
    }
    // A panel larger than the area is cut to it.
    EXPECT_EQ(PlaceProgramWindows(QRect(0, 0, 800, 300), QSize(920, 361)).panel, QRect(0, 0, 800, 300));
}

// A window's content goes where its frame, title bar included, lies inside
// the free area: centred, and no larger than the area leaves for it.
TEST(WindowPlace, TheFrameLiesInsideTheFreeArea) {
    struct Case {
        QSize wanted;
        QMargins frame;
        QRect available, placed;
    };
    for (const Case& c : {
             // Room enough: the wanted size, centred.
             Case{{1200, 760}, {}, {0, 0, 1920, 1080}, {360, 160, 1200, 760}},
             // A title bar and a desktop bar at the top.
             Case{{1200, 760}, {4, 30, 4, 4}, {0, 40, 1920, 1040}, {360, 193, 1200, 760}},
             // Taller than the area: the title bar at the area's top edge.
             Case{{1200, 760}, {4, 30, 4, 4}, {0, 0, 1366, 740}, {83, 30, 1200, 706}},
             Case{{1400, 900}, {1, 24, 1, 5}, {0, 0, 1366, 768}, {1, 24, 1364, 739}},
             // A second screen left of the first.
             Case{{1200, 760}, {}, {-1280, 0, 1280, 720}, {-1240, 0, 1200, 720}},
             Case{{1200, 760}, {2, 20, 2, 2}, {-1280, 0, 1280, 720}, {-1240, 20, 1200, 698}},
         }) {
        const QRect placed = common::FitOnScreen(c.wanted, c.frame, c.available);
        EXPECT_EQ(placed, c.placed) << c.available.width() << "x" << c.available.height();
        EXPECT_TRUE(c.available.contains(placed.marginsAdded(c.frame)));
    }
}

class ScreenTest : public ::testing::Test {
protected:
    ScreenTest() : program(2018, QString::fromStdString(Folder().string())) {}
    static std::filesystem::path Folder() {
        const auto f = ::talvo::scratch::Root() /
                       ("screen-" + std::to_string(kScreen.width()) + "x" + std::to_string(kScreen.height()));
        std::filesystem::create_directories(f);
        return f;
    }
    // Wholly inside the free area, frame and all.
    void ExpectInside(const QWidget& w, const char* what) {
        const QRect area = w.screen()->availableGeometry();
        EXPECT_EQ(area.size(), kScreen) << "the test runs on its own screen size";
        EXPECT_TRUE(area.contains(w.frameGeometry()))
            << what << " at " << w.frameGeometry().x() << "," << w.frameGeometry().y() << " "
            << w.frameGeometry().width() << "x" << w.frameGeometry().height();
        EXPECT_FALSE(w.windowTitle().isEmpty()) << what;
        EXPECT_FALSE(w.windowTitle().startsWith(QStringLiteral("Form"))) << what;
    }
    void Grab(QWidget& w, const std::string& name) {
        w.grab().save(QString::fromStdString((Folder() / (name + ".png")).string()));
    }
    Program program;
};

TEST_F(ScreenTest, PanelDrawingLogAndTableWindowsOpenInsideTheScreen) {
    program.Show({QStringLiteral(TALVO_SOURCE_DIR "/samples/town-network.dxf")});
    QApplication::processEvents();
    MainWindow& main = program.mainWindow();
    PlanWindow& plan = program.planWindow();
    ExpectInside(main, "panel");
    ExpectInside(plan, "drawing window");
    // The drawing window's status bar, where commands prompt, shows.
    const QRect bar(plan.statusBar()->mapToGlobal(QPoint(0, 0)), plan.statusBar()->size());
    EXPECT_TRUE(main.screen()->availableGeometry().contains(bar));
    EXPECT_GE(plan.frameGeometry().height(), kLeastDrawingHeight);
    EXPECT_EQ(plan.frameGeometry().width(), kScreen.width());
    EXPECT_FALSE(main.frameGeometry().intersects(plan.frameGeometry()));
    Grab(plan, "drawing");

    PanelWidget& panel = *main.Panel();
    panel.Button(C::TextWindow)->click();
    auto* log = qobject_cast<LogWindow*>(program.WindowSlot("log").data());
    ASSERT_NE(log, nullptr);
    ExpectInside(*log, "log window");
    panel.Button(C::TextWindow)->click();

    for (C c : {C::Start, C::Edit, C::Match, C::GetData}) panel.Button(c)->click();
    ASSERT_TRUE(panel.Widget(C::Sewer)->isEnabled());
    panel.Button(C::Sewer)->click();
    auto* grid = qobject_cast<tables::GridWindow*>(program.WindowSlot("grid").data());
    ASSERT_NE(grid, nullptr);
    QApplication::processEvents();
    ExpectInside(*grid, "grid");
    EXPECT_TRUE(grid->windowTitle().contains(QStringLiteral("SEWER")));
    // Every column shows where the screen is wide enough for them all.
    const int columns = grid->view()->horizontalHeader()->length();
    if (columns + 100 < kScreen.width()) {
        EXPECT_GE(grid->view()->viewport()->width(), columns);
    } else {
        EXPECT_GE(grid->frameGeometry().width(), kScreen.width() * 9 / 10);
    }
    Grab(*grid, "grid");

    panel.Button(C::OutputConfig)->click();
    QWidget* config = program.WindowSlot("outputConfig").data();
    ASSERT_NE(config, nullptr);
    ExpectInside(*config, "output configuration");
    EXPECT_GE(config->width(), config->sizeHint().width());
}

// Every window the program opens, with a frame of a given size round it as
// a window manager draws one: the frame, title bar included, lies inside
// the free area. The frame is assumed for every window whether framed yet
// or not, as a window manager frames a window only after it is shown.
class FramedScreenTest : public ScreenTest {
protected:
    static constexpr QMargins kFrame{5, 29, 5, 5};
    FramedScreenTest() { common::AssumeFrame(kFrame); }
    ~FramedScreenTest() override { common::AssumeFrame(std::nullopt); }

    void ExpectFrameInside(const QWidget* w, const char* what) {
        ASSERT_NE(w, nullptr) << what;
        ASSERT_TRUE(w->isVisible()) << what;
        const QRect area = w->screen()->availableGeometry();
        const QRect frame = w->geometry().marginsAdded(kFrame);
        EXPECT_TRUE(area.contains(frame)) << what << " framed at " << frame.x() << "," << frame.y() << " "
                                          << frame.width() << "x" << frame.height();
        EXPECT_FALSE(w->windowTitle().isEmpty()) << what;
    }
    QWidget* Slot(const char* name) { return program.WindowSlot(name).data(); }
};

TEST_F(FramedScreenTest, EveryWindowOpensWithItsTitleBarInsideTheScreen) {
    program.Show({QStringLiteral(TALVO_SOURCE_DIR "/samples/town-network.dxf")});
    QApplication::processEvents();
    MainWindow& main = program.mainWindow();
    ExpectFrameInside(&main, "panel");
    ExpectFrameInside(&program.planWindow(), "drawing window");
    EXPECT_EQ(main.geometry().topLeft(), QPoint(kFrame.left(), kFrame.top()));
    EXPECT_FALSE(main.geometry().marginsAdded(kFrame).intersects(program.planWindow().geometry().marginsAdded(kFrame)));

    PanelWidget& panel = *main.Panel();
    panel.Button(C::TextWindow)->click();
    ExpectFrameInside(Slot("log"), "log window");

    for (C c : {C::Start, C::Edit, C::Match, C::Project}) panel.Button(c)->click();
    QWidget* project = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Project")) project = w;
    ExpectFrameInside(project, "project window");

    program.Click(C::Sewer);
    QApplication::processEvents();
    ExpectFrameInside(Slot("grid"), "grid");
    program.Click(C::OutputConfig);
    ExpectFrameInside(Slot("outputConfig"), "output configuration");
    program.Click(C::Asbuilt);
    ExpectFrameInside(Slot("asbuilt"), "as-built table");
    program.Click(C::ExcelSync);
    ExpectFrameInside(Slot("excel-sync"), "synchronisation with the spreadsheet");
    // The profile shows a design: the loaded lines designed first.
    attributes::testing::EnterSampleCriteria(program.session().data);
    {
        const DefaultAnswers answers;
        program.Click(C::Solve);
    }
    ASSERT_TRUE(program.session().data.DesignSinceLoad);
    program.Click(C::View);
    QApplication::processEvents();
    ExpectFrameInside(Slot("profile"), "profile window");

    // On Top puts the panel at the top left, frame and all, and back.
    main.OnTopButton()->click();
    ExpectFrameInside(&main, "panel on top");
    EXPECT_EQ(main.geometry().topLeft(), QPoint(kFrame.left(), kFrame.top()));
    main.OnTopButton()->click();
    ExpectFrameInside(&main, "panel no longer on top");
}

}  // namespace
}  // namespace talvo::app

int main(int argc, char** argv) {
    // The configuration file falls back to the user's folder: keep it here.
    qputenv("XDG_CONFIG_HOME", ::talvo::scratch::Root().string().c_str());
    std::vector<char*> args(argv, argv + argc);
    std::string platform;
    talvo::common::UseOffscreenScreen(args, platform, ::talvo::scratch::Root(), TALVO_SCREEN_WIDTH,
                                      TALVO_SCREEN_HEIGHT);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    QApplication app(count, args.data());
    QApplication::setStyle(QStringLiteral("Fusion"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
