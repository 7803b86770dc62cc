// What Project and Get Data say of what their load replaces: a design the
// lines' data does not hold, and criteria kept from another drawing when the
// drawing holds none.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/tests/sample_session.h"
#include "model/connect_cad.h"
#include "profile/output/install_output.h"

namespace talvo::app {
namespace {

// The log lines a click added that hold `part`.
std::vector<std::string> LinesSaying(const cad::MemoryReporter& r, std::size_t from, const std::string& part) {
    std::vector<std::string> found;
    for (std::size_t k = from; k < r.logLines.size(); ++k)
        if (r.logLines[k].find(part) != std::string::npos) found.push_back(r.logLines[k]);
    return found;
}

TEST(LoadReplaces, ADesignTheLinesDataDoesNotHoldIsSaidWhenALoadReplacesIt) {
    testing::SampleSession sample("load-replaces-design");
    Session& s = sample.s;
    testing::LoadWithCriteria(s);

    testing::SampleProfile window(sample);
    profile::editor::ProfileController& profile = window.controller;
    profile::output::InstallProfileOutput(profile, sample.host, sample.reporter, sample.prompter, sample.esc);
    // An edit in the profile window: the selected line's size one step up.
    const auto profileEdit = [&] {
        profile.Open();
        ASSERT_GT(profile.SelectedLine(), 0);
        profile.DiaPlus();
    };
    const auto setDwg = [&] { profile.RunOutput(profile.output.setDwg, "SetDWG"); };
    const auto click = [&](Control c) { return [&s, c] { s.Click(c); }; };

    constexpr std::size_t kLine = 5;
    const std::string replaced = " loaded the records again from the drawing: the design made since the last Set Data "
                                 "is replaced by what the lines' data holds (run Solve again, or Set Data before ";
    struct Case {
        const char* road;
        std::vector<std::function<void()>> steps;
        Control load;
        bool said;
    };
    // In this order: Set Data first writes the criteria and the covers, which
    // every later load reads back.
    const Case cases[] = {
        {"Solve, Set Data", {click(Control::Solve), click(Control::SetData)}, Control::Project, false},
        {"nothing since the load", {}, Control::Project, false},
        {"Solve", {click(Control::Solve)}, Control::Project, true},
        {"Qsolve", {click(Control::Qsolve)}, Control::Project, true},
        {"Solve, Set Data, a profile edit", {click(Control::Solve), click(Control::SetData), profileEdit},
         Control::Project, true},
        // SetDWG writes the "SEWER" data, which no load reads.
        {"Solve, Set Data, a profile edit, SetDWG",
         {click(Control::Solve), click(Control::SetData), profileEdit, setDwg}, Control::Project, true},
        {"Solve, then Get Data", {click(Control::Solve)}, Control::GetData, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        for (const auto& step : c.steps) ASSERT_NO_FATAL_FAILURE(step());
        const float designed = s.data.SewerLines[kLine].Dia;
        const std::size_t from = sample.reporter.logLines.size();
        s.Click(c.load);
        const std::string command = CommandName(c.load);
        const std::vector<std::string> said = LinesSaying(sample.reporter, from, "loaded the records again");
        if (c.said) {
            ASSERT_EQ(said, std::vector<std::string>{command + replaced + command + " to keep it)"});
        } else {
            EXPECT_EQ(said, std::vector<std::string>{});
            // Nothing replaced: the load gives back the design Set Data wrote.
            EXPECT_EQ(s.data.SewerLines[kLine].Dia, designed);
            EXPECT_GT(designed, 0);
        }
        EXPECT_FALSE(s.data.DesignNotInDrawing);
        EXPECT_TRUE(s.panel.IsEnabled(Control::Solve));
    }
}

// A drawing with the standard tables, a line on the sewer layer and no
// project marker, made the active one.
cad::CadDoc& DrawingWithoutMarker(cad::CadApp& host) {
    cad::CadDoc& doc = host.NewDocument();
    doc.Layers().Add("SEWER");
    model::ProjectData scratch;
    model::WriteDefaultTables(scratch, doc);
    for (cad::Entity e : doc.ModelSpace().Entities())
        if (e.Type() == "TEXT") e.Erase();
    doc.ModelSpace().AddLine({0, 0, 100}, {40, 0, 99.5}).SetLayer("SEWER");
    return doc;
}

TEST(LoadReplaces, CriteriaKeptFromAnotherDrawingAreNamed) {
    testing::SampleSession sample("load-keeps-criteria");
    Session& s = sample.s;
    cad::CadDoc& town = *sample.host.ActiveDocumentOrNull();
    // The town's lines get their addresses, so that its load runs to its end.
    for (Control c : {Control::Start, Control::Edit, Control::Match}) s.Click(c);
    cad::CadDoc& bare = DrawingWithoutMarker(sample.host);
    for (Control c : {Control::Start, Control::Edit, Control::Match}) s.Click(c);
    const std::string kept = "Project: " + bare.Name() +
                             " holds no design criteria (no project marker \"BRIMA\"); the criteria in memory are "
                             "kept from town-network.dxf, and Solve uses them";
    struct Case {
        const char* road;
        cad::CadDoc* drawing;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"no criteria read yet", &bare, {}},
        {"the town, which holds its criteria", &town, {}},
        {"then a drawing without any", &bare, {kept}},
        {"that drawing again: still the town's", &bare, {kept}},
        {"the town again", &town, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        sample.host.Activate(*c.drawing);
        s.Click(Control::Start);
        ASSERT_EQ(s.doc, c.drawing);
        const std::size_t from = sample.reporter.logLines.size();
        s.Click(Control::Project);
        EXPECT_EQ(LinesSaying(sample.reporter, from, "holds no design criteria"), c.said);
        EXPECT_TRUE(s.panel.IsEnabled(Control::Qsolve));   // the load ran to its end
    }
}

// The open project window writes what was typed in it into the drawing
// before a load of the drawing its settings belong to, and before no other
// load: none before the first, none of a layer without a line, none of
// another drawing Start bound since.
TEST(LoadReplaces, TheProjectWindowStoresFirstOnlyForALoadOfItsOwnDrawing) {
    testing::SampleSession sample("load-project-window-first");
    Session& s = sample.s;
    cad::CadDoc& town = *sample.host.ActiveDocumentOrNull();
    std::vector<const cad::CadDoc*> asked;   // the drawing bound when the window was asked
    s.commands.storeProjectWindow = [&asked](Session& session) { asked.push_back(session.doc); };
    for (Control c : {Control::Start, Control::Edit, Control::Match, Control::Project}) s.Click(c);
    EXPECT_TRUE(asked.empty()) << "nothing was loaded before";
    for (Control c : {Control::GetData, Control::Project}) s.Click(c);
    EXPECT_EQ(asked, (std::vector<const cad::CadDoc*>{&town, &town}));
    s.panel.SetText(Control::SewerLayerBox, "REWES");
    s.Click(Control::GetData);
    s.panel.SetText(Control::SewerLayerBox, "SEWER");
    EXPECT_EQ(asked.size(), 2u) << "a layer without a line";
    cad::CadDoc& bare = DrawingWithoutMarker(sample.host);
    for (Control c : {Control::Start, Control::Edit, Control::Match, Control::GetData}) s.Click(c);
    ASSERT_EQ(s.doc, &bare);
    EXPECT_EQ(asked.size(), 2u) << "another drawing";
    s.Click(Control::GetData);
    EXPECT_EQ(asked.back(), &bare);
}

TEST(LoadReplaces, ALayerWithoutALineReplacesNothing) {
    testing::SampleSession sample("load-no-line");
    Session& s = sample.s;
    testing::LoadWithCriteria(s);
    s.Click(Control::Solve);
    ASSERT_TRUE(s.panel.IsEnabled(Control::View));
    const model::ProjectData before = s.data;
    // The layer name as typed into the box, spelt backwards.
    s.panel.SetText(Control::SewerLayerBox, "REWES");
    for (Control load : {Control::GetData, Control::Project}) {
        SCOPED_TRACE(CommandName(load));
        sample.prompter.shown.clear();
        s.Click(load);
        EXPECT_EQ(sample.prompter.MessageTexts(), std::vector<std::string>{"no line on layer \"REWES\": nothing loaded"});
        EXPECT_EQ(s.data.LineCount, before.LineCount);
        EXPECT_EQ(s.data.SewerLines, before.SewerLines);
        EXPECT_EQ(s.data.LineResults, before.LineResults);
        EXPECT_EQ(s.data.Settings, before.Settings);
        EXPECT_EQ(s.data.SheetCount, before.SheetCount);
        EXPECT_TRUE(s.panel.IsEnabled(Control::View));
    }
}

}  // namespace
}  // namespace talvo::app
