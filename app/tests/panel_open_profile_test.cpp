// The profile window left open while a load replaces the lines its sheets
// were divided from: it shows no sheet and says why, rather than a box per
// position it can no longer find; a new Solve brings the profile back. An
// edit made before it looked again is not applied, and says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/sample_session.h"
#include "model/records_watch.h"

namespace talvo::app {
namespace {

// The sample designed, its profile window open on its first sheet under the
// program's watch.
struct OpenProfileOnDesign {
    explicit OpenProfileOnDesign(const std::string& name) : sample(name), window(sample) {
        testing::LoadWithCriteria(sample.s);
        sample.s.Click(Control::Solve);
        window.controller.Open();
    }
    Session& s() { return sample.s; }
    profile::editor::ProfileController& profile() { return window.controller; }

    testing::SampleSession sample;
    testing::SampleProfile window;
    model::RecordsWatch watch{sample.s.data, [this] { return std::vector<model::RecordsView*>{&window.controller}; }};
};

TEST(OpenProfile, ALoadUnderItShowsNoSheetAndSaysWhyUntilTheNextSolve) {
    OpenProfileOnDesign o("open-profile-load");
    ASSERT_GT(o.profile().SelectedLine(), 0);

    for (Control load : {Control::Project, Control::GetData}) {
        SCOPED_TRACE(CommandName(load));
        // Lines found before the load.
        o.profile().search.query.filter2 = profile::editor::SearchFilter2::LengthAbove;
        o.profile().search.query.filter2Text = "1";
        o.profile().Find();
        ASSERT_FALSE(o.profile().search.entries.empty());
        o.s().Click(load);
        EXPECT_EQ(o.s().data.SheetCount, 0);
        EXPECT_EQ(o.s().data.PathCount, 0);
        const std::size_t boxes = o.sample.prompter.MessageTexts().size();
        o.watch.Look();
        EXPECT_EQ(o.sample.prompter.MessageTexts().size(), boxes);
        EXPECT_EQ(o.profile().SelectedLine(), 0);
        EXPECT_NE(o.profile().WindowMessage().find("run Solve or Qsolve"), std::string::npos);
        EXPECT_EQ(o.profile().search.entries, std::vector<std::string>{});
        EXPECT_EQ(o.profile().search.selected, -1);

        // No order divides the network loaded anew, and no edit designs it.
        const std::vector<model::SewerLine> loaded = o.s().data.SewerLines;
        for (int order = 0; order < 6; ++order) {
            o.profile().ChooseSheeting(order);
            EXPECT_EQ(o.s().data.SheetCount, 0) << order;
            EXPECT_EQ(o.profile().SelectedLine(), 0) << order;
            EXPECT_EQ(o.profile().Sheeting(), -1) << order;
            o.profile().CoverBoxKey("2.5", ' ');
            o.profile().DiaPlus();
        }
        o.profile().SheetByLateral();
        EXPECT_EQ(o.s().data.SheetCount, 0);
        EXPECT_EQ(o.s().data.SewerLines, loaded);
        EXPECT_FALSE(o.s().data.DesignNotInDrawing);
        EXPECT_NE(o.profile().WindowMessage().find("run Solve or Qsolve"), std::string::npos);

        // The sample's criteria live in memory only: the load read the drawing's.
        attributes::testing::EnterSampleCriteria(o.s().data);
        o.s().Click(Control::Solve);
        o.watch.Look();
        EXPECT_GT(o.s().data.SheetCount, 0);
        EXPECT_EQ(o.profile().WindowMessage(), "");
    }
}

// The window first looks at the records, finds its line gone from the
// sheets, applies nothing and says so.
TEST(OpenProfile, AnEditOnRecordsReplacedSinceItLookedIsNotAppliedAndSaysWhy) {
    OpenProfileOnDesign o("open-profile-stale-edit");
    const std::int32_t line = o.profile().SelectedLine();
    ASSERT_GT(line, 0);

    o.s().Click(Control::Project);   // no look between the load and the edit
    const float dia = o.s().data.SewerLines[static_cast<std::size_t>(line)].Dia;
    o.profile().DiaPlus();
    EXPECT_EQ(o.s().data.SewerLines[static_cast<std::size_t>(line)].Dia, dia);
    EXPECT_FALSE(o.s().data.DesignNotInDrawing);
    EXPECT_NE(o.profile().WindowMessage().find("the edit was not applied"), std::string::npos);
    const std::vector<std::string>& log = o.sample.reporter.logLines;
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const std::string& l) { return l.find("the edit was not applied") != std::string::npos; }),
              log.end());
}

}  // namespace
}  // namespace talvo::app
