// The drawing window makes its picture anew only when the drawing changed:
// an edit through the entity views shows, a save or a command that only
// reads and zooms builds nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>

#include "app/plan_window.h"
#include "app/program.h"
#include "cad/cad.h"
#include "plan/picture/window/plan_view.h"
#include "test_support/plan_picture_text.h"
#include "test_support/scratch_dir.h"

namespace talvo::app {
namespace {

class PlanRefresh : public ::testing::Test {
protected:
    PlanRefresh() : program(2018, QString::fromStdString(Folder().string())) {
        program.Show({});
        program.planWindow().NewDrawing();
        cad::CadDoc& doc = Doc();
        // Enough entities for a picture of several runs.
        for (int i = 0; i < 5000; ++i) doc.ModelSpace().AddLine({i * 1.0, 0, 0}, {i * 1.0, 5, 0});
        text = doc.ModelSpace().AddText("MH1", {10, 20, 0}, 2);
        line = cad::Line(doc.ModelSpace().Item(3));
        plan().Refresh();
    }
    static std::filesystem::path Folder() {
        const std::filesystem::path p = ::talvo::scratch::Root() / "plan-refresh";
        std::filesystem::create_directories(p);
        return p;
    }
    PlanWindow& plan() { return program.planWindow(); }
    cad::CadDoc& Doc() { return program.host().ActiveDocument(); }
    const picture::PlanPicture& Shown() { return plan().View()->Picture(); }
    // The item of the entity, as the window shows it.
    const picture::PlanItem* ShownItem(const cad::Entity& e) {
        for (const picture::PlanItem& item : Shown().items)
            if (item.handle == e.Handle()) return &item;
        return nullptr;
    }

    Program program;
    cad::Text text;
    cad::Line line;
};

TEST_F(PlanRefresh, EditsThroughTheEntityViewsShow) {
    std::size_t built = plan().PicturesBuilt();
    line.SetColor(1);
    plan().Refresh();
    EXPECT_EQ(plan().PicturesBuilt(), ++built);
    ASSERT_NE(ShownItem(line), nullptr);
    EXPECT_EQ(ShownItem(line)->rgb, 0xFF0000u);

    text.SetTextString("MH2");
    plan().Refresh();
    EXPECT_EQ(plan().PicturesBuilt(), ++built);
    ASSERT_NE(ShownItem(text), nullptr);
    EXPECT_EQ(ShownItem(text)->Text(), "MH2");

    line.SetEndPoint({3, 80, 0});
    cad::Entity(text).Erase();
    Doc().ModelSpace().AddCircle({-50, 0, 0}, 4);
    plan().Refresh();
    EXPECT_EQ(plan().PicturesBuilt(), ++built);
    EXPECT_EQ(ShownItem(text), nullptr);
    // What was made up to date is what a whole build shows.
    EXPECT_EQ(picture::Describe(Shown()), picture::Describe(picture::BuildPlanPicture(Doc().drawing())));
}

TEST_F(PlanRefresh, SavingOrOnlyReadingBuildsNothing) {
    const std::size_t built = plan().PicturesBuilt();
    const std::string before = picture::Describe(Shown());
    // A command that reads the drawing and zooms to what it found.
    const cad::Box3 extents = Doc().ModelExtents();
    EXPECT_FALSE(Doc().QueryIndex(extents, false).empty());
    EXPECT_EQ(cad::Line(Doc().HandleToObject(line.Handle())).StartPoint().x, 3);
    Doc().ZoomWindow(extents.min, extents.max);
    plan().Refresh();
    EXPECT_EQ(plan().PicturesBuilt(), built);

    ASSERT_TRUE(Doc().Modified());
    Doc().SaveAs(Folder() / "saved.dxf");
    plan().Refresh();
    EXPECT_TRUE(plan().Save(Doc()));
    EXPECT_EQ(plan().PicturesBuilt(), built);
    EXPECT_EQ(picture::Describe(Shown()), before);

    // Asked to forget it, the window builds the picture whole, as it was.
    plan().ForgetPicture();
    plan().Refresh();
    EXPECT_EQ(plan().PicturesBuilt(), built + 1);
    EXPECT_EQ(picture::Describe(Shown()), before);
}

}  // namespace
}  // namespace talvo::app
