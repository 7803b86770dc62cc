// The sample designed before Set-lateral: its laterals carry no names, so
// the paths of their branches run together and the profile sheets leave
// lines out. Opening the profile window names them once; the road its note
// gives (Set-lateral, Get Data, Solve) puts every line on a sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/sample_session.h"

namespace talvo::app {
namespace {

std::vector<std::string> NotesFrom(const std::vector<std::string>& log, std::size_t from) {
    std::vector<std::string> notes;
    for (std::size_t k = from; k < log.size(); ++k)
        if (log[k].find("on no profile sheet") != std::string::npos) notes.push_back(log[k]);
    return notes;
}

TEST(ProfileLinesOnNoSheet, TheSampleBeforeSetLateralNamesThemAndTheAdvicePutsThemOnSheets) {
    testing::SampleSession sample("profile-lines-on-no-sheet");
    testing::LoadWithCriteria(sample.s);
    sample.s.Click(Control::Solve);
    const std::vector<std::string>& log = sample.reporter.logLines;
    {
        testing::SampleProfile window(sample);
        const std::size_t from = log.size();
        window.controller.Open();
        const std::vector<std::string> notes = NotesFrom(log, from);
        ASSERT_EQ(notes.size(), 1u) << sample.reporter.log;
        EXPECT_EQ(notes[0].rfind("Profile: 39 lines lie on no profile sheet, none of them with a lateral name: line ", 0),
                  0u)
            << notes[0];
    }

    for (Control c : {Control::SetLateral, Control::GetData}) sample.s.Click(c);
    attributes::testing::EnterSampleCriteria(sample.s.data);   // the drawing holds none
    sample.s.Click(Control::Solve);
    ASSERT_GT(sample.s.data.SheetCount, 0);
    testing::SampleProfile window(sample);
    const std::size_t from = log.size();
    window.controller.Open();
    EXPECT_EQ(NotesFrom(log, from), std::vector<std::string>{});
}

}  // namespace
}  // namespace talvo::app
