// The sample town network from the handed-over drawing to a design: the
// capture commands, then Elv-set and Gelv, then Set Area (or Region, on a
// copy), Get Data and Solve, all from the drawing alone.

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "attributes/drawing_ops.h"
#include "attributes/ground_check.h"
#include "attributes/ground_levels.h"
#include "attributes/packages.h"
#include "attributes/region_command.h"
#include "attributes/set_area.h"
#include "test_support/attribute_fixture.h"
#include "test_support/sample_road.h"
#include "capture/check_network.h"
#include "capture/match_network.h"
#include "capture/name_network.h"
#include "engine/commands.h"
#include "model/connect_cad.h"
#include "model/get_data_loader.h"
#include "test_support/scratch_dir.h"

namespace talvo::attributes {
namespace {

namespace fs = std::filesystem;
using testing::Bench;
using testing::Capture;

// The criteria the engineer enters in the project form (a new drawing's
// marker holds none).
void EnterFormCriteria(model::ProjectSettings& p) {
    p.CValue = 0.5;
    p.AreaCoef = 1;
    p.InletTime = 10;
    p.Rain1 = {2, 5, 0, 0, 100, 60, 0, 0, 100};
    p.Rain2 = {10, 5, 0, 0, 150, 60, 0, 0, 150};
}

void CheckWithOtherReader(cad::CadDoc& doc, const std::string& name) {
    const fs::path out = ::talvo::scratch::Root() / name;
    fs::create_directories(out.parent_path());
    doc.SaveAs(out);
    const std::string check = std::string(TALVO_PYTHON) + " " + TALVO_SOURCE_DIR + "/scripts/check_dxf.py " +
                              out.string() + " > " + out.string() + ".log 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << "see " << out.string() << ".log";
}

void RunRoad(bool withRegion) {
    if (!fs::exists(fs::path(TALVO_SOURCE_DIR) / "samples/town-network.dxf")) GTEST_SKIP() << "no sample drawing";
    cad::CadApp app;
    cad::CadDoc& doc = app.Open(fs::path(TALVO_SOURCE_DIR) / "samples/town-network.dxf");
    Bench b(doc);
    Capture(app, doc, b);
    if (::testing::Test::HasFatalFailure()) return;
    AttributeContext ctx{app, doc, "SEWER", b.reporter, b.prompter, b.esc, b.data};

    ElvSetCounts counts;
    ASSERT_EQ(InterpolateGroundLevels(ctx, "20", &counts), CommandOutcome::Done) << b.prompter.MessageTexts().back();
    EXPECT_EQ(counts.found, counts.missing);
    ASSERT_EQ(SetGroundFromGelv(ctx), CommandOutcome::Done);
    const std::vector<cad::Entity> lines = b.On("LINE", "SEWER");
    ASSERT_EQ(lines.size(), 65u);
    for (const cad::Entity& e : lines) {
        EXPECT_NE(cad::Line(e).StartPoint().z, 0);
        EXPECT_NE(cad::Line(e).EndPoint().z, 0);
    }
    EXPECT_EQ(b.Markers().count(5), 0u);

    // The engineer's outlines: those the program did not draw.
    auto outlines = [&] {
        std::size_t n = 0;
        for (const char* type : {"LWPOLYLINE", "POLYLINE"})
            for (const cad::Entity& e : b.On(type, "Area-pline")) n += !IsMade(e);
        return n;
    };
    const std::size_t engineerOutlines = outlines();
    if (withRegion) ASSERT_EQ(AssignAreasFromRegions(ctx), CommandOutcome::Done) << b.prompter.MessageTexts().back();
    else ASSERT_EQ(AssignAreasFromPolylines(ctx), CommandOutcome::Done) << b.prompter.MessageTexts().back();
    // Region leaves the Set Area outlines of the same layer in place.
    EXPECT_EQ(outlines(), engineerOutlines);
    EXPECT_GE(engineerOutlines, 20u);
    double total = 0;
    int withArea = 0;
    for (const cad::Entity& e : lines) {
        const double a = testing::LineItem(e, 4), c = testing::LineItem(e, 5);
        total += a;
        withArea += a > 0;
        EXPECT_GE(c, 0);
        EXPECT_LE(c, 1);
    }
    EXPECT_GT(withArea, 60) << "lines with a catchment";
    EXPECT_GT(total, 1);
    ASSERT_EQ(AssignPackagesFromPolygons(ctx), CommandOutcome::Done);
    EXPECT_EQ(ScanPackages(ctx).entries, (std::vector<std::string>{"All", "0"}));

    ASSERT_NO_FATAL_FAILURE(testing::GetData(app, doc, b));
    ASSERT_EQ(b.data.LineCount, 65);
    EnterFormCriteria(b.data.Settings);
    engine::MemoryServices mem;
    const engine::SolveResult solved = engine::Solve(b.data, mem.services);
    EXPECT_TRUE(solved.completed) << mem.reporter.log << (mem.prompter.MessageTexts().empty() ? "" : mem.prompter.MessageTexts().back());
    {
        // Without minimum covers and with the new drawing's table, the two
        // outlet lines are flattened for the velocity limit until their
        // crowns stand above the ground; the trunk, in the largest pipe, only
        // as far as that pipe holds its depth limit, so it stays too fast:
        // the log says so, by name (the acceptance road designs the same
        // town within every criterion).
        std::string all;
        for (const std::string& l : mem.reporter.logLines) all += l + "\n";
        EXPECT_EQ(mem.reporter.logLines.back(),
                  "2 lines break the design criteria; 65 lines have no minimum cover (minimum depth 0)")
            << all;
        EXPECT_NE(all.find("Criteria: line 17 (2001-2000): crown 0.4"), std::string::npos) << all;
        EXPECT_NE(all.find("Velocity still above the limit of its size after flattening: line 44 (1001-1000)"),
                  std::string::npos)
            << all;
        EXPECT_NE(all.find("Criteria: line 44 (1001-1000): velocity 3.1"), std::string::npos) << all;
        EXPECT_EQ(all.find("y/D"), std::string::npos) << all;
    }
    double areaTotal = 0;
    for (int i = 1; i <= b.data.LineCount; ++i) {
        EXPECT_GT(b.data.SewerLines[i].Dia, 0) << i;
        EXPECT_GT(b.data.LineResults[i].Qd, 0) << i;
        areaTotal = std::max<double>(areaTotal, b.data.LineResults[i].AreaTotal);
    }
    EXPECT_GT(areaTotal, 1);
    CheckWithOtherReader(doc, withRegion ? "road-region-done.dxf" : "road-setarea-done.dxf");
}

TEST(SampleRoad, ElvSetGelvSetAreaThenSolve) { RunRoad(false); }
TEST(SampleRoad, ElvSetGelvRegionThenSolve) { RunRoad(true); }

}  // namespace
}  // namespace talvo::attributes

