// The table window and the output configuration window offscreen: keys
// typed into the floating editor reach the records, a click on another
// cell commits first, the Edit menu and the toolbar act on the grid. With
// TABLES_SHOTS set to a folder, the windows are saved there as PNG.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>

#include "cad/dxf/dxf_io.h"
#include "common/format.h"
#include "common/window/look_when_idle.h"
#include "common/text.h"
#include "model/config_file.h"
#include "tables/tests/designed_sample.h"
#include "tables/window/grid_window.h"
#include "tables/window/output_config_window.h"

namespace talvo::tables {
namespace {

void Shot(QWidget* w, const char* name) {
    const QByteArray dir = qgetenv("TABLES_SHOTS");
    if (dir.isEmpty()) return;
    w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// Runs the event loop as the program does between commands, waiting for
// input, for `ms` milliseconds.
void WaitForInput(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class GridWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(sample.Build(testing::ScratchDir("grid-window")));
        window = std::make_unique<GridWindow>(
            GridServices{sample.data(), sample.doc, sample.bench->reporter, sample.bench->prompter});
        window->resize(900, 500);
        window->show();
        QApplication::processEvents();
    }
    model::ProjectData& data() { return sample.data(); }
    void ClickCell(int row, int col) {
        QTableView* v = window->view();
        const QRect r = v->visualRect(v->model()->index(row - 2, col - 1));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
    }

    testing::DesignedSample sample;
    std::unique_ptr<GridWindow> window;
};

TEST_F(GridWindowTest, TypingIntoTheFloatingEditorReachesTheRecord) {
    window->grid().ShowSewerTable();
    window->grid().MakeUndoBuffer();
    QApplication::processEvents();
    EXPECT_EQ(window->view()->model()->rowCount(), data().LineCount);
    EXPECT_EQ(window->view()->model()->columnCount(), 17);
    EXPECT_FALSE(window->button("T2")->isVisible());

    ClickCell(3, 14);   // line 2, minimum depth
    QLineEdit* editor = window->editor();
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text().toStdString(), window->grid().Text(3, 14));
    EXPECT_EQ(editor->geometry().topLeft(),
              window->view()->visualRect(window->view()->model()->index(1, 13)).topLeft());
    editor->selectAll();
    QTest::keyClicks(editor, "2.75");
    ClickCell(5, 14);   // the click commits before the editor moves
    EXPECT_FLOAT_EQ(data().SewerLines[2].Mindep, 2.75f);
    EXPECT_EQ(window->view()->model()->index(1, 13).data().toString(), "2.75");
    EXPECT_EQ(window->grid().EditRow(), 5);

    // Minus after a digit is refused, and the log says so; Enter stores
    // and moves right.
    editor->selectAll();
    QTest::keyClicks(editor, "3-");
    EXPECT_EQ(editor->text(), "3");
    ASSERT_FALSE(sample.bench->reporter.logLines.empty());
    EXPECT_NE(sample.bench->reporter.logLines.back().find("refuses \"-\" here"), std::string::npos);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FLOAT_EQ(data().SewerLines[4].Mindep, 3.0f);
    EXPECT_EQ(window->grid().Col(), 15);

    // Down arrow commits and moves the editor one row down; the cell shows
    // its record in the column's form (a drop to the centimetre).
    const std::string drop = editor->text().toStdString() + "1";
    QTest::keyClicks(editor, "1");
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(window->grid().Row(), 6);
    EXPECT_FLOAT_EQ(data().SewerLines[4].Drop, std::stof(drop));
    EXPECT_EQ(window->grid().Text(5, 15), common::Trim(common::FormatNumber(data().SewerLines[4].Drop, 2)));
    Shot(window.get(), "grid-sewer");

    // A negative slope typed over the whole text (Ctrl+A) stands as typed.
    ClickCell(3, 13);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "-0.002");
    EXPECT_EQ(editor->text(), "-0.002");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FLOAT_EQ(data().SewerLines[2].Slope, -0.002f);

