// The profile window offscreen on the designed sample town: it opens on the
// first sheet, pages, zooms and takes an edit through its widgets, and each
// state is grabbed as a picture under the test scratch folder.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/program.h"
#include "test_support/sample_design.h"
#include "common/window/offscreen_screen.h"
#include "engine/commands.h"
#include "profile/editor/window/profile_window.h"
#include "test_support/scratch_dir.h"

namespace talvo::profile::editor {
namespace {

namespace fs = std::filesystem;

// The sample town captured, loaded and designed once.
const model::ProjectData& DesignedSample() {
    static const model::ProjectData designed = [] {
        model::ProjectData out;
        cad::CadApp app;
        cad::CadDoc& doc = app.Open(attributes::testing::SampleDrawing());
        attributes::testing::Bench b(doc);
        attributes::testing::CaptureAndLoad(app, doc, b, false);
        attributes::testing::EnterSampleCriteria(b.data);
        engine::MemoryServices mem;
        if (engine::Solve(b.data, mem.services).completed) out = b.data;
        return out;
    }();
    return designed;
}

struct ProfileWindowTest : ::testing::Test {
    model::ProjectData data;
    engine::MemoryServices mem;
    fs::path dir;
    QPointer<QWidget> slot;
    ProfileWindow* w = nullptr;

