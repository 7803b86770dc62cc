// The profile window left open while a load replaces the lines its sheets
// were divided from: it shows no sheet and says why, rather than a box per
// position it can no longer find; a new Solve brings the profile back.
#include <gtest/gtest.h>

#include <vector>

#include "app/tests/sample_session.h"
#include "model/records_watch.h"

namespace talvo::app {
namespace {

TEST(OpenProfile, ALoadUnderItShowsNoSheetAndSaysWhyUntilTheNextSolve) {
    testing::SampleSession sample("open-profile-load");
    Session& s = sample.s;
    testing::LoadWithCriteria(s);
    s.Click(Control::Solve);

    testing::SampleProfile window(sample);
    profile::editor::ProfileController& profile = window.controller;
    model::RecordsWatch watch(s.data, [&] { return std::vector<model::RecordsView*>{&profile}; });
    profile.Open();
    ASSERT_GT(profile.SelectedLine(), 0);

    for (Control load : {Control::Project, Control::GetData}) {
        SCOPED_TRACE(CommandName(load));
        s.Click(load);
        EXPECT_EQ(s.data.SheetCount, 0);
        EXPECT_EQ(s.data.PathCount, 0);
        const std::size_t boxes = sample.prompter.MessageTexts().size();
        watch.Look();
        EXPECT_EQ(sample.prompter.MessageTexts().size(), boxes);
        EXPECT_EQ(profile.SelectedLine(), 0);
        EXPECT_NE(profile.WindowMessage().find("run Solve or Qsolve"), std::string::npos);

        // The sample's criteria live in memory only: the load read the drawing's.
        attributes::testing::EnterSampleCriteria(s.data);
        s.Click(Control::Solve);
        watch.Look();
        EXPECT_GT(s.data.SheetCount, 0);
        EXPECT_EQ(profile.WindowMessage(), "");
    }
}

}  // namespace
}  // namespace talvo::app
