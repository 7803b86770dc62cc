// The view draws a shared block's instances pixel for pixel as it draws
// copies of the block, and picks the same entities through them.
#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

#include "cad/dxf/dxf_io.h"
#include "plan/picture/plan_items.h"
#include "plan/picture/tests/block_drawing.h"
#include "plan/picture/window/plan_view.h"

namespace talvo::picture {
namespace {

TEST(SharedBlockView, DrawsAndPicksAsCopies) {
    const cad::Drawing drawing = cad::ReadDxfText(testing::BlockDrawing(), "blocks.dxf");
    PlanView shared, copied;
    for (PlanView* view : {&shared, &copied}) view->resize(480, 320);
    shared.SetPicture(BuildPlanPicture(drawing));
    ShareLargeBlocks(false);
    copied.SetPicture(BuildPlanPicture(drawing));
    ShareLargeBlocks(true);
    ASSERT_TRUE(HasInstances(shared.Picture()));
    // The whole drawing, then closer views of the turned, the mirrored,
    // the stretched and the arrayed references.
    const PlanBox windows[] = {{0, 0, 0, 0}, {180, 80, 290, 170}, {280, 90, 320, 140},
                               {380, 90, 460, 130}, {90, 290, 250, 480}, {120, 110, 160, 135}};
    for (const PlanBox& w : windows) {
        SCOPED_TRACE(w.minX);
        for (PlanView* view : {&shared, &copied}) {
            if (w.maxX > w.minX)
                view->ZoomWindow(w.minX, w.minY, w.maxX, w.maxY);
            else
                view->ZoomExtents();
        }
        const QImage a = shared.grab().toImage(), b = copied.grab().toImage();
        EXPECT_EQ(a, b);
        // Picks over the view, near items and between them.
        for (int k = 0; k < 48; ++k) {
            const PlanPoint p = shared.ToWorld(QPointF(10 + (k * 97) % 460, 10 + (k * 53) % 300));
            EXPECT_EQ(shared.EntityAt(p), copied.EntityAt(p)) << p.x << ", " << p.y;
        }
    }
}

}  // namespace
}  // namespace talvo::picture

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
