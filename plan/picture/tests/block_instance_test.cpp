// Large blocks shared by their references show, when laid out, exactly the
// items copies of them would: same places, colours, boxes and picks.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "cad/cad.h"
#include "cad/dxf/dxf_io.h"
#include "plan/picture/plan_items.h"
#include "plan/picture/tests/block_drawing.h"
#include "test_support/plan_picture_text.h"

namespace talvo::picture {
namespace {

// Everything a picture holds, with the index asked in a finer grid than
// the default: instances are few and large.
std::string Finely(const PlanPicture& picture) { return Describe(picture, 5); }

// The pictures of the drawing with large blocks shared and with them copied.
struct BothWays {
    cad::Drawing drawing = cad::ReadDxfText(testing::BlockDrawing(), "blocks.dxf");
    PlanPicture shared, copied, sharedPaper, copiedPaper;
    BothWays() {
        shared = BuildPlanPicture(drawing);
        sharedPaper = BuildPaperPicture(drawing);
        ShareLargeBlocks(false);
        ShareViewports(false);
        copied = BuildPlanPicture(drawing);
        copiedPaper = BuildPaperPicture(drawing);
        ShareLargeBlocks(true);
        ShareViewports(true);
    }
};

TEST(SharedBlocks, LaidOutTheyAreTheCopiesItemForItem) {
    const BothWays both;
    // The fixture holds what sharing changes: instances, nested ones, and
    // fewer items than the copies.
    EXPECT_TRUE(HasInstances(both.shared));
    EXPECT_FALSE(HasInstances(both.copied));
    EXPECT_LT(both.shared.items.size() * 4, both.copied.items.size());
    EXPECT_EQ(Finely(FlattenInstances(both.shared)), Finely(both.copied));
    // Paper space: the reference on the sheet and the model seen through the viewport.
    EXPECT_TRUE(HasInstances(both.sharedPaper));
    EXPECT_EQ(Finely(FlattenInstances(both.sharedPaper)), Finely(both.copiedPaper));
    // Built in many runs side by side, which share the blocks' pictures.
    EXPECT_EQ(Finely(FlattenInstances(BuildPlanPicture(both.drawing, 5))), Finely(both.copied));
}

TEST(SharedBlocks, APictureMadeUpToDateTakesOverTheBlocksPictures) {
    cad::CadDoc doc(cad::ReadDxfText(testing::BlockDrawing(), "blocks.dxf"), "blocks.dxf");
    const PlanPicture before = BuildPlanPicture(doc.drawing());
    const std::uint64_t revision = doc.Revision();
    auto blockOf = [](const PlanPicture& picture, std::uint64_t handle) -> const void* {
        for (const PlanItem& item : picture.items)
            if (item.handle == handle && item.Instance()) return item.Instance()->block.get();
        return nullptr;
    };
    // A reference beside the turned one recoloured: their run is built anew.
    doc.ObjectOf(doc.drawing().entities[0].get()).SetColor(6);
    const cad::Entity turned = doc.ObjectOf(doc.drawing().entities[1].get());
    const std::optional<PlanPicture> updated = UpdatePlanPicture(before, doc, revision);
    ASSERT_TRUE(updated);
    const PlanPicture& after = *updated;
    EXPECT_NE(after.items.RunAt(0), before.items.RunAt(0));
    ASSERT_NE(blockOf(before, turned.Handle()), nullptr);
    EXPECT_EQ(blockOf(after, turned.Handle()), blockOf(before, turned.Handle()));
    EXPECT_EQ(Finely(FlattenInstances(after)), Finely(FlattenInstances(BuildPlanPicture(doc.drawing()))));
}

// Two runs of references to a large block with a line on a layer the
// drawing lacks, and to one without; the first run starts with the latter.
std::string LateLayerDrawing() {
    using testing::Tags;
    std::string dxf = Tags({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "0"},
                            {70, "0"}, {62, "7"}, {0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "BLOCKS"}});
    for (const char* name : {"LATE", "STEADY"}) {
        dxf += Tags({{0, "BLOCK"}, {8, "0"}, {2, name}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"}});
        for (int i = 0; i < 80; ++i)
            dxf += Tags({{0, "LINE"}, {8, "0"}, {10, std::to_string(i * 0.1)}, {20, "0"},
                         {11, std::to_string(i * 0.1)}, {21, "3"}});
        if (std::string(name) == "LATE")
            dxf += Tags({{0, "LINE"}, {8, "NOTYET"}, {10, "0"}, {20, "5"}, {11, "8"}, {21, "5"}});
        dxf += Tags({{0, "ENDBLK"}, {8, "0"}});
    }
    dxf += Tags({{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
    for (int i = 0; i < 2100; ++i)
        dxf += Tags({{0, "INSERT"}, {8, "0"}, {2, i == 0 ? "STEADY" : "LATE"}, {10, std::to_string(i % 50 * 10)},
                     {20, std::to_string(i / 50 * 10)}});
    return dxf + Tags({{0, "ENDSEC"}, {0, "EOF"}});
}

TEST(SharedBlocks, ALayerAddedSinceReachesTheBlocksPicturesThatNamedIt) {
    cad::CadDoc doc(cad::ReadDxfText(LateLayerDrawing(), "late.dxf"), "late.dxf");
    PlanPicture picture = BuildPlanPicture(doc.drawing());
    ASSERT_EQ(picture.runs.size(), 2u);
    ASSERT_TRUE(HasInstances(picture));
    std::uint64_t revision = doc.Revision();
    auto update = [&] {
        std::optional<PlanPicture> updated = UpdatePlanPicture(picture, doc, revision);
        ASSERT_TRUE(updated);
        picture = std::move(*updated);
        revision = doc.Revision();
    };
    auto blockOf = [](const PlanPicture& p) { return p.items.RunAt(0)->front().Instance()->block.get(); };
    const void* steady = blockOf(picture);
    // The second run built anew (half its references erased) takes the
    // block's picture over: it names the missing layer through it all the
    // same. (Compared as a whole: the pictures are large.)
    for (std::size_t i = picture.runs[1].first; i < picture.runs[1].end; i += 2)
        doc.ObjectOf(doc.drawing().entities[i].get()).Erase();
    update();
    EXPECT_TRUE(Finely(FlattenInstances(picture)) == Finely(FlattenInstances(BuildPlanPicture(doc.drawing()))));
    // The layer added, coloured: no reference keeps the block as it was.
    doc.Layers().Add("NotYet").SetColor(3);
    update();
    EXPECT_TRUE(Finely(FlattenInstances(picture)) == Finely(FlattenInstances(BuildPlanPicture(doc.drawing()))));
    // The block that named no missing layer keeps its picture.
    EXPECT_EQ(blockOf(picture), steady);
}

TEST(SharedBlocks, ABlockBeyondWhatOneEntityMayExpandToIsCutShortAsItsCopies) {
    const cad::Drawing drawing = cad::ReadDxfText(testing::BlockDrawing(true), "twice.dxf");
    const PlanPicture shared = BuildPlanPicture(drawing);
    ShareLargeBlocks(false);
    const PlanPicture copied = BuildPlanPicture(drawing);
    ShareLargeBlocks(true);
    EXPECT_GT(copied.notShown, 0u);
    EXPECT_EQ(Finely(FlattenInstances(shared)), Finely(copied));
}

TEST(SharedBlocks, InstanceBoxesHoldTheirItemsAndWindowsFindThem) {
    const BothWays both;
    PlanPicture shared = both.shared;
    IndexPicture(shared);
    const PlanPicture flat = FlattenInstances(shared);
    // Every laid-out item lies in its instance's box.
    for (std::size_t i = 0; i < shared.items.size(); ++i) {
        const PlanBox box = ItemBox(shared.items[i]);
        ForEachPlacedItem(shared.items[i], nullptr, [&](const PlanItem& placed) {
            const PlanBox b = ItemBox(placed);
            EXPECT_LE(box.minX, b.minX);
            EXPECT_LE(box.minY, b.minY);
            EXPECT_GE(box.maxX, b.maxX);
            EXPECT_GE(box.maxY, b.maxY);
        });
    }
    // A window finds through the instances exactly the copies that meet it.
    const PlanBounds& all = both.copied.bounds;
    for (int k = 0; k < 40; ++k) {
        const double x = all.minX + (all.maxX - all.minX) * ((k * 37) % 40) / 40;
        const double y = all.minY + (all.maxY - all.minY) * ((k * 13) % 40) / 40;
        const PlanBox window{x, y, x + 6 + k % 5 * 9, y + 5 + k % 3 * 11};
        std::string found, expected;
        for (std::uint32_t i : shared.Query(window))
            ForEachPlacedItem(shared.items[i], &window, [&](const PlanItem& placed) {
                found += std::to_string(placed.handle) + ":" + std::to_string(placed.points.size()) + " ";
            });
        for (std::uint32_t i : flat.Query(window))
            expected += std::to_string(flat.items[i].handle) + ":" + std::to_string(flat.items[i].points.size()) + " ";
        EXPECT_EQ(found, expected) << "window at " << x << ", " << y;
    }
}

TEST(SharedBlocks, DistancesAreThoseToTheNearestCopiedItem) {
    const BothWays both;
    const PlanBounds& all = both.copied.bounds;
    for (int k = 0; k < 60; ++k) {
        const double x = all.minX + (all.maxX - all.minX) * ((k * 7) % 60) / 60;
        const double y = all.minY + (all.maxY - all.minY) * ((k * 11) % 60) / 60;
        std::uint64_t sharedHandle = 0, copiedHandle = 0;
        double sharedBest = INFINITY, copiedBest = INFINITY;
        for (const PlanItem& item : both.shared.items) {
            const double d = DistanceToItem(item, x, y);
            if (d < sharedBest) sharedBest = d, sharedHandle = item.handle;
        }
        for (const PlanItem& item : both.copied.items) {
            const double d = DistanceToItem(item, x, y);
            if (d < copiedBest) copiedBest = d, copiedHandle = item.handle;
        }
        EXPECT_EQ(sharedBest, copiedBest) << x << ", " << y;
        EXPECT_EQ(sharedHandle, copiedHandle) << x << ", " << y;
    }
}

}  // namespace
}  // namespace talvo::picture
