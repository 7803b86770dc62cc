#pragma once
// The road of one design on the sample town drawing, shared by the tests
// that run it: Start and the capture commands, then Elv-set and Gelv, Set
// Area or Region, and Get Data.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "attributes/ground_check.h"
#include "attributes/ground_levels.h"
#include "attributes/region_command.h"
#include "attributes/set_area.h"
#include "test_support/attribute_fixture.h"
#include "capture/check_network.h"
#include "capture/match_network.h"
#include "capture/name_network.h"
#include "model/connect_cad.h"
#include "model/get_data_loader.h"

namespace talvo::attributes::testing {

inline std::filesystem::path SampleDrawing() {
    return std::filesystem::path(TALVO_SOURCE_DIR) / "samples/town-network.dxf";
}

// Start's preparation and the capture commands: Edit, Match, Set-lateral, Mhname.
inline void Capture(cad::CadApp& app, cad::CadDoc& doc, Bench& b) {
    ASSERT_NE(model::ConnectCad(b.data, app, b.reporter, b.prompter), nullptr);
    capture::CaptureContext c{app, doc, "SEWER", b.reporter, b.prompter, b.esc, b.data};
    ASSERT_EQ(capture::CheckNetwork(c), capture::CommandOutcome::Done);
    ASSERT_EQ(capture::MatchNetwork(c), capture::CommandOutcome::Done);
    ASSERT_EQ(capture::NameNetwork(c, capture::kModeByColour, 0), capture::CommandOutcome::Done);
    // Manholes numbered up from each outlet's base number ("End Att100").
    ASSERT_EQ(capture::NameNetwork(c, capture::kModeManholes, 10), capture::CommandOutcome::Done);
}

// Get Data of every package on the sewer layer into fresh records in b.data.
inline void GetData(cad::CadApp& app, cad::CadDoc& doc, Bench& b) {
    model::LoadOptions options;
    options.sewerLayer = "SEWER";
    b.data = model::ProjectData{};
    const model::LoadResult load = model::LoadProjectData(b.data, app, doc, options, b.reporter, b.esc, b.prompter);
    ASSERT_EQ(load.outcome, model::LoadOutcome::Completed) << load.message;
}

// The whole road up to loaded records in b.data: capture, ground levels,
// catchments (Region or Set Area) and Get Data of every package.
inline void CaptureAndLoad(cad::CadApp& app, cad::CadDoc& doc, Bench& b, bool withRegion) {
    Capture(app, doc, b);
    if (::testing::Test::HasFatalFailure()) return;
    AttributeContext ctx{app, doc, "SEWER", b.reporter, b.prompter, b.esc, b.data};
    ASSERT_EQ(InterpolateGroundLevels(ctx, "20"), CommandOutcome::Done);
    ASSERT_EQ(SetGroundFromGelv(ctx), CommandOutcome::Done);
    if (withRegion) ASSERT_EQ(AssignAreasFromRegions(ctx), CommandOutcome::Done) << b.prompter.MessageTexts().back();
    else ASSERT_EQ(AssignAreasFromPolylines(ctx), CommandOutcome::Done) << b.prompter.MessageTexts().back();
    GetData(app, doc, b);
}

}  // namespace talvo::attributes::testing