    // Ctrl+Insert is refused in the line table; the rows stay the lines.
    QTest::keyClick(editor, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(window->view()->model()->rowCount(), data().LineCount);
}

TEST_F(GridWindowTest, MenuAndFunctionFrameActOnTheGrid) {
    // The program's watch, which looks whenever the program waits for input.
    model::RecordsWatch watch(data(), [&] { return std::vector<model::RecordsView*>{window.get()}; });
    QObject program;
    common::LookWhenIdle(&program, [&] { return watch.Behind(); }, [&] { watch.Look(); });
    window->grid().ShowSewerTable();
    window->grid().MakeUndoBuffer();
    QApplication::processEvents();
    ClickCell(2, 14);
    QMenu* menu = window->editMenu();
    QStringList items;
    for (QAction* a : menu->actions()) items << (a->isSeparator() ? "-" : a->text().section(':', 0, 0));
    EXPECT_EQ(items, (QStringList{"Undo", "-", "Cut", "Copy", "Paste", "Delete", "Function", "-", "InsertRow",
                                  "RemoveRow"}));
    menu->actions()[6]->trigger();   // Function
    QFrame* frame = window->functionFrame();
    ASSERT_TRUE(frame->isVisible());
    EXPECT_FALSE(window->grid().Box().shown);
    EXPECT_FALSE(window->editor()->isVisible());
    auto combos = frame->findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 3);
    EXPECT_EQ(combos[0]->currentIndex(), 13);
    auto apply = [&](int op, const char* operand) {
        combos[1]->setCurrentIndex(op);
        combos[2]->setEditText(operand);
        for (QPushButton* b : frame->findChildren<QPushButton*>())
            if (b->text() == "&Ok") b->click();
        WaitForInput(50);
    };
    apply(3, "2");   // " *"
    EXPECT_FALSE(frame->isVisible());
    for (int i = 1; i <= data().LineCount; ++i) EXPECT_FLOAT_EQ(data().SewerLines[static_cast<std::size_t>(i)].Mindep, 2.4f);
    Shot(window.get(), "grid-function");
    // The Function, the first action here, is what Undo takes back, also
    // after the program looked at the records its own edit moved on.
    emit menu->aboutToShow();
    EXPECT_EQ(menu->actions()[0]->text(), "Undo: Function");
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    menu->actions()[0]->trigger();
    for (int i = 1; i <= data().LineCount; ++i) EXPECT_FLOAT_EQ(data().SewerLines[static_cast<std::size_t>(i)].Mindep, 1.2f);
    emit menu->aboutToShow();
    EXPECT_EQ(menu->actions()[0]->text(), "Undo: Not possible");
    // "= 1.2" on depths of 1.2, which the column shows as 1.20 already, is
    // a Function all the same.
    menu->actions()[6]->trigger();
    apply(0, "1.2");   // " ="
    emit menu->aboutToShow();
    EXPECT_EQ(menu->actions()[0]->text(), "Undo: Function");
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    menu->actions()[0]->trigger();
    emit menu->aboutToShow();
    EXPECT_EQ(menu->actions()[0]->text(), "Undo: Not possible");

    // The output table disables Copy and Cut; Undo's caption follows the list.
    window->button("<")->click();
    QApplication::processEvents();
    emit menu->aboutToShow();
    EXPECT_FALSE(menu->actions()[2]->isEnabled());
    EXPECT_EQ(menu->actions()[0]->text(), "Undo: Not possible");
    EXPECT_EQ(window->view()->model()->columnCount(), 30);
    Shot(window.get(), "grid-output");
}

