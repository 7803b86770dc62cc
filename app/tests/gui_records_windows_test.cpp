// The windows that show the records, open together over the sample's
// design, offscreen: a cell typed in the SEWER table and a Solve on the
// panel show in the as-built window and the profile window as soon as the
// program waits for input, the profile keeping its sheet and selected line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/tests/message_boxes.h"
#include "app/tests/program_road.h"
#include "common/format.h"
#include "common/text.h"
#include "plan/tools/window/asbuilt_window.h"
#include "profile/editor/window/profile_window.h"
#include "tables/window/grid_window.h"
#include "test_support/sample_design.h"
#include "test_support/scratch_dir.h"

namespace talvo::app {
namespace {

using C = Control;
namespace fs = std::filesystem;

using testing::WaitForInput;

// What a user does: the cell clicked (it is in sight), its text replaced by
// `text`, Enter.
void TypeIntoCell(tables::GridWindow& grid, int row, int col, const QString& text) {
    QWidget* cells = grid.view()->viewport();
    const QPoint at = grid.view()->visualRect(grid.view()->model()->index(row - 2, col - 1)).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, cells->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(cells, &click);
    }
    ASSERT_EQ(grid.grid().Row(), row);
    ASSERT_EQ(grid.grid().Col(), col);
    QLineEdit* box = grid.editor();
    ASSERT_TRUE(box->isVisible());
    box->selectAll();
    for (const QChar ch : text) {
        QKeyEvent key(QEvent::KeyPress, static_cast<int>(ch.unicode()), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box, &key);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
}

std::vector<std::string> Cells(const plan::AsBuiltTable& t) {
    std::vector<std::string> cells;
    for (int r = 0; r < t.Rows(); ++r)
        for (int c = 0; c < plan::kAsBuiltColumns; ++c) cells.push_back(t.Cell(r, c));
    return cells;
}

TEST(RecordsWindows, ATypedCellAndASolveShowInEveryOpenWindowAtOnce) {
    if (!fs::exists(attributes::testing::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    const fs::path folder = ::talvo::scratch::Dir("records-windows");
    Program program(2018, QString::fromStdString(folder.string()));
    program.Show({QString::fromStdString(attributes::testing::SampleDrawing().string())});
    // Whatever box a command opens is answered with its default.
    const DefaultAnswers answers;
    Session& s = program.session();
    ASSERT_NO_FATAL_FAILURE(testing::SolveTheSample(program));
    program.Click(C::Sewer);
    program.Click(C::Asbuilt);
    program.Click(C::View);
    auto* grid = qobject_cast<tables::GridWindow*>(program.WindowSlot("grid").data());
    auto* asBuilt = qobject_cast<plan::AsBuiltWindow*>(program.WindowSlot("asbuilt").data());
    auto* profile = qobject_cast<profile::editor::ProfileWindow*>(program.WindowSlot("profile").data());
    ASSERT_TRUE(grid && asBuilt && profile);
    // Wide enough to show every column of the line table without scrolling.
    grid->resize(1500, 500);
    QApplication::processEvents();
    profile::editor::ProfileController& c = profile->Controller();
    // A line on a sheet after the first, selected.
    std::int32_t line = 0;
    for (std::int32_t i = 1; i <= s.data.LineCount && !line; ++i)
        if (s.data.LineResults[static_cast<std::size_t>(i)].Sheet >= 1) line = i;
    ASSERT_GT(line, 0);
    c.FindSheet(line);
    const int sheet = c.SheetIndex();
    ASSERT_EQ(c.SelectedLine(), line);
    WaitForInput();

    constexpr int kDia = 12, kSlope = 13, kMindep = 14, kInvUp = 16;
    const int row = line + 1;
    const model::SewerLine& record = s.data.SewerLines[static_cast<std::size_t>(line)];
    const auto shownInTable = [&](int col, double value, int decimals) {
        return grid->grid().Text(row, col) == common::Trim(common::FormatNumber(value, decimals));
    };
    struct Step {
        const char* what;
        std::function<void()> run;
        QLineEdit* box;   // the profile's box that shows the change
        std::function<bool()> stored;
        bool solves = false;
    };
    const Step steps[] = {
        {"Dia typed", [&] { TypeIntoCell(*grid, row, kDia, "500"); }, nullptr,
         [&] { return record.Dia == 500 && shownInTable(kDia, 500, 2); }},
        {"Slope typed", [&] { TypeIntoCell(*grid, row, kSlope, "0.0300"); }, profile->SlopeBox(),
         [&] { return std::fabs(record.Slope - 0.03) < 1e-7 && profile->SlopeBox()->text().toDouble() == 30; }},
        {"Mindep typed, then Solve",
         [&] {
             TypeIntoCell(*grid, row, kMindep, "1.50");
             program.Click(C::Solve);
         },
         profile->CoverBox(), [&] { return record.Mindep == 1.5f && shownInTable(kInvUp, record.InvUp, 2); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::vector<std::string> table = Cells(asBuilt->Data());
        const QImage picture = profile->Picture()->Image();
        const QString shown = step.box ? step.box->text() : QString();
        step.run();
        WaitForInput();
        EXPECT_TRUE(step.stored());
        // The as-built window shows the records as they are now.
        EXPECT_NE(Cells(asBuilt->Data()), table);
        EXPECT_EQ(Cells(asBuilt->Data()), Cells(plan::BuildAsBuiltTable(s.data, nullptr)));
        // The profile window: the same line selected, on the sheet that holds
        // it (Solve divides the sheets anew), its box and picture anew.
        EXPECT_EQ(c.SelectedLine(), line);
        EXPECT_EQ(c.SheetIndex(), static_cast<int>(s.data.LineResults[static_cast<std::size_t>(line)].Sheet));
        if (!step.solves) EXPECT_EQ(c.SheetIndex(), sheet);
        EXPECT_NE(profile->Picture()->Image(), picture);
        if (step.box) {
            EXPECT_NE(step.box->text(), shown);
            EXPECT_EQ(step.box->text().toStdString(), step.box == profile->SlopeBox() ? c.view.Text2 : c.view.Text3);
        }
    }
    profile->grab().save(QString::fromStdString((folder / "profile-after-solve.png").string()));
}

}  // namespace
}  // namespace talvo::app
