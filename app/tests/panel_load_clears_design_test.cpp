// A load clears every line's results, and the solved state with them: the
// output never shows the cleared lines as a design that carries no flow,
// and the synchronisation checks the lines again rather than keep a design
// they no longer hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/tests/read_bytes.h"
#include "app/tests/sample_session.h"
#include "app/tests/workbook_road.h"
#include "tables/grid_control.h"

namespace talvo::app {
namespace {

namespace fs = std::filesystem;

using testing::ReadBytes;

// Lines whose design flow is not 0.
std::int32_t LinesCarryingFlow(const model::ProjectData& d) {
    std::int32_t n = 0;
    for (std::int32_t j = 1; j <= d.LineCount; ++j) n += d.LineResults[static_cast<std::size_t>(j)].Qd != 0;
    return n;
}

// The sample designed, its design set into the drawing and saved.
void DesignAndSave(testing::SampleSession& sample) {
    testing::DesignAndSetData(sample);
    ASSERT_TRUE(sample.s.data.DesignSinceLoad);
    ASSERT_EQ(sample.s.data.SolveState, 2);
}

TEST(LoadClearsDesign, OutputAndOutToFileSayThereIsNoDesignUntilSolveOrQsolve) {
    testing::SampleSession sample("load-clears-design");
    Session& s = sample.s;
    model::ProjectData& d = s.data;
    ASSERT_NO_FATAL_FAILURE(DesignAndSave(sample));
    const fs::path report = sample.folder / "town.prn";
    const std::string noDesign(model::kNoDesignSinceLoad);
    // An output table left open while the lines are loaded again.
    tables::GridControl grid({d, s.doc, sample.reporter, sample.prompter});

    struct Case {
        Control load;
        Control design;   // what gives the lines a design again
    };
    for (const Case& c : {Case{Control::Project, Control::Qsolve}, Case{Control::GetData, Control::Solve},
                          Case{Control::Project, Control::Solve}}) {
        SCOPED_TRACE(CommandName(c.load) + " then " + CommandName(c.design));
        s.Click(Control::Solve);
        s.Click(Control::OutToFile);
        const std::string designed = ReadBytes(report);
        ASSERT_FALSE(designed.empty()) << sample.reporter.log;
        ASSERT_TRUE(grid.ShowOutputTable());
        ASSERT_EQ(grid.Rows(), d.LineCount + 2);

        s.Click(c.load);
        ASSERT_GT(d.LineCount, 0);
        EXPECT_EQ(LinesCarryingFlow(d), 0);
        EXPECT_EQ(d.SolveState, 0);
        EXPECT_FALSE(d.DesignSinceLoad);
        // The open table shows no row rather than lines without flow.
        grid.RefreshFromRecords();
        EXPECT_EQ(grid.Rows(), 2);
        // Both buttons stay as Solve left them, and say why they show nothing.
        EXPECT_TRUE(s.panel.IsEnabled(Control::Output));
        EXPECT_TRUE(s.panel.IsEnabled(Control::OutToFile));
        sample.prompter = {};
        s.Click(Control::OutToFile);
        EXPECT_EQ(ReadBytes(report), designed);
        EXPECT_TRUE(testing::Logged(sample.reporter, "Out to file: no report written: " + noDesign))
            << sample.reporter.log;
        EXPECT_FALSE(grid.ShowOutputTable());
        EXPECT_EQ(grid.Rows(), 2);
        EXPECT_TRUE(testing::Logged(sample.reporter, "Output: nothing shown: " + noDesign)) << sample.reporter.log;
        EXPECT_EQ(sample.prompter.MessageTexts(), (std::vector<std::string>{noDesign, noDesign}));

        s.Click(c.design);
        ASSERT_TRUE(d.DesignSinceLoad) << sample.reporter.log;
        EXPECT_GT(LinesCarryingFlow(d), 0);
        grid.RefreshFromRecords();
        EXPECT_EQ(grid.Rows(), d.LineCount + 2);
        sample.reporter = {};
        s.Click(Control::OutToFile);
        EXPECT_EQ(sample.reporter.logLines.back(), "Out to file...");
        EXPECT_TRUE(grid.ShowOutputTable());
    }
}

// Solve, Set Data, Set EXCEL, then Project (the window closed without
// typing) and the synchronisation of the untouched workbook: the check
// works out the lines the load cleared, and the report shows their flows.
TEST(LoadClearsDesign, AnUntouchedSynchronisationAfterProjectChecksTheLinesAgain) {
    testing::SampleSession sample("load-then-synchronise");
    Session& s = sample.s;
    model::ProjectData& d = s.data;
    ASSERT_NO_FATAL_FAILURE(DesignAndSave(sample));
    const std::int32_t carrying = LinesCarryingFlow(d);
    ASSERT_GT(carrying, 0);
    const fs::path book = testing::WriteWorkbook(sample);

    s.Click(Control::Project);
    ASSERT_EQ(LinesCarryingFlow(d), 0);
    sample.reporter = {};
    ASSERT_EQ(testing::Synchronise(sample, book, excel::ExchangeMode::FromTo), excel::ExchangeOutcome::Completed)
        << sample.reporter.log;
    EXPECT_FALSE(testing::Logged(sample.reporter,
                                 "Syncronize: the lines keep the design they hold; nothing to check again"))
        << sample.reporter.log;
    EXPECT_TRUE(testing::Logged(sample.reporter,
                                "Syncronize: the lines hold no design since they were loaded: the check works it out"))
        << sample.reporter.log;
    EXPECT_TRUE(testing::Logged(sample.reporter, "Qsolve...")) << sample.reporter.log;
    EXPECT_TRUE(d.DesignSinceLoad);
    EXPECT_EQ(LinesCarryingFlow(d), carrying);

    sample.reporter = {};
    s.Click(Control::OutToFile);
    ASSERT_EQ(sample.reporter.logLines.back(), "Out to file...") << sample.reporter.log;
}

}  // namespace
}  // namespace talvo::app