    void SetUp() override {
        if (!fs::exists(attributes::testing::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
        data = DesignedSample();
        ASSERT_GT(data.LineCount, 0) << "the sample was designed";
        dir = ::talvo::scratch::Root() / "profile-window";
        fs::create_directories(dir);
        data.ConfigPath = (dir / "talvo.cfg").string();
        fs::remove(data.ConfigPath);
        w = ShowProfileWindow(slot, data,
                              ControllerServices{mem.reporter, mem.prompter, mem.esc, mem.marks, {}, dir, {}}, {});
        w->resize(1300, 800);
        QApplication::processEvents();
    }
    void TearDown() override { delete slot.data(); }
    void Grab(const char* name) {
        QApplication::processEvents();
        ASSERT_TRUE(w->grab().save(QString::fromStdString((dir / name).string())));
    }
    // Colours of the picture other than its background.
    int DrawnPixels() {
        const QImage img = w->Picture()->Image();
        const QRgb bg = img.pixel(0, 0);
        int n = 0;
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3) n += img.pixel(x, y) != bg;
        return n;
    }
};

TEST_F(ProfileWindowTest, OpensPagesZoomsAndEdits) {
    ProfileController& c = w->Controller();
    ASSERT_GE(data.SheetCount, 1);
    EXPECT_EQ(w->SheetList()->count(), data.SheetCount);
    EXPECT_GT(DrawnPixels(), 200) << "the sheet is drawn";
    EXPECT_FALSE(w->SlopeBox()->text().isEmpty());
    Grab("profile-open.png");

    if (data.SheetCount > 1) {
        QTest::keyClick(w->Picture(), Qt::Key_PageDown);
        EXPECT_EQ(c.SheetIndex(), 1);
        EXPECT_EQ(w->SheetList()->currentIndex(), 1);
        Grab("profile-page2.png");
        QTest::keyClick(w->Picture(), Qt::Key_PageUp);
    }
    w->ZoomBar()->setValue(15);
    EXPECT_EQ(c.Zoom(), 15);
    Grab("profile-zoom.png");

    // Step to a line with lines below it, type a slope and press Enter.
    std::int32_t line = c.SelectedLine();
    for (int k = 0; k < 40 && (line == 0 || data.LineLinks[static_cast<std::size_t>(line)].Down == 0); ++k) {
        QTest::keyClick(w->Picture(), Qt::Key_Tab);
        line = c.SelectedLine();
    }
    ASSERT_GT(line, 0);
    const std::int32_t down = data.LineLinks[static_cast<std::size_t>(line)].Down;
    ASSERT_GT(down, 0);
    data.SewerLines[static_cast<std::size_t>(line)].Status = "S";
    const float invDown = data.SewerLines[static_cast<std::size_t>(down)].InvUp;
    w->SlopeBox()->setFocus();
    w->SlopeBox()->selectAll();
    QTest::keyClicks(w->SlopeBox(), "25");
    QTest::keyClick(w->SlopeBox(), Qt::Key_Return);
    EXPECT_NEAR(data.SewerLines[static_cast<std::size_t>(line)].Slope, 0.025, 1e-6);
    EXPECT_NE(data.SewerLines[static_cast<std::size_t>(down)].InvUp, invDown) << "the line below is re-designed";
    EXPECT_EQ(w->SlopeBox()->text(), QString::fromStdString(c.view.Text2));
    Grab("profile-edit.png");
}

// A slope typed into the box that the re-design overrides: the box shows
// the slope the design kept, and the window's message line says why (the
// panel's log has it too).
TEST_F(ProfileWindowTest, AnOverriddenSlopeIsSaidInTheWindowAndTheBoxShowsTheKeptSlope) {
    ProfileController& c = w->Controller();
    const std::int32_t line = c.SelectedLine();
    ASSERT_GT(line, 0);
    model::SewerLine& s = data.SewerLines[static_cast<std::size_t>(line)];
    s.Status = "";
    w->SlopeBox()->setFocus();
    w->SlopeBox()->selectAll();
    QTest::keyClicks(w->SlopeBox(), "137");
    QTest::keyClick(w->SlopeBox(), Qt::Key_Return);
    ASSERT_NE(s.Slope, 0.137f) << "the design chose the slope";
    EXPECT_TRUE(w->SlopeBox()->hasFocus());
    EXPECT_EQ(w->SlopeBox()->text(), QString::fromStdString(c.view.Text2));
    EXPECT_NE(w->SlopeBox()->text(), "137");
    EXPECT_TRUE(w->MessageLine()->text().contains("in place of 137.0")) << w->MessageLine()->text().toStdString();
    bool logged = false;
    for (const std::string& l : mem.reporter.logLines) logged = logged || l.find("in place of 137.0") != std::string::npos;
    EXPECT_TRUE(logged);
    // A refused value: the box shows the kept slope again, the line says why.
    w->SlopeBox()->selectAll();
    QTest::keyClicks(w->SlopeBox(), "-4");
    QTest::keyClick(w->SlopeBox(), Qt::Key_Return);
    EXPECT_EQ(w->SlopeBox()->text(), QString::fromStdString(c.FilledSlopeText()));
    EXPECT_TRUE(w->MessageLine()->text().contains("refused")) << w->MessageLine()->text().toStdString();
    Grab("profile-message.png");
}

TEST_F(ProfileWindowTest, KeysAndFrames) {
    ProfileController& c = w->Controller();
    QTest::keyClick(w->Picture(), Qt::Key_7);
    EXPECT_EQ(c.EditStep(), 7);
    const std::int32_t sel = c.view.SelStart;
    QTest::keyClick(w->Picture(), Qt::Key_Tab);
    EXPECT_NE(c.view.SelStart, sel);
    QTest::keyClick(w->Picture(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(c.view.SelStart, sel);
    QTest::keyClick(w->Picture(), Qt::Key_F8);
    EXPECT_TRUE(w->SearchFrame()->isVisible());
    w->SearchValue()->setText(QString::fromStdString(std::string(data.SewerLines[3].St1.Trimmed())));
    c.search.query.filter2Text = w->SearchValue()->text().toStdString();
    w->Button("Find")->click();
    EXPECT_GE(w->SearchResults()->count(), 1);
    EXPECT_EQ(data.SewerLines[static_cast<std::size_t>(c.SelectedLine())].St1, data.SewerLines[3].St1);
    Grab("profile-search.png");
    w->Button("Config")->click();
    EXPECT_FALSE(w->ConfigFrame()->isVisible()) << "the search frame stays in front";
    c.CloseSearch();
    EXPECT_TRUE(w->ConfigFrame()->isVisible());
    Grab("profile-config.png");
    w->Button("DXF")->click();
    EXPECT_NE(mem.reporter.log.find("DXF: not built yet"), std::string::npos);
}

TEST_F(ProfileWindowTest, ClosingAsksOnlyWhenTheWriteToThePlanExists) {
    w->close();
    QApplication::processEvents();
    EXPECT_TRUE(mem.prompter.shown.empty());
}

// The window opens within the screen's free area, whatever its size (the
// tests' screen is 1280 x 720, see main), and can be made smaller still.
TEST_F(ProfileWindowTest, OpensWithinTheScreen) {
    if (QGuiApplication::platformName() != "offscreen") GTEST_SKIP() << "the screen's size is set offscreen only";
    w = ShowProfileWindow(slot, data, ControllerServices{mem.reporter, mem.prompter, mem.esc, mem.marks, {}, dir, {}}, {});
    QApplication::processEvents();
    const QRect screen = w->screen()->availableGeometry();
    EXPECT_EQ(screen.size(), QSize(1280, 720));
    EXPECT_TRUE(screen.contains(w->frameGeometry())) << w->frameGeometry().width() << "x" << w->frameGeometry().height();
    EXPECT_GE(w->PreferredSize().width(), 1200);
    EXPECT_EQ(w->width(), std::min(w->PreferredSize().width(), 1276));
    EXPECT_EQ(w->frameGeometry().height(), 720) << "as tall as the screen lets it be";
    EXPECT_LE(w->minimumSizeHint().width(), 800);
    EXPECT_LE(w->minimumSizeHint().height(), 600);
    w->resize(800, 600);
    Grab("profile-small-screen.png");
}

// Every control of the toolbar shows its whole caption in the window as it
// opens on the screen (1280 wide here, narrower than the 1366 of a laptop):
// none is narrower than its caption needs, none lies beyond the visible strip.
TEST_F(ProfileWindowTest, TheToolbarShowsEveryCaptionWhole) {
    if (QGuiApplication::platformName() != "offscreen") GTEST_SKIP() << "the screen's size is set offscreen only";
    w = ShowProfileWindow(slot, data, ControllerServices{mem.reporter, mem.prompter, mem.esc, mem.marks, {}, dir, {}}, {});
    QApplication::processEvents();
    auto* bar = w->findChild<QWidget*>("toolbar");
    ASSERT_NE(bar, nullptr);
    QWidget* strip = bar->parentWidget();   // the scroll area's viewport
    ASSERT_NE(strip, nullptr);
    const QList<QAbstractButton*> controls = bar->findChildren<QAbstractButton*>();
    ASSERT_GE(controls.size(), 14);
    for (QAbstractButton* b : controls) {
        const QRect at(b->mapTo(strip, QPoint(0, 0)), b->size());
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        EXPECT_TRUE(strip->rect().contains(at)) << b->text().toStdString() << " lies at " << at.x() << ".." << at.right()
                                                << " of " << strip->width();
    }
    Grab("profile-toolbar.png");
}

// View on the control panel opens the window through the program's binding.
TEST(ProfileView, ViewOpensTheWindowOnTheSessionsRecords) {
    if (!fs::exists(attributes::testing::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    const fs::path dir = ::talvo::scratch::Root() / "profile-view";
    fs::create_directories(dir);
    app::Program program(2018, QString::fromStdString(dir.string()));
    app::Session& s = program.session();
    s.data = DesignedSample();
    ASSERT_GT(s.data.LineCount, 0);
    s.data.ConfigPath = (dir / "talvo.cfg").string();
    s.doc = &program.host().Open(attributes::testing::SampleDrawing());
    ASSERT_TRUE(s.commands.showProfileWindow);
    s.commands.showProfileWindow(s);
    auto* window = qobject_cast<ProfileWindow*>(program.WindowSlot("profile").data());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->SheetList()->count(), s.data.SheetCount);
    // A second View starts afresh. Closing the first window asks
    // " Setdata to Plan" now that the profile output is attached: answered No.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->done(QMessageBox::No);
    });
    answer.start();
    s.commands.showProfileWindow(s);
    answer.stop();
    QApplication::processEvents();
    EXPECT_NE(program.WindowSlot("profile").data(), nullptr);
}

}  // namespace
}  // namespace talvo::profile::editor

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Offscreen, the screen is one of 1280 x 720 pixels.
    std::vector<char*> args(argv, argv + argc);
    std::string platform;
    talvo::common::UseOffscreenScreen(args, platform, ::talvo::scratch::Root(), 1280, 720);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    QApplication app(count, args.data());
    return RUN_ALL_TESTS();
}
