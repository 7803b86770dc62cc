// After Draw and Draw All the drawing's view is paper space zoomed to what
// the command drew, so that the plan window, which follows the view, shows
// the new sheets.
#include <gtest/gtest.h>

#include "cad/blocks.h"
#include "cad/entity_batch.h"
#include "cad/geometry.h"
#include "cad/record_fields.h"
#include "profile/output/plot_bridge.h"
#include "profile/output/tests/designed_network.h"
#include "profile/output/tests/output_fixture.h"

namespace talvo::profile::output {
namespace {

// Extents of the paper-space entities from position `first` on.
cad::Box3 PaperBox(const cad::CadDoc& doc, std::size_t first) {
    cad::Box3 box;
    cad::BlockBoxCache blocks(doc.drawing());
    const auto& entities = doc.drawing().entities;
    for (std::size_t i = first; i < entities.size(); ++i)
        if (!entities[i]->erased && cad::InPaperSpace(*entities[i]))
            if (auto b = cad::RecordBox(*entities[i], blocks)) box.Add(*b);
    return box;
}

TEST(DrawnView, DrawAndDrawAllLeaveTheViewOnTheSheetsTheyDrew) {
    testing::OutputBench b;
    ProfileView view;
    ASSERT_TRUE(testing::DesignedNetwork(b.data, *b.doc, 60));
    view.PlanDraw = true;
    OutputSession session{b.data, view, b.app, b.reporter, b.prompter, b.esc};
    SheetDriver driver = MakeSheetDriver(
        session, [&] { return b.data.SheetCount; }, [&](std::int32_t i) { view.CurrentSheet = i; },
        DirectRedraw(session));
    DrawFrameState frame;
    model::CommandContext ctx = b.Context();
    std::size_t entitiesAtZoom = 0;
    b.doc->SetViewListener([&] { entitiesAtZoom = b.doc->drawing().entities.size(); });

    struct Step {
        const char* name;
        bool all;
    };
    for (const Step& step : {Step{"Draw All", true}, Step{"Draw", false}}) {
        SCOPED_TRACE(step.name);
        b.doc->SetActiveSpace(cad::ActiveSpaceKind::ModelSpace);
        b.prompter.points.push_back(cad::Point3{0, 0, 0});
        const std::size_t first = b.doc->drawing().entities.size();
        entitiesAtZoom = 0;
        const std::int32_t drawn = step.all ? DrawAllSheets(ctx, driver, frame) : DrawSheet(ctx, driver, frame);
        ASSERT_GT(drawn, 0) << b.reporter.log;
        const cad::Box3 sheets = PaperBox(*b.doc, first);
        ASSERT_FALSE(sheets.Empty());
        EXPECT_EQ(b.doc->ActiveSpace(), cad::ActiveSpaceKind::PaperSpace);
        const cad::View& v = b.doc->GetView();
        EXPECT_TRUE(v.valid);
        EXPECT_DOUBLE_EQ(v.minX, sheets.min.x);
        EXPECT_DOUBLE_EQ(v.minY, sheets.min.y);
        EXPECT_DOUBLE_EQ(v.maxX, sheets.max.x);
        EXPECT_DOUBLE_EQ(v.maxY, sheets.max.y);
        // The last zoom comes after the drawing: the plan window it calls
        // builds its picture with the sheets in it.
        EXPECT_EQ(entitiesAtZoom, b.doc->drawing().entities.size());
    }
}

// What earlier commands' batches noted (a reference whose block has grown
// since, a change that names no entity) neither moves the view Draw All
// leaves nor the model extents after it: both as plain walks give them.
TEST(DrawnView, NotesOfEarlierCommandsLeaveTheViewAndTheModelExtentsAsAPlainWalkGivesThem) {
    testing::OutputBench b;
    ProfileView view;
    ASSERT_TRUE(testing::DesignedNetwork(b.data, *b.doc, 40));
    view.PlanDraw = true;
    cad::BlockDef grown = b.doc->Blocks().Add({0, 0, 0}, "GROWN");
    grown.AddLine({0, 0, 0}, {1, 1, 0});
    {
        cad::EntityBatch batch(b.doc->ModelSpace());
        batch.InsertBlock({1e6, 1e6, 0}, "GROWN", 1, 1, 1, 0);
    }
    (void)b.doc->ModelExtents();
    grown.AddLine({0, 0, 0}, {300, -200, 0});

    OutputSession session{b.data, view, b.app, b.reporter, b.prompter, b.esc};
    SheetDriver driver = MakeSheetDriver(
        session, [&] { return b.data.SheetCount; }, [&](std::int32_t i) { view.CurrentSheet = i; },
        DirectRedraw(session));
    DrawFrameState frame;
    model::CommandContext ctx = b.Context();
    b.prompter.points.push_back(cad::Point3{0, 0, 0});
    const std::size_t first = b.doc->drawing().entities.size();
    ASSERT_GT(DrawAllSheets(ctx, driver, frame), 0) << b.reporter.log;

    const cad::Box3 sheets = PaperBox(*b.doc, first);
    const cad::View& v = b.doc->GetView();
    EXPECT_DOUBLE_EQ(v.minX, sheets.min.x);
    EXPECT_DOUBLE_EQ(v.minY, sheets.min.y);
    EXPECT_DOUBLE_EQ(v.maxX, sheets.max.x);
    EXPECT_DOUBLE_EQ(v.maxY, sheets.max.y);

    cad::Box3 model;
    cad::BlockBoxCache blocks(b.doc->drawing());
    for (const auto& e : b.doc->drawing().entities)
        if (!e->erased && !cad::InPaperSpace(*e))
            if (auto box = cad::RecordBox(*e, blocks)) model.Add(*box);
    const cad::Box3 kept = b.doc->ModelExtents();
    EXPECT_EQ(kept.min, model.min);
    EXPECT_EQ(kept.max, model.max);
    EXPECT_EQ(model.max.x, 1e6 + 300);   // the grown block's far end
}

}  // namespace
}  // namespace talvo::profile::output
