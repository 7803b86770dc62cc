// Paper space in the plan window: its entities, the viewport outlines and
// what each viewport shows of model space.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "cad/cad_app.h"
#include "cad/dxf/dxf_io.h"
#include "cad/entities/viewport.h"
#include "cad/record_fields.h"
#include "cad/space.h"
#include "plan/picture/plan_index.h"
#include "plan/picture/plan_items.h"
#include "plan/picture/tests/block_drawing.h"

namespace talvo::picture {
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
    vp.SetTarget({100, 100, 0});
    vp.SetTwistAngle(90);
    vp.SetCustomScale(0.1);

    EXPECT_EQ(BuildPlanPicture(doc.drawing()).items.size(), 3u);   // model space alone
    const PlanPicture p = BuildPaperPicture(doc.drawing());
    int texts = 0, frames = 0;
    std::vector<PlanItem> shown;
    for (const PlanItem& item : p.items)
        ForEachPlacedItem(item, nullptr, [&](const PlanItem& it) {
            if (it.kind == PlanItem::Kind::Text) ++texts;
            else if (it.closed) ++frames;
            else shown.push_back(it);
        });
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(frames, 1);
    ASSERT_EQ(shown.size(), 2u);
    std::vector<const PlanItem*> segments{&shown[0], &shown[1]};
    auto span = [](const PlanItem* it) { return std::abs(it->points[0].x - it->points[1].x); };
    if (span(segments[0]) > span(segments[1])) std::swap(segments[0], segments[1]);
    // Turned a quarter: the horizontal line stands upright, 2 units long at 1:10.
    EXPECT_TRUE(Near(segments[0]->points[0], 50, 49)) << segments[0]->points[0].x << "," << segments[0]->points[0].y;
    EXPECT_TRUE(Near(segments[0]->points[1], 50, 51));
    // The upright line lies along the viewport, cut at its ends (x 40..60).
    EXPECT_NEAR(span(segments[1]), 20, 1e-6);
    EXPECT_NEAR(segments[1]->points[0].y, 50, 1e-6);
}

// A command that draws many entities keeps them compact until they are
// saved; the plan window must show them as it shows the same drawing read
// back from its file.
TEST(PaperPicture, EntitiesOfABatchShowAsAfterSavingAndReading) {
    cad::CadApp app;
    cad::CadDoc& doc = app.NewDocument();
    {
        cad::EntityBatch batch(doc.PaperSpace());
        for (int i = 0; i < 40; ++i) {
            const double x = i * 7.25;
            batch.AddLine({x, 0, 0}, {x + 3.5, -1.0 / 3, 0}, "", i % 2 ? 256 : 1);
            cad::EntityBatch::TextLook look;
            look.height = 2.5;
            look.rotation = i * 9.0;
            look.horizontal = i % 3;
            if (look.horizontal) look.alignmentPoint = cad::Point3{x, 5, 0};
            batch.AddText("K" + std::to_string(i) + " \\P\xC3\xA9", {x, 5, 0}, look);
        }
    }
    const PlanPicture made = BuildPaperPicture(doc.drawing());
    // Read by several threads at once: the picture leaves them compact.
    for (const cad::Entity& e : doc.PaperSpace().Entities()) ASSERT_TRUE(e.record()->tags.IsPacked());
    const cad::Drawing read = cad::ReadDxfText(cad::WriteDxfText(doc.drawing()), "saved");
    const PlanPicture again = BuildPaperPicture(read);
    ASSERT_EQ(made.items.size(), 80u);
    ASSERT_EQ(again.items.size(), made.items.size());
    for (std::size_t i = 0; i < made.items.size(); ++i) {
        const PlanItem& a = made.items[i];
        const PlanItem& b = again.items[i];
        EXPECT_EQ(a.kind, b.kind) << i;
        EXPECT_EQ(a.Text(), b.Text()) << i;
        EXPECT_EQ(a.rgb, b.rgb) << i;
        EXPECT_EQ(a.Rotation(), b.Rotation()) << i;
        EXPECT_EQ(a.HAlign(), b.HAlign()) << i;
        ASSERT_EQ(a.points.size(), b.points.size()) << i;
        for (std::size_t k = 0; k < a.points.size(); ++k) {
            EXPECT_EQ(a.points[k].x, b.points[k].x) << i;
            EXPECT_EQ(a.points[k].y, b.points[k].y) << i;
        }
    }
}

