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
    const PlanBox windows[] = {{0, 0, 0, 0},        {180, 80, 290, 170}, {280, 90, 320, 140},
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

// Pixels other than the background in a box of the view.
int InkIn(const PlanView& view, const QImage& image, const PlanBox& box) {
    const QPointF a = view.ToScreen(box.minX, box.maxY), b = view.ToScreen(box.maxX, box.minY);
    int ink = 0;
    for (int y = static_cast<int>(a.y()) - 1; y <= static_cast<int>(b.y()) + 1; ++y)
        for (int x = static_cast<int>(a.x()) - 1; x <= static_cast<int>(b.x()) + 1; ++x)
            if (image.rect().contains(x, y) && image.pixel(x, y) != image.pixel(0, 0)) ++ink;
    return ink;
}

TEST(SharedBlockView, SmallInstancesStillShowWhereTheirCopiesDo) {
    // Seen from far, shared blocks are drawn from one picture of each:
    // within a pixel of their copies, so compared by where ink falls.
    const cad::Drawing drawing = cad::ReadDxfText(testing::BlockDrawing(), "blocks.dxf");
    PlanView shared, copied;
    for (PlanView* view : {&shared, &copied}) view->resize(480, 320);
    shared.SetPicture(BuildPlanPicture(drawing));
    ShareLargeBlocks(false);
    copied.SetPicture(BuildPlanPicture(drawing));
    ShareLargeBlocks(true);
    for (PlanView* view : {&shared, &copied}) {
        view->ZoomExtents();
        view->ZoomScaled(0.2);
    }
    const QImage a = shared.grab().toImage(), b = copied.grab().toImage();
    int instances = 0;
    for (std::size_t i = 0; i < shared.Picture().items.size(); ++i) {
        const PlanItem& item = shared.Picture().items[i];
        if (item.kind != PlanItem::Kind::Instance) continue;
        ++instances;
        const PlanBox& box = shared.Picture().boxes[i];
        EXPECT_GT((box.maxX - box.minX) * shared.Scale(), 2);   // neither a dot...
        EXPECT_LT((box.maxX - box.minX) * shared.Scale(), 48);  // ...nor drawn item by item
        const int inkShared = InkIn(shared, a, box), inkCopied = InkIn(copied, b, box);
        EXPECT_GT(inkShared, 0);
        EXPECT_NEAR(inkShared, inkCopied, inkCopied / 3 + 4);
    }
    EXPECT_GT(instances, 5);
}

}  // namespace
}  // namespace talvo::picture

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
