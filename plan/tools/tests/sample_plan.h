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

#include "test_support/sample_design.h"
#include "model/project_marker.h"
#include "plan/tools/asbuilt.h"
#include "plan/tools/line_commands.h"
#include "plan/tools/sheet_grid.h"
#include "plan/tools/symbols_and_colours.h"

namespace talvo::plan::testing {

// The designed and annotated sample in `doc`; b.data holds the design.
inline void DesignAndShowSample(cad::CadApp& app, cad::CadDoc& doc, attributes::testing::Bench& b) {
    attributes::testing::DesignSample(app, doc, b);
    if (::testing::Test::HasFatalFailure()) return;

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
    cad::Entity marker = model::FindProjectMarker(doc);
    ASSERT_TRUE(marker);
    cad::XDataList g = marker.GetXData("Sheetindex");
    ASSERT_GE(g.Size(), 8u);
    const double values[] = {baseX, top - 350, 500, 350, 100, perRow, rows};
    for (int k = 1; k <= 7; ++k) g.values[static_cast<std::size_t>(k)] = cad::XValue(values[k - 1]);
    marker.SetXData(g);
    ASSERT_EQ(SetSheet(ctx), CommandOutcome::Done) << b.reporter.log;
}

}  // namespace talvo::plan::testing
