#pragma once
// The sample town designed through the usual road (capture, ground levels,
// catchments, Get Data, Solve), then shown with the plan tools: velocity
// and depth symbols, the length check, the as-built comparison and a grid
// of plan sheets. Shared by the drawing check and the window's picture.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "attributes/tests/sample_road.h"
#include "engine/commands.h"
#include "engine/services.h"
#include "plan/tools/asbuilt.h"
#include "plan/tools/line_commands.h"
#include "plan/tools/sheet_grid.h"
#include "plan/tools/symbols_and_colours.h"

namespace talvo::plan::testing {

// Criteria an engineer would enter: C 0.5, inlet time 10 min, I = A (t + B)^C.
inline void EnterCriteria(model::ProjectData& d) {
    model::ProjectSettings& p = d.Settings;
    p.InletTime = 10;
    p.AreaCoef = 1;
    p.CValue = 0.5;
    p.IntensityFormula = 2;
    p.Rain1 = {2, 10, 700, 10, -0.75, 120, 700, 10, -0.75};
    p.Rain2 = {10, 10, 1100, 10, -0.75, 120, 1100, 10, -0.75};
    for (int i = 1; i <= d.LineCount; ++i) {
        d.SewerLines[static_cast<std::size_t>(i)].Mindep = 1.2f;
        d.SewerLines[static_cast<std::size_t>(i)].Period = 2;
    }
}

// The designed and annotated sample in `doc`; b.data holds the design.
inline void DesignAndShowSample(cad::CadApp& app, cad::CadDoc& doc, attributes::testing::Bench& b) {
    attributes::testing::CaptureAndLoad(app, doc, b, false);
    if (::testing::Test::HasFatalFailure()) return;
    EnterCriteria(b.data);
    engine::MemoryServices mem;
    const engine::SolveResult solved = engine::Solve(b.data, mem.services);
    ASSERT_TRUE(solved.completed) << mem.reporter.log;

    ToolContext ctx{app, doc, "SEWER", b.reporter, b.prompter, b.esc, b.data};
    ASSERT_EQ(ShowDepthVelocity(ctx), CommandOutcome::Done) << b.reporter.log;
    ASSERT_EQ(SetLength(ctx, ">80"), CommandOutcome::Done);
    ASSERT_EQ(WriteAsBuiltFromDesign(ctx), CommandOutcome::Done);
    ASSERT_EQ(CompareAsBuiltDiameters(ctx), CommandOutcome::Done);
    ASSERT_EQ(ShowDepthVelocity(ctx), CommandOutcome::Done);   // the velocity colours back on the lines
    // Sheets of 500 x 350 with a 100 m grid, rows laid downwards from the
    // top of the network so that they cover it.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const cad::Entity& e : model::NetworkLines(ctx)) {
        const cad::Line l(e);
        for (const cad::Point3& p : {l.StartPoint(), l.EndPoint()}) {
            minX = std::min(minX, p.x), minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
        }
    }
    const double baseX = std::floor(minX / 100) * 100, top = std::ceil(maxY / 100) * 100 + 100;
    const double perRow = std::ceil((maxX - baseX) / 500 + 0.01), rows = std::ceil((top - minY) / 350 + 0.01);
    cad::Entity marker = FindProjectMarker(doc);
    ASSERT_TRUE(marker);
    cad::XDataList g = marker.GetXData("Sheetindex");
    ASSERT_GE(g.Size(), 8u);
    const double values[] = {baseX, top - 350, 500, 350, 100, perRow, rows};
    for (int k = 1; k <= 7; ++k) g.values[static_cast<std::size_t>(k)] = cad::XValue(values[k - 1]);
    marker.SetXData(g);
    ASSERT_EQ(SetSheet(ctx), CommandOutcome::Done) << b.reporter.log;
}

}  // namespace talvo::plan::testing
