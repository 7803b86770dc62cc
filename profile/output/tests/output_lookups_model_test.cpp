// The profile output's commands on a designed network, in random orders
// between random edits of the drawing: Draw and Draw All into paper space
// (formats, plan viewports, sheet references), Del Block, Set Block,
// Del Ref., SetDWG and Close. After each step every look-up the drawing
// keeps equals one read fresh from its records, and the picture as the
// plan window keeps it (of the space the drawing works in) equals a whole
// build. A failure names the seed, the step's number and its name.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cad/tests/drawing_steps.h"
#include "cad/tests/fresh_lookups.h"
#include "profile/output/format_blocks.h"
#include "profile/output/format_removal.h"
#include "profile/output/plan_writeback.h"
#include "profile/output/tests/sheets_bench.h"
#include "test_support/window_picture.h"

namespace talvo::profile::output {
namespace {

struct OutputModel : testing::SheetsBench {
    std::mt19937 rng;
    std::optional<cad::test::RandomDrawing> edits;
    std::optional<cad::test::FreshLookups> fresh;
    picture::WindowPicture window;

    explicit OutputModel(unsigned seed) : SheetsBench(40, false, seed), rng(seed) {
        edits.emplace(*doc, seed);
        fresh.emplace(*doc);
        window.Refresh(*doc);
        doc->SetViewListener([this] {
            if (Chance(0.1)) window.FollowRunningCommand(*doc);
        });
    }
    ~OutputModel() { doc->SetViewListener({}); }

    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    // One step; its name.
    std::string Step() {
        model::CommandContext ctx = Context();
        switch (Int(0, 9)) {
        case 0:
        case 1: {
            view.CurrentSheet = Int(0, std::max(0, int(data.SheetCount) - 1));
            frame.lineText = Chance(0.3);
            frame.getInsertionPoint = Chance(0.6);
            prompter.points.push_back(cad::Point3{double(Int(0, 400)), double(Int(0, 400)), 0});
            prompter.answers.push_back(cad::Answer::Ok);
            DrawSheet(ctx, driver, frame);
            return frame.lineText ? "Draw, lines and texts" : "Draw";
        }
        case 2:
            frame.lineText = Chance(0.2);
            frame.getInsertionPoint = true;
            prompter.points.push_back(cad::Point3{double(Int(-200, 200)), double(Int(0, 600)), 0});
            DrawAllSheets(ctx, driver, frame);
            return "Draw All";
        case 3: DeleteFormatBlocks(*doc, prompter, reporter, {}); return "Del Block";
        case 4:
            RedefineFormatBlocks(*doc, prompter, reporter, {}, [&] { return CfgPlot(*doc, data, 0, 0, prompter); });
            return "Set Block";
        case 5: DeleteSheetReferences(*doc); return "Del Ref.";
        case 6: {
            for (int k = Int(1, 4); k > 0; --k)
                data.SewerLines[std::size_t(Int(1, int(data.LineCount)))].Dia = float(Int(2, 9) * 100);
            MnuAcadClick(ctx, nullptr);
            return "SetDWG";
        }
        case 7: CloseDrawFrame(*doc); return "Close";
        default: return cad::test::AnyStep(*edits, rng);
        }
    }

    std::string Check() {
        if (std::string f = fresh->Differences(rng); !f.empty()) return f;
        window.Refresh(*doc);
        return window.Differs(*doc);
    }
};

void RunSequence(unsigned seed, int steps) {
    OutputModel m(seed);
    ASSERT_EQ(m.Check(), "") << "seed " << seed << ", designed";
    for (int i = 1; i <= cad::test::SequenceSteps(steps); ++i) {
        const std::string name = m.Step();
        if (std::getenv("TALVO_MODEL_TRACE"))
            std::printf("step %d: %s | %s | %zu entities\n", i, name.c_str(),
                        m.reporter.logLines.empty() ? "" : m.reporter.logLines.back().c_str(),
                        m.doc->drawing().entities.size());
        ASSERT_EQ(m.Check(), "") << "seed " << seed << ", step " << i << " (" << name << ")";
    }
}

TEST(OutputLookupsModel, DesignedNetwork_Seed1) { RunSequence(1, 30); }
TEST(OutputLookupsModel, DesignedNetwork_Seed2) { RunSequence(2, 30); }

}  // namespace
}  // namespace talvo::profile::output