// Sheets stacked one above the other are seen all at once after they are
// drawn: the paper picture's run trees are built only for a view that takes
// in part of a run, and every view finds what trees built at once find.
TEST(PaperPicture, RunTreesWaitForAViewThatNeedsThem) {
    cad::CadApp app;
    cad::CadDoc& doc = app.NewDocument();
    constexpr int kSheets = 6, kPerSheet = 700;
    {
        cad::EntityBatch batch(doc.PaperSpace());
        for (int sheet = 0; sheet < kSheets; ++sheet)
            for (int i = 0; i < kPerSheet; ++i) {
                const double x = (i % 70) * 6.0, y = sheet * 90.0 + (i / 70) * 8.0;
                batch.AddLine({x, y, 0}, {x + 4, y + 1.5, 0}, "", 1 + i % 5);
                batch.AddText(std::to_string(i), {x, y + 3, 0}, cad::EntityBatch::TextLook{});
            }
    }
    const PlanPicture paper = BuildPaperPicture(doc.drawing());
    ASSERT_GE(paper.index.size(), 4u);
    // The same items with one tree built at once.
    const PlanPicture eager = FlattenInstances(paper);
    ASSERT_EQ(eager.items.size(), paper.items.size());
    auto built = [&] {
        std::size_t n = 0;
        for (const auto& run : paper.index) n += run->TreeBuilt();
        return n;
    };
    const PlanBounds& b = paper.bounds;
    const PlanBox views[] = {
        {b.minX - 10, b.minY - 10, b.maxX + 10, b.maxY + 10},   // all the sheets, as Draw All leaves them
        {b.maxX + 20, b.minY, b.maxX + 50, b.maxY},             // beside them
        {-1, 2 * 90.0 - 1, 100, 2 * 90.0 + 30},                 // part of the third sheet
        {200, 0, 210, kSheets * 90.0},                          // a strip through every sheet
        {b.minX, b.minY, b.maxX, b.maxY},                       // texts reach past the extents
    };
    for (std::size_t v = 0; v < std::size(views); ++v) {
        EXPECT_EQ(paper.Query(views[v]), eager.Query(views[v])) << "view " << v;
        if (v == 1) {
            EXPECT_EQ(built(), 0u) << "seen whole or not at all";
        }
        if (v == 2) {
            EXPECT_GT(built(), 0u);
            EXPECT_LT(built(), paper.index.size()) << "only the runs of the sheet seen";
        }
    }
    EXPECT_FALSE(paper.Query(views[2]).empty());
}

