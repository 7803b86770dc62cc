// The annotation commands run with every line loaded, then again after a
// load of one package of the split town and Qsolve: each clears and draws
// again only what it drew for the loaded lines, at their places, and leaves
// the other packages' labels, blocks and leaders as they were, colours
// included, also those the engineer moved away from their lines. The run
// with every line loaded draws what it always drew.

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "cad/procedures/made_mark.h"
#include "plan/annotation/direct.h"
#include "plan/annotation/ds_block.h"
#include "plan/annotation/result_labels.h"
#include "plan/annotation/set_data.h"
#include "test_support/split_town.h"
#include "test_support/scratch_dir.h"

namespace talvo::annotation {
namespace {

namespace at = attributes::testing;

// The engineer drags an item 40 units north.
void MoveNorth(const cad::Entity& e) {
    const std::string type(e.Type());
    auto north = [](cad::Point3 p) { return cad::Point3{p.x, p.y + 40, p.z}; };
    if (type == "TEXT") {
        cad::Text t(e);
        t.SetInsertionPoint(north(t.InsertionPoint()));
    } else if (type == "INSERT") {
        cad::BlockReference b(e);
        b.SetInsertionPoint(north(b.InsertionPoint()));
    } else {
        cad::Line l(e);
        l.SetStartPoint(north(l.StartPoint()));
        l.SetEndPoint(north(l.EndPoint()));
    }
}

// Items this far west lie by the lines of package 1, whose outline spans x
// 900 to 1400: never loaded below.
bool ByPackage1(const cad::Entity& e) { return at::ItemOf(e).x < 1250 * 1000; }

struct Command {
    const char* name;
    std::string_view mark;
    std::function<CommandOutcome(AnnotationContext&)> run;
    std::map<std::string, int> drawnWithAll;   // kind: count
    // Package 2: 13 lines, the last running into package 3. Package 3: 18
    // lines, two of them outlets, one receiving package 2.
    std::size_t redrawnFor2, redrawnFor3;
};

TEST(PackageRuns, EachCommandRedrawsOnlyTheLoadedPackagesItems) {
    const DateNow now = [] { return std::string("2026-12-14 10:05:00"); };
    const std::vector<Command> commands = {
        {"Set Data", kSetDataMark, [&](AnnotationContext& c) { return SetData(c, now); },
         {{"INSERT IN-OUT", 4}, {"INSERT ST", 65}, {"INSERT ST1", 4}, {"TEXT CORDINATE", 130}, {"TEXT LATRAL", 65},
          {"TEXT MH-TEXT", 65}, {"TEXT OUT-DIA", 65}, {"TEXT OUT-LEN", 65}, {"TEXT OUT-SLOPE", 65},
          {"TEXT OUT-TEXT", 65}},
         13 * 9, 18 * 9 + 2 * 2},
        {"DS Block", kDsBlockMark, [](AnnotationContext& c) { return DsBlock(c, "2"); }, {{"INSERT SW", 28}}, 9, 9},
        {"SetDataBlock", kResultLabelMark, [](AnnotationContext& c) { return SetDataBlock(c); },
         {{"INSERT MH-OUT", 69}, {"INSERT SW-OUT", 65}, {"LINE OUT-TEXT", 69}}, 13 * 3, 18 * 3 + 2 * 2},
        {"Direct", kDirectMark, [](AnnotationContext& c) { return Direct(c); },
         {{"INSERT MHB", 65}, {"INSERT SWD", 65}}, 13 * 2, 18 * 2},
    };
    for (const Command& command : commands)
        for (const std::string package : {"2", "3"}) {
            SCOPED_TRACE(std::string(command.name) + " after a load of package " + package);
            cad::CadApp app;
            cad::CadDoc& doc = app.Open(at::SampleDrawing());
            at::Bench b(doc);
            ASSERT_NO_FATAL_FAILURE(at::DesignSplitTown(app, doc, b));
            AnnotationContext ctx{app, doc, "SEWER", b.reporter, b.prompter, b.esc, b.data};
            auto drawn = [&](const cad::Entity& e) { return cad::HasMadeMark(e, command.mark); };

            ASSERT_EQ(command.run(ctx), CommandOutcome::Done) << b.reporter.log;
            EXPECT_EQ(at::CountByKind(at::ItemsOf(doc, drawn)), command.drawnWithAll);
            // The engineer moves package 1's items away from their lines; of
            // the others, some are left as a run before marks named their line
            // drew them, some name a line drawn anew since (a handle no line
            // has now): both are found by place.
            std::size_t moved = 0, other = 0;
            for (cad::Entity e : doc.ModelSpace().Entities()) {
                if (e.Erased() || !drawn(e)) continue;
                ASSERT_NE(cad::MadeMarkOwner(*e.record()), 0u) << "a mark names the item's line";
                if (ByPackage1(e)) {
                    MoveNorth(e);
                    ++moved;
                } else {
                    cad::WriteMadeMark(e, command.mark, other++ % 2 == 0 ? 0 : 0xFFFFFF);
                }
            }
            EXPECT_GT(moved, 0u);
            const at::PlanItems before = at::ItemsOf(doc, drawn);

            ASSERT_NO_FATAL_FAILURE(at::LoadAndQsolve(app, doc, b, package));
            ASSERT_EQ(command.run(ctx), CommandOutcome::Done) << b.reporter.log;
            const at::PlanItems after = at::ItemsOf(doc, drawn);
            EXPECT_EQ(at::ExpectOnlyLoadedLinesRedrawn(before, after),
                      package == "2" ? command.redrawnFor2 : command.redrawnFor3);
            EXPECT_EQ(at::CountByKind(after), command.drawnWithAll);
        }
}

// Set Data draws the outfall blocks on "OUT-TEXT". No line starts at them,
// so a load of one package leaves them there and, with nothing to write,
// leaves the drawing as saved; each package's Set Data keeps them on that
// layer, those of the other packages as they were.
TEST(PackageRuns, OutfallBlocksStayOnTheirLayerThroughPackageLoads) {
    const DateNow now = [] { return std::string("2026-12-14 10:05:00"); };
    cad::CadApp app;
    cad::CadDoc& doc = app.Open(at::SampleDrawing());
    at::Bench b(doc);
    ASSERT_NO_FATAL_FAILURE(at::DesignSplitTown(app, doc, b));
    AnnotationContext ctx{app, doc, "SEWER", b.reporter, b.prompter, b.esc, b.data};
    ASSERT_EQ(SetData(ctx, now), CommandOutcome::Done) << b.reporter.log;
    // The outfall blocks: handle and layer.
    auto outfalls = [&] {
        std::map<std::uint64_t, std::string> out;
        for (const cad::Entity& e : doc.ModelSpace().Entities())
            if (!e.Erased() && e.Type() == "INSERT" && common::SameName(cad::BlockReference(e).Name(), "IN-OUT"))
                out.emplace(e.Handle(), e.Layer());
        return out;
    };
    const std::map<std::uint64_t, std::string> drawn = outfalls();
    ASSERT_EQ(drawn.size(), 4u);
    for (const auto& [handle, layer] : drawn) EXPECT_EQ(layer, "OUT-TEXT");
    const std::filesystem::path dir = ::talvo::scratch::Root() / "package-outfalls";
    std::filesystem::create_directories(dir);
    doc.SaveAs(dir / "split-town.dxf");

    for (const std::string package : {"2", "3"}) {
        SCOPED_TRACE("package " + package);
        const std::uint64_t revision = doc.Revision();
        ASSERT_NO_FATAL_FAILURE(at::LoadPackage(app, doc, b, package));
        EXPECT_EQ(outfalls(), drawn);
        EXPECT_EQ(doc.Revision(), revision) << "the load wrote into the drawing";
        EXPECT_FALSE(doc.Modified());

        at::EnterSampleCriteria(b.data);
        engine::MemoryServices mem;
        ASSERT_TRUE(engine::Qsolve(b.data, mem.services).completed) << mem.reporter.log;
        ASSERT_EQ(SetData(ctx, now), CommandOutcome::Done) << b.reporter.log;
        const std::map<std::uint64_t, std::string> after = outfalls();
        EXPECT_EQ(after.size(), drawn.size());
        for (const auto& [handle, layer] : after) EXPECT_EQ(layer, "OUT-TEXT");
        doc.SaveAs(dir / ("after-package-" + package + ".dxf"));
    }
}

}  // namespace
}  // namespace talvo::annotation
