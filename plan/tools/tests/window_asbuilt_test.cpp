// The as-built window offscreen, grabbed to a PNG under the test scratch
// folder for a look.

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <filesystem>

#include <gtest/gtest.h>

#include "plan/tools/window/asbuilt_window.h"
#include "test_support/scratch_dir.h"

namespace talvo::plan {
namespace {

namespace fs = std::filesystem;

// Only the folder above the path is created, since the name is that of a file still to be written.
fs::path Scratch(const std::string& name) {
    const fs::path p = ::talvo::scratch::Root() / name;
    fs::create_directories(p.parent_path());
    return p;
}

model::ProjectData TwoLines() {
    model::ProjectData d;
    d.AllocateLines(2, 2);
    d.LineCount = 2;
    const char* names[] = {"", "M1", "M2", "M3"};
    for (int i = 1; i <= 2; ++i) {
        auto& s = d.SewerLines[i];
        s.St1 = names[i];
        s.St2 = names[i + 1];
        s.Len = 40;
        s.GrUp = 126 - i, s.GrDown = 125 - i;
        s.InvUp = 123.45f - i, s.InvDown = 122.2f - i;
        s.Dia = 300;
        s.Slope = 0.03f;
    }
    return d;
}

TEST(AsBuiltWindow, TableOfTheRecordsAndTheSketchOfTheCurrentRow) {
    const model::ProjectData d = TwoLines();
    cad::MemoryReporter rep;
    QPointer<QWidget> slot;
    AsBuiltWindow* w = ShowAsBuiltWindow(slot, d, rep);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Form5");
    QApplication::processEvents();
    // Two heading rows and two records, so the first record is in row 2.
    EXPECT_EQ(w->Table()->model()->rowCount(), 4);
    EXPECT_EQ(w->Table()->model()->columnCount(), 12);
    EXPECT_EQ(w->Table()->model()->index(2, 1).data().toString(), "M1");
    EXPECT_EQ(w->CurrentRow(), 2);
    EXPECT_FALSE(w->Picture()->CurrentSketch().lines.empty());
    // Resized: the layout follows and the viewer's pan is back at its start.
    w->resize(900, 500);
    QApplication::processEvents();
    EXPECT_EQ(w->Picture()->Viewer().vertical, 540);
    // The layout counts in twips, 15 to a pixel; the integer division gives 23.
    EXPECT_EQ(w->Table()->geometry().top(), 350 / 15);
    w->SetCurrentRow(3);
    EXPECT_EQ(w->Picture()->CurrentSketch().texts[7].text, "3");   // the row number
    // Moving the bar runs the window's own handler, which writes the zoom into the viewer and
    // draws the sketch again.
    w->ZoomBar()->setValue(0);
    EXPECT_EQ(w->Picture()->Viewer().ScaleWidth(), 40);
    w->ZoomBar()->setValue(10);
    w->grab().save(QString::fromStdString(Scratch("asbuilt-window.png").string()));
    // A second show reuses the window.
    EXPECT_EQ(ShowAsBuiltWindow(slot, d, rep), w);
    // The window has no parent and is never closed here, so delete-on-close does not take effect
    // and the test deletes it.
    delete w;
}

TEST(AsBuiltWindow, FillsItsTableAgainWhenTheRecordsMoveOn) {
    model::ProjectData d = TwoLines();
    cad::MemoryReporter rep;
    QPointer<QWidget> slot;
    AsBuiltWindow* w = ShowAsBuiltWindow(slot, d, rep);
    // The program's watch, over this window alone.
    model::RecordsWatch watch(d, [&] { return std::vector<model::RecordsView*>{w}; });
    QApplication::processEvents();
    w->SetCurrentRow(3);
    const QString before = w->Table()->model()->index(2, 1).data().toString();
    {
        // The change object lives just as long as the edit; the block ends before the watch looks.
        const model::RecordsChange change(d);
        d.SewerLines[1].St1 = "N1";
    }
    watch.Look();
    EXPECT_EQ(before, "M1");
    EXPECT_EQ(w->Table()->model()->index(2, 1).data().toString(), "N1");
    EXPECT_EQ(w->CurrentRow(), 3);   // the current row stays where it was
    delete w;
}

}  // namespace
}  // namespace talvo::plan

int main(int argc, char** argv) {
    // Set before the QApplication is built, because its constructor loads the platform plugin. A
    // platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt looks here for user settings on Linux, so the tests neither read nor write the user's
    // own.
    qputenv("XDG_CONFIG_HOME", ::talvo::scratch::Root().string().c_str());
    QApplication app(argc, argv);
    // A fixed style keeps the desktop's theme out of the grabbed picture.
    QApplication::setStyle(QStringLiteral("Fusion"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
