// Items seen smaller than a pixel are drawn as points a colour at a time:
// the view paints, pixel for pixel, what drawing each on its own paints,
// whatever lies over what.
#include <QImage>
#include <gtest/gtest.h>

#include <string>

#include "cad/dxf/dxf_io.h"
#include "plan/picture/plan_items.h"
#include "plan/picture/tests/block_drawing.h"
#include "plan/picture/window/plan_view.h"

namespace talvo::picture {
namespace {

// The shared blocks' drawing with, beside it, short lines of colours that
// change every few lines, crowded so that many fall on one pixel, and
// circles and texts drawn over and under them.
std::string CrowdedDrawing() {
    std::string dxf = testing::BlockDrawing();
    const std::string end = testing::Tags({{0, "ENDSEC"}, {0, "EOF"}});
    dxf.resize(dxf.size() - end.size());
    for (int i = 0; i < 3000; ++i) {
        const double x = 400 + (i * 37 % 200) * 0.7, y = (i * 53 % 150) * 0.9;
        dxf += testing::Tags({{0, "LINE"}, {8, "0"}, {62, std::to_string(1 + (i / 3) % 7)}, {10, std::to_string(x)},
                              {20, std::to_string(y)}, {11, std::to_string(x + 0.05 * (i % 4))},
                              {21, std::to_string(y + 0.03 * (i % 5))}});
        if (i % 250 == 0) {
            dxf += testing::Tags({{0, "CIRCLE"}, {8, "0"}, {62, "3"}, {10, std::to_string(x)},
                                  {20, std::to_string(y)}, {40, "6"}});
            dxf += testing::Tags({{0, "TEXT"}, {8, "0"}, {62, "5"}, {10, std::to_string(x)},
                                  {20, std::to_string(y)}, {40, "4"}, {1, "MH" + std::to_string(i)}});
        }
    }
    return dxf + end;
}

TEST(PlanViewPoints, DrawnAColourAtATimeAsEachOnItsOwn) {
    const cad::Drawing drawing = cad::ReadDxfText(CrowdedDrawing(), "crowded.dxf");
    PlanView batched, single;
    for (PlanView* view : {&batched, &single}) {
        view->resize(480, 320);
        view->SetPicture(BuildPlanPicture(drawing));
    }
    // The whole drawing, then farther until the blocks and circles shrink
    // below a pixel too, and a close view where few do.
    const double scales[] = {1, 0.2, 0.03, 0.004};
    for (double scale : scales) {
        SCOPED_TRACE(scale);
        QImage a, b;
        for (PlanView* view : {&batched, &single}) {
            view->ZoomExtents();
            view->ZoomScaled(scale);
            PlanView::BatchPoints(view == &batched);
            (view == &batched ? a : b) = view->grab().toImage();
        }
        PlanView::BatchPoints(true);
        EXPECT_EQ(a, b);
        // The picture does show points of several colours.
        int lit = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) lit += a.pixel(x, y) != a.pixel(0, 0);
        EXPECT_GT(lit, scale >= 0.03 ? 20 : 0);
    }
    batched.ZoomWindow(400, 0, 460, 40);
    single.ZoomWindow(400, 0, 460, 40);
    PlanView::BatchPoints(false);
    const QImage close = single.grab().toImage();
    PlanView::BatchPoints(true);
    EXPECT_EQ(batched.grab().toImage(), close);
}

}  // namespace
}  // namespace talvo::picture
