// The plan window's picture of the designed sample after the plan tools, and
// the panel's "Asbuilt" opening the table of the session's records, each
// grabbed to a PNG under the test scratch folder for a look.

#include <QApplication>
#include <QTableView>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/plan_window.h"
#include "app/program.h"
#include "plan/picture/window/plan_view.h"
#include "plan/tools/tests/sample_plan.h"
#include "plan/tools/window/asbuilt_window.h"
#include "test_support/scratch_dir.h"

namespace talvo::plan {
namespace {

namespace fs = std::filesystem;

fs::path Scratch(const std::string& name) {
    const fs::path p = ::talvo::scratch::Root() / name;
    fs::create_directories(p.parent_path());
    return p;
}

TEST(PlanPicture, DesignedSampleWithSymbolsSheetsAndAsBuiltWindowFromThePanel) {
    if (!fs::exists(attributes::testing::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    app::Program program(2018, QString::fromStdString(Scratch("program").string()));
    program.Show({QString::fromStdString(attributes::testing::SampleDrawing().string())});
    cad::CadDoc& doc = program.host().ActiveDocument();
    attributes::testing::Bench b(doc);
    testing::DesignAndShowSample(program.host(), doc, b);
    if (::testing::Test::HasFatalFailure()) return;
    program.planWindow().resize(1200, 900);
    program.planWindow().Refresh();
    picture::PlanView* view = program.planWindow().View();
    view->ZoomExtents();
    QApplication::processEvents();
    EXPECT_TRUE(view->grab().save(QString::fromStdString(Scratch("plan-tools-sample.png").string())));

    // The panel's "Asbuilt" opens the table of the session's records.
    program.session().data = b.data;
    program.Click(app::Control::Asbuilt);
    auto* w = qobject_cast<AsBuiltWindow*>(program.WindowSlot("asbuilt").data());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Table()->model()->rowCount(), b.data.LineCount + 2);
    QApplication::processEvents();
    w->grab().save(QString::fromStdString(Scratch("asbuilt-sample.png").string()));
}

}  // namespace
}  // namespace talvo::plan