// Ctrl+Z right after a Function takes the Function back wherever the keys
// go once the frame has closed (the grid has them again), and also in the
// Find box, which keeps no step of the table.
TEST_F(GridWindowTest, CtrlZAfterAFunctionTakesItBackWhereverTheFocusIs) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->grid().ShowSewerTable();
    window->grid().MakeUndoBuffer();
    QApplication::processEvents();
    ClickCell(2, 14);   // minimum depth
    const int n = data().LineCount;
    auto depths = [&](float expected) {
        int off = 0;
        for (int i = 1; i <= n; ++i) off += data().SewerLines[static_cast<std::size_t>(i)].Mindep != expected;
        return off;
    };
    ASSERT_EQ(depths(1.2f), 0);
    QFrame* frame = window->functionFrame();
    const auto combos = frame->findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 3);
    auto function = [&] {
        window->editMenu()->actions()[6]->trigger();   // Function
        ASSERT_TRUE(frame->isVisible());
        combos[1]->setFocus();
        combos[1]->setCurrentIndex(3);   // " *"
        combos[2]->setEditText("2");
        for (QPushButton* b : frame->findChildren<QPushButton*>())
            if (b->text() == "&Ok") QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_FALSE(frame->isVisible());
        ASSERT_EQ(depths(2.4f), 0);
    };
    struct Case {
        const char* where;
        std::function<QWidget*()> focus;
    };
    const Case cases[] = {
        {"where the focus lands",
         [&]() -> QWidget* {
             QWidget* focus = QApplication::focusWidget();
             EXPECT_TRUE(focus == window->view() || focus == window->editor()) << "the grid has the keys again";
             return focus;
         }},
        {"in the Find box",
         [&]() -> QWidget* {
             window->findBox()->setFocus();
             QApplication::processEvents();
             return window->findBox();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_NO_FATAL_FAILURE(function());
        QWidget* focus = c.focus();
        ASSERT_NE(focus, nullptr);
        const QString search = window->findBox()->text();
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(depths(1.2f), 0);
        EXPECT_EQ(window->grid().UndoCaption(), "Undo: Not possible");
        EXPECT_EQ(window->findBox()->text(), search);
    }
}

TEST_F(GridWindowTest, ClosingCommitsTheDiameterTableAndSetExcelWritesAWorkbook) {
    window->grid().ShowDiameterTable();
    QApplication::processEvents();
    ClickCell(2, 2);
    window->editor()->selectAll();
    QTest::keyClicks(window->editor(), "0.009");
    QString opened;
    window->openWorkbook = [&](const QString& p, OpenerFailed) {
        opened = p;
        return false;
    };
    // Beside the drawing, where it outlasts a restart.
    window->button("Set EXCEL")->click();
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_TRUE(QFile::exists(opened));
    EXPECT_EQ(std::filesystem::path(opened.toStdString()).parent_path(), sample.doc->Path());
    EXPECT_EQ(sample.bench->reporter.logLines.back(),
              "The grid is copied to " + opened.toStdString() + ": no program here opens spreadsheets");
    // Where the desktop takes it over, the log still says where it lies; a
    // second copy takes a name of its own and leaves the first as it was.
    const QString first = opened;
    const auto firstSize = std::filesystem::file_size(first.toStdString());
    window->openWorkbook = [&](const QString& p, OpenerFailed) {
        opened = p;
        return true;
    };
    window->button("Set EXCEL")->click();
    EXPECT_EQ(sample.bench->reporter.logLines.back(),
              "The grid is copied to " + opened.toStdString() + "; asked the desktop to open it");
    EXPECT_NE(opened, first);
    EXPECT_EQ(std::filesystem::file_size(first.toStdString()), firstSize);
    // A drawing never saved has no folder: the temporary folder, and the
    // log says that the copy may be lost there.
    const QByteArray tmpdir = qgetenv("TMPDIR");
    const std::filesystem::path temporary = testing::ScratchDir("grid-workbook-temporary");
    qputenv("TMPDIR", QByteArray::fromStdString(temporary.string()));
    window->grid().services().doc = nullptr;
    window->button("Set EXCEL")->click();
    if (tmpdir.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", tmpdir);
    EXPECT_EQ(std::filesystem::path(opened.toStdString()).parent_path(), temporary);
    EXPECT_EQ(sample.bench->reporter.logLines.back(),
              "The grid is copied to " + opened.toStdString() +
                  " (the drawing has not been saved, so the copy lies in the temporary folder, which the system "
                  "may clear: save the workbook elsewhere to keep it); asked the desktop to open it");
    // A folder that takes no file (a file stands in its place, which stops
    // root as well): said in a box and in the log, and nothing opened.
    std::ofstream(temporary / "notes") << "a file";
    cad::CadDoc inFile(cad::MakeNewDrawing(), temporary / "notes" / "town.dxf");
    window->grid().services().doc = &inFile;
    opened.clear();
    window->button("Set EXCEL")->click();
    EXPECT_TRUE(opened.isEmpty());
    const std::string box = sample.bench->prompter.MessageTexts().back();
    EXPECT_NE(box.find("Not a directory"), std::string::npos) << box;
    EXPECT_EQ(sample.bench->reporter.logLines.back(), "Set EXCEL: no workbook written: " + box);
    window->grid().services().doc = sample.doc;
    Shot(window.get(), "grid-diameter");
    window->close();
    EXPECT_FLOAT_EQ(data().DiaTable[1].MinSlope, 0.009f);
}

// Enter in the last cell adds a row and the floating editor moves onto the
// new row, so the keys typed next fill it; a Function whose typed column
// matches no column says so.
TEST_F(GridWindowTest, EnterInTheLastCellMovesTheEditorToTheNewRow) {
    window->grid().ShowDiameterTable();
    QApplication::processEvents();
    const int rows = window->grid().Rows(), cols = window->grid().Cols();
    ClickCell(rows - 1, cols - 1);
    QLineEdit* editor = window->editor();
    editor->selectAll();
    QTest::keyClicks(editor, "7");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(window->grid().Rows(), rows + 1);
    EXPECT_EQ(window->grid().Row(), rows);
    EXPECT_EQ(window->grid().Col(), 1);
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), "");
    EXPECT_EQ(editor->geometry().topLeft(),
              window->view()->visualRect(window->view()->model()->index(rows - 2, 0)).topLeft());
    QTest::keyClicks(editor, "450");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(window->grid().Text(rows, 1), "450");
    EXPECT_EQ(window->grid().Text(rows - 1, cols - 1), "7");

    window->grid().ShowSewerTable();
    QApplication::processEvents();
    ClickCell(2, 14);
    window->editMenu()->actions()[6]->trigger();   // Function
    auto combos = window->functionFrame()->findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 3);
    combos[0]->setEditText("Nothing");
    combos[2]->setEditText("2");
    for (QPushButton* b : window->functionFrame()->findChildren<QPushButton*>())
        if (b->text() == "&Ok") b->click();
    ASSERT_FALSE(sample.bench->prompter.MessageTexts().empty());
    EXPECT_EQ(sample.bench->prompter.MessageTexts().back(),
              "Function: the column \"Nothing\" is none of this table's columns, so nothing was changed: choose "
              "the column from the list");
}

