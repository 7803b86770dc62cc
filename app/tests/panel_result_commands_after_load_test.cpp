// A load clears every line's results. Until Solve or Qsolve designs the
// lines again, the commands that show or write those results (the profile,
// the output, the plan's labels and symbols, the sheets and design the
// profile window writes) refuse: a box says why, a log line names the
// command, and neither the drawing nor a window changes. The commands that
// read only what the load reads (levels, sizes, colours, zones) go on
// working the same. Every button keeps the state the panel's table gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/tests/sample_session.h"
#include "cad/cad_doc.h"
#include "model/records_watch.h"
#include "profile/output/install_output.h"
#include "tables/grid_control.h"

namespace talvo::app {
namespace {

const std::string kNoDesign(model::kNoDesignSinceLoad);

bool LoggedLine(const cad::MemoryReporter& r, const std::string& line) {
    return std::find(r.logLines.begin(), r.logLines.end(), line) != r.logLines.end();
}

bool LogHas(const cad::MemoryReporter& r, const std::string& part) {
    return std::any_of(r.logLines.begin(), r.logLines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

std::vector<std::string> Boxes(const cad::ScriptedPrompter& p) { return p.MessageTexts(); }

bool BoxSaysNoDesign(const cad::ScriptedPrompter& p) {
    const std::vector<std::string> boxes = Boxes(p);
    return std::find(boxes.begin(), boxes.end(), kNoDesign) != boxes.end();
}

// The colour of the first loaded line in the drawing: DS Block labels the
// lines of the colour in the value box.
std::string FirstLineColour(Session& s) {
    const cad::Entity e = s.doc->HandleToObject(s.data.LineEntities[1]);
    return std::to_string(e.Color());
}

struct Row {
    Control button;
    // The start of the log line that refuses after a load; empty for a
    // command that works on what the load reads.
    std::string refusal;
    // A log text that shows the command ran.
    std::string ran;
};

// The commands that read only loaded values come first, so that the plan's
// labels and colours the others write do not change what they read.
const Row kRows[] = {
    {Control::InvertColour, "", "color=1 for inv > "},
    {Control::LargePipes, "", "Main color Changed to 7"},
    {Control::Main, "", "Make SEWER-Main Layer"},
    {Control::ColorZone, "", "Color Zone: "},
    {Control::View, "View: nothing shown", "profile window shown"},
    {Control::Output, "Output: nothing shown", "output table shown"},
    {Control::OutToFile, "Out to file: no report written", "Out to file..."},
    {Control::SetData, "Set Data: nothing written", "Set data..."},
    {Control::DsBlock, "DS Block: nothing written", "DS Block..."},
    {Control::SetDataBlock, "SetDataBlock: nothing written", "Set Data Block..."},
    {Control::DepthVelocity, "Depth-Velocity: nothing drawn", "MHB Color set..."},
};

TEST(ResultCommandsAfterLoad, RefuseUntilSolveOrQsolveWhileTheOthersWorkTheSame) {
    testing::SampleSession sample("result-commands-after-load");
    Session& s = sample.s;
    ASSERT_NO_FATAL_FAILURE(testing::DesignAndSetData(sample));
    ASSERT_TRUE(s.data.DesignSinceLoad);
    // The windows of View and Output, as the program binds them.
    tables::GridControl grid({s.data, s.doc, sample.reporter, sample.prompter});
    s.commands.showOutputTable = [&grid](Session& session) {
        if (grid.ShowOutputTable()) session.reporter.LogMessage("output table shown");
    };
    s.commands.showProfileWindow = [](Session& session) { session.reporter.LogMessage("profile window shown"); };

    auto click = [&](const Row& row) {
        sample.reporter = {};
        sample.prompter = {};
        if (row.button == Control::DsBlock) s.panel.SetText(Control::ValueBox, FirstLineColour(s));
        s.Click(row.button);
    };

    struct Case {
        Control load;
        Control design;
    };
    for (const Case& c : {Case{Control::Project, Control::Qsolve}, Case{Control::GetData, Control::Solve}}) {
        SCOPED_TRACE(CommandName(c.load) + " then " + CommandName(c.design));
        s.Click(c.load);
        ASSERT_GT(s.data.LineCount, 0);
        ASSERT_FALSE(s.data.DesignSinceLoad);
        std::map<Control, std::vector<std::string>> afterLoad;
        for (const Row& row : kRows) {
            SCOPED_TRACE(CommandName(row.button) + " after the load");
            EXPECT_TRUE(s.panel.IsEnabled(row.button));
            const std::uint64_t drawing = s.doc->Revision();
            click(row);
            afterLoad[row.button] = sample.reporter.logLines;
            if (row.refusal.empty()) {
                EXPECT_FALSE(BoxSaysNoDesign(sample.prompter));
                EXPECT_FALSE(LogHas(sample.reporter, kNoDesign)) << sample.reporter.log;
                EXPECT_TRUE(LogHas(sample.reporter, row.ran)) << sample.reporter.log;
                continue;
            }
            EXPECT_EQ(Boxes(sample.prompter), std::vector<std::string>{kNoDesign});
            EXPECT_TRUE(LoggedLine(sample.reporter, row.refusal + ": " + kNoDesign)) << sample.reporter.log;
            EXPECT_FALSE(LogHas(sample.reporter, row.ran)) << sample.reporter.log;
            EXPECT_EQ(s.doc->Revision(), drawing);
        }

        s.Click(c.design);
        ASSERT_TRUE(s.data.DesignSinceLoad) << sample.reporter.log;
        for (const Row& row : kRows) {
            SCOPED_TRACE(CommandName(row.button) + " after " + CommandName(c.design));
            EXPECT_TRUE(s.panel.IsEnabled(row.button));
            click(row);
            EXPECT_FALSE(BoxSaysNoDesign(sample.prompter));
            EXPECT_FALSE(LogHas(sample.reporter, kNoDesign)) << sample.reporter.log;
            EXPECT_TRUE(LogHas(sample.reporter, row.ran)) << sample.reporter.log;
            // What reads only loaded values does the same on either side of the design.
            if (row.refusal.empty()) EXPECT_EQ(sample.reporter.logLines, afterLoad[row.button]);
        }
        EXPECT_EQ(grid.Rows(), s.data.LineCount + 2);
    }
}

// The profile window's outputs and its closing question, with the window
// left open while a load runs.
struct ProfileOutput {
    const char* caption;
    std::function<void()> profile::editor::ProfileOutputHooks::*hook;
    // What the output asks for first once it works (a file, a point); empty
    // when it asks nothing.
    std::string asks;
};

TEST(ResultCommandsAfterLoad, AProfileWindowLeftOpenShowsAndWritesNoDesignUntilTheNextOne) {
    testing::SampleSession sample("profile-outputs-after-load");
    Session& s = sample.s;
    ASSERT_NO_FATAL_FAILURE(testing::DesignAndSetData(sample));
    testing::SampleProfile window(sample);
    profile::editor::ProfileController& profile = window.controller;
    profile::output::InstallProfileOutput(profile, sample.host, sample.reporter, sample.prompter, sample.esc);
    profile.Open();
    model::RecordsWatch watch(s.data, [&profile] { return std::vector<model::RecordsView*>{&profile}; });
    ASSERT_GT(profile.SelectedLine(), 0);

    using Hooks = profile::editor::ProfileOutputHooks;
    const ProfileOutput outputs[] = {
        {"DXF", &Hooks::exportDxf, "Save DXF"},
        {"DXF All", &Hooks::exportDxfAll, "Save DXF"},
        {"Draw", &Hooks::draw, "Insertion point"},
        {"Draw All", &Hooks::drawAll, "Insertion point"},
        {"SetDWG", &Hooks::setDwg, ""},
    };
    auto run = [&](const ProfileOutput& o) {
        sample.reporter = {};
        sample.prompter = {};
        profile.RunOutput(profile.output.*(o.hook), o.caption);
    };

    s.Click(Control::Project);
    watch.Look();
    // The window shows no sheet of the design the load replaced.
    EXPECT_EQ(profile.SelectedLine(), 0);
    window.picture.calls.clear();
    profile.RedrawProfile();
    EXPECT_TRUE(window.picture.Of(profile::plotter::RecordedCall::Kind::Text).empty());
    for (const ProfileOutput& o : outputs) {
        SCOPED_TRACE(std::string(o.caption) + " after the load");
        const std::uint64_t drawing = s.doc->Revision();
        run(o);
        EXPECT_EQ(Boxes(sample.prompter), std::vector<std::string>{kNoDesign});
        EXPECT_TRUE(LoggedLine(sample.reporter, std::string(o.caption) + ": nothing written: " + kNoDesign))
            << sample.reporter.log;
        EXPECT_EQ(sample.prompter.prompts, std::vector<std::string>{});
        EXPECT_EQ(s.doc->Revision(), drawing);
    }
    // Nothing to set to the plan: the window closes without asking.
    sample.prompter = {};
    EXPECT_FALSE(profile.CloseWindow());
    EXPECT_EQ(Boxes(sample.prompter), std::vector<std::string>{});

    s.Click(Control::Solve);
    ASSERT_TRUE(s.data.DesignSinceLoad);
    watch.Look();
    EXPECT_GT(profile.SelectedLine(), 0);
    for (const ProfileOutput& o : outputs) {
        SCOPED_TRACE(std::string(o.caption) + " after Solve");
        run(o);
        EXPECT_FALSE(BoxSaysNoDesign(sample.prompter));
        EXPECT_FALSE(LogHas(sample.reporter, kNoDesign)) << sample.reporter.log;
        if (!o.asks.empty())
            EXPECT_TRUE(std::any_of(sample.prompter.prompts.begin(), sample.prompter.prompts.end(),
                                    [&](const std::string& p) { return p.find(o.asks) != std::string::npos; }))
                << (sample.prompter.prompts.empty() ? std::string() : sample.prompter.prompts.front());
    }
    sample.prompter = {};
    sample.prompter.answers = {cad::Answer::No};
    EXPECT_FALSE(profile.CloseWindow());
    EXPECT_EQ(Boxes(sample.prompter), std::vector<std::string>{" Setdata to Plan"});
}

}  // namespace
}  // namespace talvo::app
