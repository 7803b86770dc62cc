// The table buttons on the sample drawing, offscreen: SEWER and Diameter
// open the grid window on their tables, ".." the output configuration.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <filesystem>

#include "app/main_window.h"
#include "app/panel_widget.h"
#include "app/program.h"
#include "tables/window/grid_window.h"
#include "test_support/scratch_dir.h"

namespace talvo::app {
namespace {

using C = Control;

TEST(TableButtons, OpenTheGridAndTheOutputConfiguration) {
    const auto folder = ::talvo::scratch::Root() / "tables-program";
    std::filesystem::create_directories(folder);
    Program program(2018, QString::fromStdString(folder.string()));
    program.Show({QStringLiteral(TALVO_SOURCE_DIR "/samples/town-network.dxf")});
    PanelWidget& panel = *program.mainWindow().Panel();
    for (C c : {C::Start, C::Edit, C::Match, C::GetData}) panel.Button(c)->click();
    ASSERT_TRUE(panel.Widget(C::Sewer)->isEnabled());

    panel.Button(C::Sewer)->click();
    auto* grid = qobject_cast<tables::GridWindow*>(program.WindowSlot("grid").data());
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->grid().Caption(), "SEWER");
    EXPECT_EQ(grid->view()->model()->rowCount(), program.session().data.LineCount);
    EXPECT_EQ(grid->grid().UndoCaption(), "Undo: Not possible");

    // A minimized grid comes back with the table the button asked for.
    grid->showMinimized();
    QApplication::processEvents();
    panel.Button(C::Diameter)->click();
    EXPECT_FALSE(grid->isMinimized());
    EXPECT_EQ(grid->grid().Caption(), "DIAMETER");
    EXPECT_EQ(grid->view()->model()->rowCount(), program.session().data.DiaCount);

    panel.Button(C::OutputConfig)->click();
    QWidget* config = program.WindowSlot("outputConfig").data();
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(config->isVisible());
    EXPECT_EQ(config->windowTitle(), QStringLiteral("Output config "));

    // Closing the grid commits it; the next button makes a fresh window.
    grid->close();
    QApplication::processEvents();
    EXPECT_TRUE(program.WindowSlot("grid").isNull());
    panel.Button(C::Sewer)->click();
    EXPECT_FALSE(program.WindowSlot("grid").isNull());
}

}  // namespace
}  // namespace talvo::app