// Values typed with Tab between them land one per cell of the new row, as
// in a spreadsheet; Shift+Tab goes back; the focus stays in the editor. A
// text refused by a number column leaves the cell as it was.
TEST_F(GridWindowTest, TabAndShiftTabMoveTheEditorFromCellToCell) {
    window->grid().ShowDiameterTable();
    QApplication::processEvents();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const int rows = window->grid().Rows();
    ClickCell(rows - 1, window->grid().Cols() - 1);
    QLineEdit* editor = window->editor();
    QTest::keyClick(editor, Qt::Key_Return);   // a new row
    ASSERT_EQ(window->grid().Rows(), rows + 1);
    QTest::keyClicks(editor, "1200");
    QTest::keyClick(editor, Qt::Key_Tab);
    QTest::keyClicks(editor, "0.0010");
    QTest::keyClick(editor, Qt::Key_Tab);
    QTest::keyClicks(editor, "3.0");
    QTest::keyClick(editor, Qt::Key_Tab);
    const int row = rows;   // the new row
    EXPECT_EQ(window->grid().Text(row, 1), "1200");
    EXPECT_EQ(window->grid().Text(row, 2), "0.0010");
    EXPECT_EQ(window->grid().Text(row, 3), "3.0");
    const model::DiaRow& stored = data().DiaTable[static_cast<std::size_t>(row - 1)];
    EXPECT_FLOAT_EQ(stored.Dia, 1200.0f);
    EXPECT_FLOAT_EQ(stored.MinSlope, 0.001f);
    EXPECT_FLOAT_EQ(stored.MaxVel, 3.0f);
    EXPECT_EQ(window->grid().Col(), 4);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->geometry().topLeft(),
              window->view()->visualRect(window->view()->model()->index(row - 2, 3)).topLeft());

    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(window->grid().Col(), 3);
    EXPECT_EQ(editor->text(), "3.0");
    EXPECT_TRUE(editor->hasFocus());
    Shot(window.get(), "grid-tab");

    // "abc" for the maximum velocity: refused, named, the cell keeps 3.0.
    editor->selectAll();
    QTest::keyClicks(editor, "abc");
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(window->grid().Text(row, 3), "3.0");
    EXPECT_FLOAT_EQ(stored.MaxVel, 3.0f);
    ASSERT_FALSE(sample.bench->prompter.MessageTexts().empty());
    EXPECT_EQ(sample.bench->prompter.MessageTexts().back(),
              "The column \"Maxvel. (m/s)\" takes numbers only: \"abc\" is no number, so nothing was changed");
    EXPECT_EQ(window->grid().Col(), 4);
}

