// Depth-Velocity run with every line loaded, then again after a load of one
// package of the split town and Qsolve: each loaded line takes the symbols
// and colour of its own record, and the other packages' symbols and line
// colours stay as they were.

#include <map>

#include <gtest/gtest.h>

#include "common/text.h"
#include "model/outside_places.h"
#include "plan/tools/classes.h"
#include "plan/tools/symbols_and_colours.h"
#include "test_support/split_town.h"

namespace talvo::plan {
namespace {

namespace at = attributes::testing;

bool Symbol(const cad::Entity& e) {
    if (e.Type() != "INSERT") return false;
    const std::string name = cad::BlockReference(e).Name();
    return common::SameName(name, "swd") || common::SameName(name, "MHB");
}

std::map<std::uint64_t, int> LineColours(cad::CadDoc& doc) {
    std::map<std::uint64_t, int> out;
    for (const cad::Entity& e : doc.ModelSpace().Entities())
        if (e.Type() == "LINE" && common::SameName(e.Layer(), "SEWER")) out[e.Handle()] = e.Color();
    return out;
}

TEST(PackageRuns, DepthVelocityColoursEachLoadedLineByItsOwnRecord) {
    cad::CadApp app;
    cad::CadDoc& doc = app.Open(at::SampleDrawing());
    at::Bench b(doc);
    ASSERT_NO_FATAL_FAILURE(at::DesignSplitTown(app, doc, b));
    ToolContext ctx{app, doc, "SEWER", b.reporter, b.prompter, b.esc, b.data};

    ASSERT_EQ(ShowDepthVelocity(ctx), CommandOutcome::Done) << b.reporter.log;
    const at::PlanItems before = at::ItemsOf(doc, Symbol);
    EXPECT_EQ(at::CountByKind(before), (std::map<std::string, int>{{"INSERT MHB", 65}, {"INSERT SWD", 65}}));
    const std::map<std::uint64_t, int> coloursBefore = LineColours(doc);

    ASSERT_NO_FATAL_FAILURE(at::LoadAndQsolve(app, doc, b, "2"));
    ASSERT_EQ(ShowDepthVelocity(ctx), CommandOutcome::Done) << b.reporter.log;
    const at::PlanItems after = at::ItemsOf(doc, Symbol);
    EXPECT_EQ(at::ExpectOnlyLoadedLinesRedrawn(before, after), 13u * 2);

    // Each loaded line, its arrow and its marker by its own record.
    std::map<std::uint64_t, int> coloursAfter = LineColours(doc);
    std::map<std::pair<std::int64_t, std::int64_t>, const at::PlanItem*> byPlace;
    for (const auto& [handle, item] : after)
        if (!before.count(handle)) byPlace[{item.x, item.y}] = &item;
    auto at = [&](const cad::Point3& p) -> int {
        auto it = byPlace.find({std::llround(p.x * 1000), std::llround(p.y * 1000)});
        return it == byPlace.end() ? -1 : it->second->colour;
    };
    const model::ProjectData& d = b.data;
    for (int i = 1; i <= d.LineCount; ++i) {
        const cad::Line line(doc.HandleToObject(d.LineEntities[static_cast<std::size_t>(i)]));
        const int velocity = VelocityColour(d.LineResults[static_cast<std::size_t>(i)].Vd);
        EXPECT_EQ(line.Color(), velocity) << "record " << i;
        EXPECT_EQ(at(model::PlanMidpoint(line)), velocity) << "record " << i;
        EXPECT_EQ(at(line.StartPoint()), DepthColour(d.SewerLines[static_cast<std::size_t>(i)].GrUp -
                                                     d.SewerLines[static_cast<std::size_t>(i)].InvUp))
            << "record " << i;
        coloursAfter.erase(line.Handle());
    }
    // The lines of the other packages keep their colours.
    for (const auto& [handle, colour] : coloursAfter) EXPECT_EQ(colour, coloursBefore.at(handle)) << handle;
    EXPECT_EQ(coloursAfter.size(), 65u - 13);
}

}  // namespace
}  // namespace talvo::plan
