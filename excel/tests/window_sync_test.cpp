// The synchronisation window offscreen: its boxes, its buttons, and an
// import run from it. Leaves a picture of the window in the test folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <string>
#include <vector>

#include "common/window/offscreen_screen.h"
#include "excel/tests/test_support.h"
#include "excel/window/sync_window.h"
#include "test_support/scratch_dir.h"

namespace talvo::excel {
namespace {

using namespace testing;

template <class W>
W* Find(QWidget& window, const QString& name) {
    W* w = window.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

TEST(SyncWindow, ShowsTheFormAndImportsFromIt) {
    const fs::path dir = Scratch("window");
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    const model::ProjectData designed = DesignedNetwork(8, 2);
    const fs::path book = OpenpyxlBook(dir, "net", "{\"sheets\": [{\"name\": \"Other\", \"rows\": [[1]]}, {\"name\": \"Lines\", \"active\": true, \"rows\": " +
                                                       NetworkSheetRows(designed) + "}]}");
    model::ProjectData data;
    engine::testing::GenerateTreeNetwork(data, {5, 3, false});
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::NeverEsc esc;
    int runs = 0;

    QPointer<QWidget> slot;
    SyncWindow* w = ShowSyncWindow(slot, dir / "program", prompter, [&](SyncForm& form) {
        ++runs;
        ExcelContext ctx{data, nullptr, reporter, prompter, esc};
        return form.Ok(ctx);
    });
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ShowSyncWindow(slot, dir / "program", prompter, {}), w);   // brought forward, not made again
    EXPECT_EQ(w->windowTitle(), "Syncronize with Excel ");
    EXPECT_EQ(Find<QLineEdit>(*w, "column0")->text(), "1");
    EXPECT_EQ(Find<QLineEdit>(*w, "column16")->text(), "22");
    EXPECT_EQ(Find<QCheckBox>(*w, "taken7")->text(), "Area2");
    EXPECT_TRUE(Find<QCheckBox>(*w, "taken7")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(*w, "startRow")->text(), "3");
    EXPECT_TRUE(w->findChildren<QRadioButton*>().front()->isChecked());

    // "save col#" writes what the boxes show.
    Find<QLineEdit>(*w, "column4")->setText("6");
    Find<QCheckBox>(*w, "taken4")->setChecked(false);
    w->ClickSaveColumns();
    EXPECT_EQ(Lines(ReadText(dir / "config" / "talvo" / "import.col"))[4], "-6            ");
    Find<QLineEdit>(*w, "column4")->setText("5");
    Find<QCheckBox>(*w, "taken4")->setChecked(true);

    // The workbook's sheets, the one saved in front chosen.
    prompter.files.push_back(book.string());
    w->ClickChooseWorkbook();
    EXPECT_EQ(Find<QLineEdit>(*w, "workbook")->text().toStdString(), book.string());
    w->grab().save(QString::fromStdString((dir / "sync-window.png").string()));

    w->ClickOk();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(data.LineCount, 8) << reporter.log;
    QApplication::processEvents();
    EXPECT_TRUE(slot.isNull() || !slot->isVisible());   // closed at the end of the run
    unsetenv("XDG_CONFIG_HOME");
}

// The form is taller than a low screen (the tests' screen is 1024 x 600,
// see main): the window opens within the screen's free area and scrolls.
TEST(SyncWindow, OpensWithinTheScreen) {
    if (QGuiApplication::platformName() != "offscreen") GTEST_SKIP() << "the screen's size is set offscreen only";
    const fs::path dir = Scratch("window-place");
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    cad::ScriptedPrompter prompter;
    QPointer<QWidget> slot;
    SyncWindow* w = ShowSyncWindow(slot, dir / "program", prompter, {});
    QApplication::processEvents();
    const QRect screen = w->screen()->availableGeometry();
    EXPECT_EQ(screen.size(), QSize(1024, 600));
    EXPECT_GT(w->PreferredSize().height(), screen.height());
    EXPECT_TRUE(screen.contains(w->frameGeometry()))
        << w->frameGeometry().width() << "x" << w->frameGeometry().height();
    EXPECT_EQ(w->frameGeometry().height(), screen.height()) << "as tall as the screen lets it be";
    // Every box is still there to scroll to, and none is squeezed narrower.
    QScrollArea* scroll = w->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GE(scroll->viewport()->width(), w->PreferredSize().width());
    scroll->ensureWidgetVisible(Find<QLineEdit>(*w, "startRow"));
    w->grab().save(QString::fromStdString((dir / "sync-window-low-screen.png").string()));
    w->close();
    QApplication::processEvents();
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace talvo::excel

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Offscreen, the screen is one of 1024 x 600 pixels.
    std::vector<char*> args(argv, argv + argc);
    std::string platform;
    talvo::common::UseOffscreenScreen(args, platform, ::talvo::scratch::Root(), 1024, 600);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    QApplication app(count, args.data());
    return RUN_ALL_TESTS();
}
