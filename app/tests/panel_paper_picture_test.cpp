// Paper space in the plan window: its entities, the viewport outlines and
// what each viewport shows of model space.
#include <gtest/gtest.h>

#include "app/panel/plan_items.h"
#include "cad/cad_app.h"
#include "cad/entities/viewport.h"
#include "cad/record_fields.h"

namespace talvo::app {
namespace {

bool Near(PlanPoint p, double x, double y) { return std::abs(p.x - x) < 1e-6 && std::abs(p.y - y) < 1e-6; }

TEST(PaperPicture, ViewportsShowTheirPartOfModelSpaceTurnedAndCut) {
    cad::CadApp app;
    cad::CadDoc& doc = app.NewDocument();
    cad::Space model = doc.ModelSpace();
    model.AddLine({90, 100, 0}, {110, 100, 0});    // through the view's target
    model.AddLine({100, -100, 0}, {100, 300, 0});  // longer than the viewport is wide once turned
    model.AddLine({500, 500, 0}, {600, 500, 0});   // elsewhere
    cad::Space paper = doc.PaperSpace();
    paper.AddText("SHEET", {0, 0, 0}, 2);
    cad::Viewport vp = paper.AddPViewport({50, 50, 0}, 20, 10, {0, 0, 0});
    cad::SetFieldPoint(doc.drawing(), *vp.record(), 17, {100, 100, 0});
    cad::SetFieldReal(doc.drawing(), *vp.record(), 51, 90);
    vp.SetCustomScale(0.1);

    EXPECT_EQ(BuildPlanPicture(doc.drawing()).items.size(), 3u);   // model space alone
    const PlanPicture p = BuildPaperPicture(doc.drawing());
    int texts = 0, frames = 0;
    std::vector<const PlanItem*> segments;
    for (const PlanItem& it : p.items) {
        if (it.kind == PlanItem::Kind::Text) ++texts;
        else if (it.closed) ++frames;
        else segments.push_back(&it);
    }
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(frames, 1);
    ASSERT_EQ(segments.size(), 2u);
    auto span = [](const PlanItem* it) { return std::abs(it->points[0].x - it->points[1].x); };
    if (span(segments[0]) > span(segments[1])) std::swap(segments[0], segments[1]);
    // Turned a quarter: the horizontal line stands upright, 2 units long at 1:10.
    EXPECT_TRUE(Near(segments[0]->points[0], 50, 49)) << segments[0]->points[0].x << "," << segments[0]->points[0].y;
    EXPECT_TRUE(Near(segments[0]->points[1], 50, 51));
    // The upright line lies along the viewport, cut at its ends (x 40..60).
    EXPECT_NEAR(span(segments[1]), 20, 1e-6);
    EXPECT_NEAR(segments[1]->points[0].y, 50, 1e-6);
}

}  // namespace
}  // namespace talvo::app