// The records changed under the open table by a command or another window
// are shown as soon as the program waits for input, where the table stood,
// and Undo has nothing older to put back; Ctrl+Z takes back what was typed.
TEST_F(GridWindowTest, TheOpenTableFollowsTheRecordsAndCtrlZTakesBackTyping) {
    // The program's watch, over this window alone.
    model::RecordsWatch watch(data(), [&] { return std::vector<model::RecordsView*>{window.get()}; });
    QObject program;
    common::LookWhenIdle(&program, [&] { return watch.Behind(); }, [&] { watch.Look(); });
    window->grid().ShowCanalTable();
    QApplication::processEvents();
    QAbstractItemModel* cells = window->view()->model();
    const QString width = cells->index(0, 0).data().toString();
    const float held = data().CanalTable[1].BedWidth;
    QMenu* menu = window->editMenu();
    QLineEdit* editor = window->editor();
    // A click on the cell the table opened on opens the box there too.
    ClickCell(2, 1);
    ASSERT_TRUE(editor->isVisible());
    editor->selectAll();
    QTest::keyClicks(editor, "2.5");
    ClickCell(3, 1);
    EXPECT_EQ(cells->index(0, 0).data().toString(), "2.50");
    emit menu->aboutToShow();
    EXPECT_EQ(menu->actions()[0]->text(), "Undo: Typing");
    // In the box, Ctrl+Z first takes back what is typed there, then the cell left before.
    QTest::keyClicks(editor, "9");
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->text().toStdString(), window->grid().Text(3, 1));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cells->index(0, 0).data().toString(), width);
    EXPECT_FLOAT_EQ(data().CanalTable[1].BedWidth, held);

    // A command changes the table's records while the box rests on row 3.
    ClickCell(3, 1);
    editor->selectAll();
    QTest::keyClicks(editor, "3.5");
    ClickCell(3, 2);
    ClickCell(3, 1);
    {
        const model::RecordsChange change(data());
        data().CanalTable[2].BedWidth = 7.25f;
    }
    WaitForInput(50);
    EXPECT_EQ(cells->index(1, 0).data().toString(), "7.25");
    EXPECT_EQ(editor->text(), "7.25");
    EXPECT_EQ(window->grid().Row(), 3);
    emit menu->aboutToShow();
    EXPECT_EQ(menu->actions()[0]->text(), "Undo: Not possible");
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
}

// A table that follows the records stays scrolled where the engineer left
// it, the current cell out of sight or not.
TEST_F(GridWindowTest, ATableFollowingTheRecordsKeepsItsScroll) {
    window->grid().ShowSewerTable();
    QApplication::processEvents();
    ASSERT_GT(data().LineCount, 1);
    QScrollBar* across = window->view()->horizontalScrollBar();
    ASSERT_GT(across->maximum(), 0) << "the line table is wider than the window";
    across->setValue(across->maximum());
    QApplication::processEvents();
    ASSERT_EQ(window->grid().Col(), 1);
    for (const float slope : {0.0123f, 0.0124f}) {
        {
            const model::RecordsChange change(data());
            data().SewerLines[1].Slope = slope;
        }
        window->ShowRecordsAsTheyAre();
        QApplication::processEvents();
        EXPECT_EQ(across->value(), across->maximum());
    }
}

