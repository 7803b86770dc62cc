// The panel's commands on the small town, clicked in random orders between
// random edits of the drawing, some stopped by Esc part way: after each
// step every look-up the drawing keeps equals one read fresh from its
// records, the plan picture as the window keeps it equals a whole build,
// and every answer that Region, Set Area and Set Package took from their
// lookup is the drawing's own (the lookups check each answer and throw,
// which the session shows as a message). A failure names the seed, the
// step's number and its name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/panel/commands.h"
#include "app/panel/session.h"
#include "attributes/plan_lookup.h"
#include "cad/tests/drawing_steps.h"
#include "cad/tests/fresh_lookups.h"
#include "test_support/sample_design.h"
#include "test_support/window_picture.h"

namespace talvo::app {
namespace {

// Esc held from the given poll of the next command on.
class EscAfter : public cad::EscPoll {
public:
    void Open() override {}
    bool EscPressed() override { return left_ >= 0 && left_-- == 0 ? (held_ = true) : held_; }
    void HoldAfter(long polls) {
        left_ = polls;
        held_ = false;
    }
    void Release() {
        left_ = -1;
        held_ = false;
    }

private:
    long left_ = -1;
    bool held_ = false;
};

// While a test runs, the lookups of the commands check their answers.
struct CheckedLookups {
    CheckedLookups() { attributes::CheckLookupAnswers(true); }
    ~CheckedLookups() { attributes::CheckLookupAnswers(false); }
};

class TownSession {
public:
    explicit TownSession(unsigned seed)
        : rng_(seed), session_(host_, reporter_, prompter_, esc_) {
        const std::filesystem::path folder = std::filesystem::path(TALVO_TEST_TMP) / "lookups-model";
        std::filesystem::create_directories(folder);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        session_.programFolder = folder.string();
        BindCommands(session_);
        doc_ = &host_.Open(TALVO_SOURCE_DIR "/samples/town-network.dxf");
        session_.Click(Control::Start);
        edits_.emplace(*doc_, seed);
        fresh_.emplace(*doc_);
        window_.Refresh(*doc_);
        // The window follows a running command's zooms now and then, and
        // the kept look-ups are asked part way through a command too.
        doc_->SetViewListener([this] {
            if (Chance(0.05)) window_.FollowRunningCommand(*doc_);
            if (Chance(0.01) && midway_.empty()) midway_ = fresh_->Differences(rng_, 0.5);
        });
    }
    ~TownSession() { doc_->SetViewListener({}); }

    // One step; its name. Mostly the next button of the engineer's road
    // (taken again from its start once done), else any button, or an edit.
    std::string Step() {
        static const Control road[] = {
            Control::Edit,     Control::Match,   Control::SetLateral, Control::Mhname,  Control::ElvSet,
            Control::Gelv,     Control::Region,  Control::SetArea,    Control::PackageScan, Control::SetPackage,
            Control::GetData,  Control::Solve,   Control::SetData,    Control::Direct,  Control::DsBlock,
            Control::SetDataBlock, Control::Latname, Control::ColorZone, Control::LargePipes, Control::UpdateDwg};
        const double dice = std::uniform_real_distribution<double>(0, 1)(rng_);
        if (dice < 0.25) return Edit();
        if (dice < 0.4) return Click(std::nullopt);
        if (roadAt_ == std::size(road)) roadAt_ = 0;
        const Control next = road[roadAt_++];
        if (!session_.panel.IsEnabled(next)) return Click(std::nullopt);
        return Click(next);
    }

