// The profile sheets keep the length the profile window shows, whichever
// command divides them: the window when it opens, or Solve run after Get
// Data while the window stays open. A band longer than the sheet frame that
// Draw All puts round it is named in the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/profile_dxf_entities.h"
#include "app/tests/sample_session.h"
#include "cad/entities/block_reference.h"
#include "common/text.h"
#include "model/records_watch.h"
#include "profile/output/install_output.h"

namespace talvo::app {
namespace {

// The designed sample with named laterals (every line on a sheet), its
// profile window open under the program's watch with the profile output
// installed as the program installs it.
struct ProfileWindowOpen {
    explicit ProfileWindowOpen(const std::string& name) : sample(name), window(sample) {
        testing::LoadWithCriteria(s());
        for (Control c : {Control::SetLateral, Control::GetData}) s().Click(c);
        attributes::testing::EnterSampleCriteria(s().data);
        s().Click(Control::Solve);
        profile::output::InstallProfileOutput(profile(), sample.host, sample.reporter, sample.prompter, sample.esc);
        profile().Open();
    }
    Session& s() { return sample.s; }
    profile::editor::ProfileController& profile() { return window.controller; }

    // DXF All into `file`: how far right its lines reach, in sheet units.
    double DxfAllReach(const std::string& file) {
        sample.prompter.files.push_back((sample.folder / file).string());
        profile().RunOutput(profile().output.exportDxfAll, "DXF All");
        double reach = 0;
        for (const testing::DxfEntity& e : testing::ReadProfileDxf(sample.folder / file))
            if (e.type == "LINE") reach = std::max(reach, e.Right() / 10);
        return reach;
    }
    // Draw All from the origin of paper space: its log lines.
    std::vector<std::string> DrawAll() {
        sample.reporter = {};
        sample.prompter.points.push_back(cad::Point3{0, 0, 0});
        profile().RunOutput(profile().output.drawAll, "Draw All");
        return sample.reporter.logLines;
    }
    // The right edge of the widest sheet frame in paper space, from the
    // frame's insertion point.
    double FrameWidth() {
        double width = 0;
        for (const cad::Entity& e : s().doc->PaperSpace().Entities()) {
            if (e.Type() != "INSERT") continue;
            const cad::BlockReference frame(e);
            if (!common::SameName(frame.Name(), "kadr")) continue;
            if (const std::optional<cad::Box3> box = frame.BoundingBox())
                width = std::max(width, box->max.x - frame.InsertionPoint().x);
        }
        return width;
    }

    testing::SampleSession sample;
    testing::SampleProfile window;
    model::RecordsWatch watch{sample.s.data, [this] { return std::vector<model::RecordsView*>{&window.controller}; }};
};

std::vector<std::string> PastFrame(const std::vector<std::string>& log) {
    std::vector<std::string> named;
    for (const std::string& l : log)
        if (l.find("runs past its frame \"kadr\"") != std::string::npos) named.push_back(l);
    return named;
}

TEST(ProfileSheetLength, SolveAfterALoadUnderTheOpenWindowKeepsTheLengthItShows) {
    struct Case {
        int option;          // ticked in the window's sheet frame
        bool pastTheFrame;   // its bands are longer than the standard frame
    };
    for (const Case& c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE("sheet size option " + std::to_string(c.option));
        ProfileWindowOpen o("profile-sheet-length-" + std::to_string(c.option));
        if (c.option != 0) o.profile().ChooseSheetSize(c.option);
        ASSERT_EQ(o.profile().sheet.sizeOption, c.option);
        const std::vector<std::string> drawn = o.DrawAll();
        const double frame = o.FrameWidth();
        ASSERT_GT(frame, 0);
        const double reach = o.DxfAllReach("window.dxf");
        EXPECT_EQ(reach > frame, c.pastTheFrame) << reach << " " << frame;

        o.s().Click(Control::GetData);
        attributes::testing::EnterSampleCriteria(o.s().data);   // the drawing holds none
        o.s().Click(Control::Solve);
        o.watch.Look();
        ASSERT_GT(o.s().data.SheetCount, 0);
        EXPECT_EQ(o.profile().sheet.sizeOption, c.option);
        const double after = o.DxfAllReach("solve.dxf");
        EXPECT_EQ(after > frame, c.pastTheFrame) << after << " " << frame;

        // Each band past its frame is named, and the closing line counts the sheets.
        for (const std::vector<std::string>& log : {drawn, o.DrawAll()}) {
            const std::vector<std::string> named = PastFrame(log);
            EXPECT_EQ(named.empty(), !c.pastTheFrame) << o.sample.reporter.log;
            if (named.empty()) continue;
            const std::string count = std::to_string(named.size()) + (named.size() == 1 ? " sheet runs" : " sheets run");
            EXPECT_NE(log.back().find("; " + count + " past their frames (sheet"), std::string::npos) << log.back();
        }
    }
}

}  // namespace
}  // namespace talvo::app