// The lateral table left open while a load of a few lines and the naming
// command change the records under it: the window shows the paths there
// are, and puts up no box over the command.
TEST_F(GridWindowTest, TheLateralTableFollowsRecordsThatShrankWithoutABox) {
    window->grid().ShowLateralTable();
    QApplication::processEvents();
    const model::ProjectData designed = data();
    {
        const model::RecordsChange change(data());
        data().AllocateLines(20, designed.LineCount);
        for (std::size_t i = 0; i <= 20; ++i) data().SewerLines[i] = designed.SewerLines[i];
        data().LineCount = 20;
        data().PathTable = {{}, {1, 3}, {35, 40}, {}};
        data().PathCount = 2;
    }
    window->ShowRecordsAsTheyAre();
    QApplication::processEvents();
    EXPECT_TRUE(sample.bench->prompter.MessageTexts().empty());
    EXPECT_EQ(window->view()->model()->rowCount(), 2);
    EXPECT_EQ(window->view()->model()->index(1, 2).data().toString(), "L2");
    EXPECT_EQ(window->view()->model()->index(1, 3).data().toString(), "");
}

// "Set EXCEL" hands the workbook to the desktop's opener and says so; an
// opener that ends with an error is named in the log when it ends.
TEST_F(GridWindowTest, SetExcelSaysWhenTheDesktopsOpenerEndedWithAnError) {
    const std::filesystem::path bin = testing::ScratchDir("desktop-opener");
    const std::filesystem::path opener = bin / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nexit 4\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin.string()) + ":" + path);
    window->grid().ShowDiameterTable();
    window->button("Set EXCEL")->click();
    qputenv("PATH", path);
    const std::vector<std::string>& log = sample.bench->reporter.logLines;
    ASSERT_FALSE(log.empty());
    const std::string copied = "The grid is copied to ";
    ASSERT_EQ(log.back().rfind(copied, 0), 0u) << log.back();
    const std::string book = log.back().substr(copied.size(), log.back().find(';') - copied.size());
    EXPECT_EQ(log.back(), copied + book + "; asked the desktop to open it");
    for (int i = 0; i < 100 && log.back().rfind("Set EXCEL", 0) != 0; ++i) WaitForInput(50);
    EXPECT_EQ(log.back(), "Set EXCEL: the desktop did not open " + book +
                              ": xdg-open ended with exit code 4 (the program for the file failed, or none is set); "
                              "open the workbook from its folder with a spreadsheet program");
}

TEST(OutputConfigWindow, ShowsTheSetsAndAppliesThem) {
    const auto dir = testing::ScratchDir("output-config-window");
    model::ProjectData data;
    data.ConfigPath = (dir / "talvo.cfg").string();
    model::ApplyDefaultColumnSets(data.OutputConfig);
    data.OutputConfig.LinesPerPage() = 50;
    cad::ScriptedPrompter prompter;
    cad::MemoryReporter reporter;
    auto* w = new OutputConfigWindow(data, prompter, reporter);
    w->show();
    EXPECT_EQ(w->windowTitle(), "Output config ");
    EXPECT_EQ(w->columns()->count(), 10);
    EXPECT_EQ(w->offered()->count(), 71);
    w->tabs()->setCurrentIndex(3);
    EXPECT_EQ(w->columns()->count(), 12);
    w->Press("default");
    EXPECT_EQ(w->columns()->item(0)->text().left(4), "106-");
    w->offered()->setCurrentRow(0);
    w->Press("Add");
    EXPECT_EQ(w->columns()->count(), 14);
    prompter.answers.push_back(cad::Answer::Yes);
    w->Press("Apply");
    EXPECT_EQ(data.OutputConfig.At(3, 14), 1);
    EXPECT_TRUE(std::filesystem::exists(data.ConfigPath));
    Shot(w, "output-config");
    w->close();
}

}  // namespace
}  // namespace talvo::tables

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