    // "" when every kept look-up, the picture and the commands' lookups
    // agreed with fresh readings after the step, else the first that did not.
    std::string Check() {
        for (; shownSeen_ < prompter_.shown.size(); ++shownSeen_)
            if (prompter_.shown[shownSeen_].text.rfind("PlanLookup:", 0) == 0) return prompter_.shown[shownSeen_].text;
        if (!midway_.empty()) return "part way through: " + midway_;
        if (std::string f = fresh_->Differences(rng_); !f.empty()) return f;
        window_.Refresh(*doc_);
        return window_.Differs(*doc_);
    }

private:
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // The button (else one of the panel's that is enabled), now and then
    // with Esc held from a poll of it on.
    std::string Click(std::optional<Control> button) {
        static const Control buttons[] = {
            Control::Edit,     Control::Match,       Control::SetLateral, Control::ByLen,       Control::Mhname,
            Control::ElvSet,   Control::Gelv,        Control::Region,     Control::Region,      Control::SetArea,
            Control::SetArea,  Control::PackageScan, Control::SetPackage, Control::SetPackage,  Control::GetData,
            Control::Solve,    Control::SetData,     Control::Direct,     Control::DsBlock,     Control::SetDataBlock,
            Control::Latname,  Control::ColorReset,  Control::LargePipes, Control::Main,        Control::ColorZone,
            Control::SetLength, Control::ErrDisplay, Control::DataReset,  Control::GetMh,       Control::UpdateDwg,
            Control::AsbuiltData, Control::InvertColour, Control::Latral, Control::Qsolve};
        std::vector<Control> enabled;
        for (Control c : buttons)
            if (session_.panel.IsEnabled(c)) enabled.push_back(c);
        if (!button && enabled.empty()) return Edit();
        const Control c = button ? *button : enabled[std::size_t(Int(0, int(enabled.size()) - 1))];
        std::string name(SpecOf(c).caption);
        if (c == Control::SetLateral || c == Control::ByLen) session_.panel.Choose(Control::LatnameOptionBox, Int(0, 6));
        if (c == Control::Mhname) session_.panel.Choose(Control::MhnameOptionBox, Int(0, 6));
        if (c == Control::Solve) attributes::testing::EnterSampleCriteria(session_.data);
        if (c != Control::GetData && c != Control::Solve && Chance(0.15)) {
            const long polls = Int(0, 400);
            esc_.HoldAfter(polls);
            name += " (Esc at poll " + std::to_string(polls) + ")";
        }
        session_.Click(c);
        esc_.Release();
        if (std::getenv("TALVO_MODEL_TRACE") && !reporter_.logLines.empty())
            std::printf("  %s | %zu entities\n", reporter_.logLines.back().c_str(), doc_->drawing().entities.size());
        if (c == Control::PackageScan && session_.panel.IsEnabled(Control::PackageBox) && Chance(0.7)) {
            // A package chosen: the drawing takes the text style of its name.
            const int items = int(session_.panel.Box(Control::PackageBox).items.size());
            session_.panel.Choose(Control::PackageBox, Int(0, std::max(0, items - 1)));
            name += ", a package chosen";
        }
        return "click " + name;
    }

    // A random edit of the drawing, or a package outline drawn with its
    // code (and a text style of the code's name, which choosing the
    // package makes current).
    std::string Edit() {
        if (Chance(0.2)) {
            const double x = 1000 + Int(0, 900), y = 1000 + Int(0, 400), w = 60 + Int(0, 300), h = 60 + Int(0, 200);
            cad::CadDoc& d = *doc_;
            d.Layers().Add("Package");
            const double xy[] = {x, y, x + w, y, x + w, y + h, x, y + h};
            cad::LWPolyline outline = d.ModelSpace().AddLightWeightPolyline(xy);
            outline.SetClosed(true);
            outline.SetLayer("Package");
            const std::string code = "P" + std::to_string(Int(1, 5));
            cad::Text text = d.ModelSpace().AddText("PACK=" + code, {x + w / 2, y + h / 2, 0}, 5);
            text.SetLayer("Package");
            d.TextStyles().Add(code);
            return "draw a package outline";
        }
        const std::vector<cad::test::DrawingStep>& all = cad::test::DrawingSteps();
        const cad::test::DrawingStep& step = all[std::size_t(Int(0, int(all.size()) - 1))];
        cad::test::StepNotes notes;
        try {
            step.act(*edits_, notes);
        } catch (const cad::InvalidInput&) {
        }
        return step.name;
    }

    std::mt19937 rng_;
    cad::CadApp host_;
    cad::MemoryReporter reporter_;
    cad::ScriptedPrompter prompter_;
    EscAfter esc_;
    Session session_;
    cad::CadDoc* doc_ = nullptr;
    std::optional<cad::test::RandomDrawing> edits_;
    std::optional<cad::test::FreshLookups> fresh_;
    picture::WindowPicture window_;
    std::size_t shownSeen_ = 0;
    std::size_t roadAt_ = 0;
    std::string midway_;
};

void RunSequence(unsigned seed, int steps) {
    CheckedLookups checked;
    TownSession town(seed);
    ASSERT_EQ(town.Check(), "") << "seed " << seed << ", after Start";
    for (int i = 1; i <= cad::test::SequenceSteps(steps); ++i) {
        const std::string name = town.Step();
        if (std::getenv("TALVO_MODEL_TRACE")) std::printf("step %d: %s\n", i, name.c_str());
        const std::string fault = town.Check();
        ASSERT_EQ(fault, "") << "seed " << seed << ", step " << i << " (" << name << ")";
    }
}

TEST(PanelLookupsModel, TheSmallTown_Seed1) { RunSequence(1, 80); }
TEST(PanelLookupsModel, TheSmallTown_Seed2) { RunSequence(2, 80); }
TEST(PanelLookupsModel, TheSmallTown_Seed3) { RunSequence(3, 80); }

}  // namespace
}  // namespace talvo::app