namespace talvo::attributes {
namespace {

// The sample road with a search radius too small for the spot heights:
// Elv-set counts and marks the ends it left without a level, Gelv names
// each line it finds without one, and Solve shows the "Gr.Slope" box once
// with the count, logs every line by name and ends with the criteria that
// break; nothing passes for a good design.
TEST(SampleRoad, ASearchRadiusTooSmallIsReportedAllTheWay) {
    if (!std::filesystem::exists(testing::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    cad::CadApp app;
    cad::CadDoc& doc = app.Open(testing::SampleDrawing());
    testing::Bench b(doc);
    testing::Capture(app, doc, b);
    if (::testing::Test::HasFatalFailure()) return;
    AttributeContext ctx{app, doc, "SEWER", b.reporter, b.prompter, b.esc, b.data};
    ElvSetCounts counts;
    ASSERT_EQ(InterpolateGroundLevels(ctx, "4", &counts), CommandOutcome::Done);
    const long left = counts.missing - counts.found;
    ASSERT_GT(left, 0);
    ASSERT_FALSE(b.prompter.MessageTexts().empty());
    EXPECT_NE(b.prompter.MessageTexts().back().find(std::to_string(left) + " line end"), std::string::npos)
        << b.prompter.MessageTexts().back();
    EXPECT_EQ(b.Markers()[5], left);

    ASSERT_EQ(SetGroundFromGelv(ctx), CommandOutcome::Done);
    auto logged = [&](const std::vector<std::string>& lines, const std::string& part) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    EXPECT_GT(logged(b.reporter.logLines, "Error Gr.El.=0 (Error #5): line "), 0);
    ASSERT_EQ(AssignAreasFromPolylines(ctx), CommandOutcome::Done);
    ASSERT_NO_FATAL_FAILURE(testing::GetData(app, doc, b));
    EnterFormCriteria(b.data.Settings);

    engine::MemoryServices mem;
    engine::Solve(b.data, mem.services);
    const std::vector<std::string> boxes = mem.prompter.MessageTexts();
    EXPECT_LE(std::count_if(boxes.begin(), boxes.end(),
                            [](const std::string& m) { return m.find("Gr.Slope") != std::string::npos; }),
              1);
    EXPECT_GT(logged(mem.reporter.logLines, "no ground level at"), 0);
    EXPECT_NE(mem.reporter.logLines.back().find("break the design criteria"), std::string::npos)
        << mem.reporter.logLines.back();
}

}  // namespace
}  // namespace talvo::attributes
