// The small panel button "Command43" opens the synchronisation window, once.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>

#include "app/program.h"
#include "test_support/scratch_dir.h"

namespace talvo::app {
namespace {

TEST(ExcelButton, OpensOneSynchronisationWindow) {
    const std::filesystem::path folder = ::talvo::scratch::Root() / "excel-button";
    std::filesystem::create_directories(folder);
    Program program(2018, QString::fromStdString(folder.string()));
    program.Click(Control::ExcelSync);
    // A reference to the program's own slot, not a copy, so the comparison after the second click
    // sees whatever window the slot holds by then.
    QPointer<QWidget>& slot = program.WindowSlot("excel-sync");
    ASSERT_FALSE(slot.isNull());
    EXPECT_EQ(slot->windowTitle(), "Syncronize with Excel ");
    QWidget* first = slot.data();
    program.Click(Control::ExcelSync);
    // The same address means the second click kept the open window instead of putting another in
    // its place.
    EXPECT_EQ(slot.data(), first);
    EXPECT_TRUE(program.session().reporter.Status() != "Error");
}

}  // namespace
}  // namespace talvo::app
