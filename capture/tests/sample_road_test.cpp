// The sample town network from a freshly handed-over drawing to a load:
// Start's preparation, Edit, Match, Set-lateral, Mhname, Get Data.

#include <cstdlib>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "capture/check_network.h"
#include "capture/drawing_access.h"
#include "capture/match_network.h"
#include "capture/name_network.h"
#include "test_support/drawing_fixture.h"
#include "model/connect_cad.h"
#include "model/get_data_loader.h"
#include "test_support/scratch_dir.h"

namespace talvo::capture {
namespace {

// The sample drawing opened and prepared as Start prepares it.
struct OpenedSample {
    OpenedSample() : opened(app.Open(Path())), b(opened) {}
    static std::filesystem::path Path() {
        return std::filesystem::path(TALVO_SOURCE_DIR) / "samples/town-network.dxf";
    }
    CaptureContext Context() { return {app, opened, "SEWER", b.reporter, b.prompter, b.esc, b.data}; }

    cad::CadApp app;
    cad::CadDoc& opened;
    testing::DrawingBench b;
};

TEST(SampleRoad, EditMatchSetLateralMhnameThenTheLoaderAcceptsIt) {
    if (!std::filesystem::exists(OpenedSample::Path())) GTEST_SKIP() << "no sample drawing";
    OpenedSample sample;
    cad::CadApp& app = sample.app;
    cad::CadDoc& opened = sample.opened;
    testing::DrawingBench& b = sample.b;
    ASSERT_NE(model::ConnectCad(b.data, app, b.reporter, b.prompter), nullptr);
    CaptureContext ctx = sample.Context();

    ASSERT_EQ(CheckNetwork(ctx), CommandOutcome::Done);
    // Every reach drains to one of the two outlets; nothing is flagged.
    EXPECT_TRUE(b.Markers().empty());
    const std::size_t reaches = b.LinesOn("SEWER").size();
    EXPECT_EQ(reaches, 65u);
    std::set<std::string> outletNames;
    for (const cad::Line& l : b.LinesOn("SEWER"))
        if (testing::DesignItem(l, 2) != "0") outletNames.insert(testing::DesignItem(l, 2));
    EXPECT_EQ(outletNames, (std::set<std::string>{"1000", "2000"}));

    ASSERT_EQ(MatchNetwork(ctx), CommandOutcome::Done);
    ASSERT_EQ(NameNetwork(ctx, kModeByColour, 0), CommandOutcome::Done);
    ASSERT_EQ(NameNetwork(ctx, kModeManholes, 10), CommandOutcome::Done);
    EXPECT_EQ(b.LinesOn("SEWER").size(), reaches);
    // Numbered up from each outlet's base number, every upstream manhole has
    // a name of its own.
    std::set<std::string> upstreamNames;
    for (const cad::Line& l : b.LinesOn("SEWER")) upstreamNames.insert(testing::DesignItem(l, 1));
    EXPECT_EQ(upstreamNames.size(), reaches);
    EXPECT_TRUE(b.LinesOn("temp").empty());
    EXPECT_EQ(b.Count("TEXT", "Latral"), reaches);

    model::LoadOptions options;
    options.sewerLayer = "SEWER";
    b.data = model::ProjectData{};
    model::LoadResult load = model::LoadProjectData(b.data, app, opened, options, b.reporter, b.esc, b.prompter);
    EXPECT_EQ(load.outcome, model::LoadOutcome::Completed) << load.message;
    EXPECT_EQ(b.data.LineCount, static_cast<std::int32_t>(reaches));

    // The drawing we leave loads in another reader without complaint.
    const std::filesystem::path out = ::talvo::scratch::Root() / "capture-sample-road.dxf";
    std::filesystem::create_directories(out.parent_path());
    opened.SaveAs(out);
    const std::string check = std::string(TALVO_PYTHON) + " " + TALVO_SOURCE_DIR + "/scripts/check_dxf.py " +
                              out.string() + " > " + out.string() + ".log 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << "see " << out.string() << ".log";
}

// Each line in drawing order, as the loader will number it: where it lies,
// its colour (its level), its lateral name and its walk name.
std::vector<std::string> LateralSnapshot(testing::DrawingBench& b) {
    std::vector<std::string> out;
    for (const cad::Line& l : b.LinesOn("SEWER")) {
        const cad::Point3 s = l.StartPoint(), e = l.EndPoint();
        out.push_back(std::to_string(s.x) + "," + std::to_string(s.y) + ">" + std::to_string(e.x) + "," +
                      std::to_string(e.y) + " colour " + std::to_string(l.Color()) + " " +
                      testing::DesignItem(l, 8) + " / " + ItemString(l.GetXData("DOR"), 8));
    }
    return out;
}

// Set-lateral run again on the unchanged network gives every lateral the
// name, level and place in the drawing the first run gave it, for both
// ways of marking the laterals: it finds the blocks naming the main
// laterals at their lines' midpoints, and two laterals entering one
// junction keep their numbers though the re-creation swapped their places.
TEST(SampleRoad, SetLateralAgainKeepsEveryNameAndTheLinesOrder) {
    if (!std::filesystem::exists(OpenedSample::Path())) GTEST_SKIP() << "no sample drawing";
    for (int mode : {kModeByColour, kModeByLength}) {
        OpenedSample sample;
        testing::DrawingBench& b = sample.b;
        ASSERT_NE(model::ConnectCad(b.data, sample.app, b.reporter, b.prompter), nullptr);
        CaptureContext ctx = sample.Context();
        ASSERT_EQ(CheckNetwork(ctx), CommandOutcome::Done);
        ASSERT_EQ(MatchNetwork(ctx), CommandOutcome::Done);
        ASSERT_EQ(NameNetwork(ctx, mode, 0), CommandOutcome::Done);
        const std::vector<std::string> first = LateralSnapshot(b);
        std::set<std::string> laterals;
        for (const cad::Line& l : b.LinesOn("SEWER")) laterals.insert(testing::DesignItem(l, 8));
        ASSERT_GT(laterals.size(), 10u) << "mode " << mode;
        // A block names each main lateral; a later run finds it on its line.
        const std::size_t blocks = b.Count("INSERT", "Latral");
        ASSERT_EQ(blocks, 4u);
        for (int run = 2; run <= 3; ++run) {
            ASSERT_EQ(NameNetwork(ctx, mode, 0), CommandOutcome::Done);
            const auto now = LateralSnapshot(b);
            EXPECT_EQ(now, first) << "mode " << mode << ", run " << run;
            EXPECT_EQ(b.Count("INSERT", "Latral"), blocks) << "mode " << mode << ", run " << run;
        }
    }
}

}  // namespace
}  // namespace talvo::capture