// A twisted viewport turns what its items' kinds show of a turn: a copy
// of a circle or a text reads as one with every field set would, in all its
// kind shows, and keeps the small form of its item.
TEST(PaperPicture, TwistedCopiesSetOnlyWhatTheirKindShows) {
    cad::CadDoc doc(cad::ReadDxfText(testing::BlockDrawing(), "blocks.dxf"), "blocks.dxf");
    const cad::Record* record = nullptr;
    for (const auto& e : doc.drawing().entities)
        if (e && e->Type() == "VIEWPORT") record = e.get();
    ASSERT_NE(record, nullptr);
    cad::Viewport(doc.ObjectOf(record)).SetTwistAngle(30);
    const PlanPicture paper = BuildPaperPicture(doc.drawing());
    const PlanViewport* viewport = nullptr;
    for (const PlanItem& item : paper.items)
        if (item.Instance() && item.Instance()->viewport) viewport = item.Instance()->viewport.get();
    ASSERT_NE(viewport, nullptr);
    ASSERT_NE(viewport->sinT, 0);
    auto anchored = [](const PlanItem& it) {
        return it.kind == PlanItem::Kind::Circle || it.kind == PlanItem::Kind::Arc ||
               it.kind == PlanItem::Kind::Text || it.kind == PlanItem::Kind::Point;
    };
    // Every field set, as copies were made before.
    std::vector<PlanItem> plain;
    const double s = viewport->scale, turn = viewport->twist * 180 / 3.14159265358979323846;
    for (const PlanItem& item : viewport->model->items)
        ForEachPlacedItem(item, nullptr, [&](const PlanItem& it) {
            if (!anchored(it)) return;
            const PlanPoint at = viewport->ToPaper(it.points[0]);
            const PlanBox& f = viewport->frame;
            if (at.x < f.minX || at.x > f.maxX || at.y < f.minY || at.y > f.maxY) return;
            PlanItem copy = it;
            copy.points = {at};
            copy.SetRadius(copy.Radius() * s);
            copy.SetHeight(copy.Height() * s);
            copy.SetPitch(copy.Pitch() * s);
            copy.SetFitWidth(copy.FitWidth() * s);
            copy.SetRotation(copy.Rotation() + turn);
            copy.SetStartAngle(copy.StartAngle() + turn);
            copy.SetEndAngle(copy.EndAngle() + turn);
            plain.push_back(std::move(copy));
        });
    std::vector<PlanItem> shown;
    ForEachViewportItem(*viewport, nullptr, [&](const PlanItem& it) {
        if (anchored(it)) shown.push_back(it);
    });
    ASSERT_EQ(shown.size(), plain.size());
    std::map<PlanItem::Kind, int> kinds;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const PlanItem &a = shown[i], &b = plain[i];
        ASSERT_EQ(a.kind, b.kind) << i;
        ++kinds[a.kind];
        EXPECT_EQ(a.handle, b.handle) << i;
        EXPECT_EQ(a.rgb, b.rgb) << i;
        EXPECT_EQ(a.points[0].x, b.points[0].x) << i;
        EXPECT_EQ(a.points[0].y, b.points[0].y) << i;
        EXPECT_EQ(a.Radius(), b.Radius()) << i;
        if (a.kind == PlanItem::Kind::Arc) {
            EXPECT_EQ(a.StartAngle(), b.StartAngle()) << i;
            EXPECT_EQ(a.EndAngle(), b.EndAngle()) << i;
        }
        if (a.kind == PlanItem::Kind::Text) {
            EXPECT_EQ(a.Height(), b.Height()) << i;
            EXPECT_EQ(a.Rotation(), b.Rotation()) << i;
            EXPECT_EQ(a.WidthFactor(), b.WidthFactor()) << i;
            EXPECT_EQ(a.Pitch(), b.Pitch()) << i;
            EXPECT_EQ(a.FitWidth(), b.FitWidth()) << i;
            EXPECT_EQ(a.HAlign(), b.HAlign()) << i;
            EXPECT_EQ(a.VAlign(), b.VAlign()) << i;
            EXPECT_EQ(a.Text(), b.Text()) << i;
        }
        // Every field set took the largest form; the kind's own fields do not.
        if (a.kind != PlanItem::Kind::Point) {
            EXPECT_TRUE(b.HeldWhole()) << i;
        }
        EXPECT_FALSE(a.HeldWhole()) << i;
    }
    EXPECT_GT(kinds[PlanItem::Kind::Circle], 0);
    EXPECT_GT(kinds[PlanItem::Kind::Arc], 0);
    EXPECT_GT(kinds[PlanItem::Kind::Text], 0);
}

}  // namespace
}  // namespace talvo::picture
