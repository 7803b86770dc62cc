#pragma once
// The sample town designed as an engineer would: the road up to loaded
// records (capture, ground levels, Set Area, Get Data), the criteria an
// engineer would enter and Solve. Shared by the tests that start from a
// designed network: tables, plan annotation and plan tools.

#include <cstddef>

#include <gtest/gtest.h>

#include "test_support/sample_road.h"
#include "engine/commands.h"
#include "engine/services.h"

namespace talvo::attributes::testing {

// C 0.5, inlet time 10 min, I = A (t + B)^C with a 2-year and a 10-year
// storm, every line 1.2 m minimum cover and the 2-year storm.
inline void EnterSampleCriteria(model::ProjectData& d) {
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

// The designed sample in `doc`; b.data holds the design. Call through
// ASSERT_NO_FATAL_FAILURE (or check HasFatalFailure) before using it.
inline void DesignSample(cad::CadApp& app, cad::CadDoc& doc, Bench& b) {
    CaptureAndLoad(app, doc, b, false);
    if (::testing::Test::HasFatalFailure()) return;
    EnterSampleCriteria(b.data);
    engine::MemoryServices mem;
    const engine::SolveResult solved = engine::Solve(b.data, mem.services);
    ASSERT_TRUE(solved.completed) << mem.reporter.log;
}

}  // namespace talvo::attributes::testing
