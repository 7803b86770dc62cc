// Viewports that show the model picture as instances of it draw, pixel for
// pixel, and pick what viewports holding copies of its items cut at their
// edges do.
#include <QImage>
#include <gtest/gtest.h>

#include <string>

#include "cad/dxf/dxf_io.h"
#include "plan/picture/plan_items.h"
#include "plan/picture/tests/block_drawing.h"
#include "plan/picture/window/plan_view.h"
#include "test_support/plan_picture_text.h"

namespace talvo::picture {
namespace {

// The shared blocks' drawing seen through viewports turned and scaled whose
// edges cross lines, circles, texts, a solid and shared references, one
// of them switched off.
std::string ViewportDrawing() {
    std::string dxf = testing::BlockDrawing();
    const std::string end = testing::Tags({{0, "ENDSEC"}, {0, "EOF"}});
    dxf.resize(dxf.size() - end.size());
    dxf += testing::Tags({{0, "VIEWPORT"}, {5, "91"}, {8, "0"}, {67, "1"}, {10, "120"}, {20, "60"}, {40, "60"},
                          {41, "40"}, {68, "1"}, {69, "3"}, {17, "200"}, {27, "100"}, {12, "15"}, {22, "-5"},
                          {45, "90"}, {51, "30"}});
    dxf += testing::Tags({{0, "VIEWPORT"}, {5, "92"}, {8, "0"}, {67, "1"}, {10, "200"}, {20, "55"}, {40, "40"},
                          {41, "50"}, {68, "1"}, {69, "4"}, {17, "130"}, {27, "330"}, {12, "0"}, {22, "0"},
                          {45, "150"}, {51, "90"}});
    dxf += testing::Tags({{0, "VIEWPORT"}, {5, "93"}, {8, "0"}, {67, "1"}, {10, "60"}, {20, "120"}, {40, "30"},
                          {41, "30"}, {68, "0"}, {69, "5"}, {17, "300"}, {27, "100"}, {45, "40"}});
    return dxf + end;
}

struct BothWays {
    cad::Drawing drawing = cad::ReadDxfText(ViewportDrawing(), "viewports.dxf");
    PlanPicture shared, copied;
    BothWays() {
        shared = BuildPaperPicture(drawing);
        ShareViewports(false);
        copied = BuildPaperPicture(drawing);
        ShareViewports(true);
    }
};

TEST(SharedViewports, LaidOutTheyAreTheCopiesItemForItem) {
    const BothWays both;
    EXPECT_LT(both.shared.items.size() * 4, both.copied.items.size());
    EXPECT_EQ(Describe(FlattenInstances(both.shared), 5), Describe(FlattenInstances(both.copied), 5));
}

TEST(SharedViewports, DrawAndPickAsCopies) {
    BothWays both;
    PlanView shared, copied;
    for (PlanView* view : {&shared, &copied}) view->resize(480, 320);
    shared.SetPicture(std::move(both.shared));
    copied.SetPicture(std::move(both.copied));
    // The sheet, then closer views across the turned viewports' edges,
    // then the sheet so far that items shrink below a pixel.
    const PlanBox windows[] = {{0, 0, 0, 0},      {85, 35, 125, 65},  {130, 50, 160, 85},
                               {175, 25, 230, 90}, {195, 70, 215, 85}, {0, 0, -1, 0}};
    for (const PlanBox& w : windows) {
        SCOPED_TRACE(w.minX);
        for (PlanView* view : {&shared, &copied}) {
            if (w.maxX > w.minX) {
                view->ZoomWindow(w.minX, w.minY, w.maxX, w.maxY);
            } else {
                view->ZoomExtents();
                if (w.maxX < w.minX) view->ZoomScaled(0.03);
            }
        }
        EXPECT_EQ(shared.Scale(), copied.Scale());
        const QImage a = shared.grab().toImage(), b = copied.grab().toImage();
        EXPECT_EQ(a, b);
        for (int k = 0; k < 64; ++k) {
            const PlanPoint p = shared.ToWorld(QPointF(10 + (k * 97) % 460, 10 + (k * 53) % 300));
            EXPECT_EQ(shared.EntityAt(p), copied.EntityAt(p)) << p.x << ", " << p.y;
        }
    }
}

}  // namespace
}  // namespace talvo::picture
