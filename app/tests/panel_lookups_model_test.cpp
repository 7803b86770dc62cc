// The panel's commands on the small town, clicked in random orders between
// random edits of the drawing, some stopped by Esc part way: after each
// step every look-up the drawing keeps equals one read fresh from its
// records (also now and then while a command runs), the plan picture as
// the window keeps it equals a whole build, and every answer that Region,
// Set Area and Set Package took from their lookup is the drawing's own (the
// lookups check each answer and throw, which the session shows as a
// message). Some edits set up what those commands change under their
// lookups: boundary ends a little apart, doubled boundaries, a zone whose
// block's texts outgrow it, outlines whose block or marker texts cross an
// edge once the command writes them. A failure names the seed, the step's
// number and its name (TALVO_MODEL_STEPS runs longer sequences,
// TALVO_MODEL_TRACE prints the steps).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "app/panel/commands.h"
#include "app/panel/session.h"
#include "attributes/catchment_blocks.h"
#include "attributes/drawing_ops.h"
#include "attributes/plan_lookup.h"
#include "cad/tests/drawing_steps.h"
#include "cad/tests/fresh_lookups.h"
#include "common/rounding.h"
#include "test_support/sample_design.h"
#include "test_support/window_picture.h"
#include "test_support/scratch_dir.h"

namespace talvo::app {
namespace {

// Esc held from the given poll of the next command on; the polls of each
// command counted.
class EscAfter : public cad::EscPoll {
public:
    void Open() override {}
    bool EscPressed() override {
        ++polls_;
        if (left_ >= 0 && left_-- == 0) held_ = true;
        return held_;
    }
    void HoldAfter(long polls) { left_ = polls; }
    // The polls since the last call; Esc released.
    long Release() {
        left_ = -1;
        held_ = false;
        const long polls = polls_;
        polls_ = 0;
        return polls;
    }

private:
    long left_ = -1;
    bool held_ = false;
    long polls_ = 0;
};

// The panel's reporter, which tells when a command shows a new status: a
// moment a command may be watched at.
class WatchedReporter : public cad::MemoryReporter {
public:
    void SetStatus(std::string_view text) override {
        MemoryReporter::SetStatus(text);
        if (onStatus) onStatus(text);
    }
    std::function<void(std::string_view)> onStatus;
};

// While a test runs, the lookups of the commands check their answers.
struct CheckedLookups {
    CheckedLookups() { attributes::CheckLookupAnswers(true); }
    ~CheckedLookups() { attributes::CheckLookupAnswers(false); }
};

class TownSession {
public:
    explicit TownSession(unsigned seed) : rng_(seed), session_(host_, reporter_, prompter_, esc_) {
        const std::filesystem::path folder = ::talvo::scratch::Root() / "lookups-model";
        std::filesystem::create_directories(folder);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        session_.programFolder = folder.string();
        BindCommands(session_);
        doc_ = &host_.Open(TALVO_SOURCE_DIR "/samples/town-network.dxf");
        session_.Click(Control::Start);
        edits_.emplace(*doc_, seed);
        fresh_.emplace(*doc_);
        window_.Refresh(*doc_);
        // While a command runs, the window follows its zooms now and then,
        // and the kept look-ups are read at some of its steps.
        doc_->SetViewListener([this] {
            if (Chance(watching_)) window_.FollowRunningCommand(*doc_);
        });
        reporter_.onStatus = [this](std::string_view status) {
            if (midway_.empty() && Chance(watching_ / 2)) {
                const std::string f = fresh_->Differences(rng_, 0.5);
                if (!f.empty()) midway_ = "at the status \"" + std::string(status) + "\": " + f;
            }
        };
    }
    ~TownSession() { doc_->SetViewListener({}); }

    // One step; its name. Mostly the next button of the engineer's road
    // (taken again from its start once done), else any button, or an edit.
    std::string Step() {
        static const Control road[] = {
            Control::Edit,        Control::Match,      Control::SetLateral, Control::Mhname,  Control::ElvSet,
            Control::Gelv,        Control::Region,     Control::SetArea,    Control::PackageScan,
            Control::SetPackage,  Control::GetData,    Control::Solve,      Control::SetData, Control::Direct,
            Control::DsBlock,     Control::SetDataBlock, Control::Latname,  Control::ColorZone,
            Control::LargePipes,  Control::UpdateDwg};
        const double dice = std::uniform_real_distribution<double>(0, 1)(rng_);
        if (dice < 0.3) return Edit();
        if (dice < 0.42) return Click(std::nullopt);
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
        if (!midway_.empty()) return "part way through the step, " + midway_;
        if (std::string f = fresh_->Differences(rng_); !f.empty()) return f;
        window_.Refresh(*doc_);
        return window_.Differs(*doc_);
    }

    const cad::MemoryReporter& reporter() const { return reporter_; }

private:
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }

    // The button (else one of the panel's that is enabled), now and then
    // with Esc held from one of the polls it made when it last ran whole;
    // a command stopped by Esc is watched closely.
    std::string Click(std::optional<Control> button) {
        static const Control buttons[] = {
            Control::Edit,        Control::Match,       Control::SetLateral, Control::ByLen,       Control::Mhname,
            Control::ElvSet,      Control::Gelv,        Control::Region,     Control::Region,      Control::SetArea,
            Control::SetArea,     Control::PackageScan, Control::SetPackage, Control::SetPackage,  Control::GetData,
            Control::Solve,       Control::SetData,     Control::Direct,     Control::DsBlock,     Control::SetDataBlock,
            Control::Latname,     Control::ColorReset,  Control::LargePipes, Control::Main,        Control::ColorZone,
            Control::SetLength,   Control::ErrDisplay,  Control::DataReset,  Control::GetMh,       Control::UpdateDwg,
            Control::AsbuiltData, Control::InvertColour, Control::Latral,    Control::Qsolve};
        std::vector<Control> enabled;
        for (Control c : buttons)
            if (session_.panel.IsEnabled(c)) enabled.push_back(c);
        if (!button && enabled.empty()) return Edit();
        const Control c = button ? *button : enabled[std::size_t(Int(0, int(enabled.size()) - 1))];
        std::string name(SpecOf(c).caption);
        if (c == Control::SetLateral || c == Control::ByLen) session_.panel.Choose(Control::LatnameOptionBox, Int(0, 6));
        if (c == Control::Mhname) session_.panel.Choose(Control::MhnameOptionBox, Int(0, 6));
        if (c == Control::Solve) attributes::testing::EnterSampleCriteria(session_.data);
        // The naming commands put the drawing back when stopped: most often
        // stopped, late, where they have recoloured, erased and redrawn.
        const bool naming = c == Control::SetLateral || c == Control::ByLen;
        const bool esc = c != Control::GetData && c != Control::Solve && Chance(naming ? 0.5 : 0.2);
        if (esc) {
            const auto last = polls_.find(c);
            const int whole = int(last == polls_.end() ? 400 : std::max(1L, last->second));
            const long polls = Int(naming ? whole * 3 / 4 : 0, whole);
            esc_.HoldAfter(polls);
            name += " (Esc at poll " + std::to_string(polls) + ")";
        }
        watching_ = esc ? 1 : 0.05;
        session_.Click(c);
        watching_ = 0;
        const long polls = esc_.Release();
        if (!esc) polls_[c] = polls;
        if (c == Control::PackageScan && session_.panel.IsEnabled(Control::PackageBox)) {
            // A package chosen: the drawing takes the text style of its
            // name, one other than the current style where there is one.
            const std::vector<std::string>& items = session_.panel.Box(Control::PackageBox).items;
            std::vector<int> restyling;
            for (std::size_t k = 1; k < items.size(); ++k)
                if (doc_->TextStyles().Find(items[k]) && !common::SameName(items[k], doc_->ActiveTextStyle()))
                    restyling.push_back(int(k));
            if (!restyling.empty()) {
                session_.panel.Choose(Control::PackageBox, restyling[std::size_t(Int(0, int(restyling.size()) - 1))]);
                name += ", a package chosen";
            }
        }
        if (std::getenv("TALVO_MODEL_TRACE") && !reporter_.logLines.empty())
            std::printf("  %s | %zu entities\n", reporter_.logLines.back().c_str(), doc_->drawing().entities.size());
        return "click " + name;
    }

    // A random edit of the drawing, or one that sets up what the catchment
    // and package commands change under their lookups.
    std::string Edit() {
        switch (Int(0, 11)) {
        case 0:
        case 7: return NudgeBoundary();
        case 6: return LiftBoundary();
        case 1: return DoubleBoundary();
        case 2: return ThinZone();
        case 3: return NestedOutlines();
        case 4: return PackagesAtAMarker();
        case 5: return PackageOutline();
        default: break;
        }
        return cad::test::AnyStep(*edits_, rng_);
    }

    // A boundary line of Region's layers, or none.
    cad::Line AnyBoundary() {
        std::vector<cad::Line> found;
        for (const cad::Entity& e : doc_->ModelSpace().Entities())
            if (e.Type() == "LINE")
                for (const char* layer : {"area", "Density", "AREA-DENSITY"})
                    if (common::SameName(e.Layer(), layer)) found.emplace_back(e);
        if (found.empty()) return {};
        return found[std::size_t(Int(0, int(found.size()) - 1))];
    }

    // One end of a boundary moved a little off its joint: Region's joint
    // check moves the neighbour's end onto it.
    std::string NudgeBoundary() {
        cad::Line l = AnyBoundary();
        if (!l) return "nothing to nudge";
        const double dx = Real(0.03, 0.1) * (Chance(0.5) ? 1 : -1), dy = Real(0.03, 0.1) * (Chance(0.5) ? 1 : -1);
        if (Chance(0.5)) l.SetStartPoint({l.StartPoint().x + dx, l.StartPoint().y + dy, l.StartPoint().z});
        else l.SetEndPoint({l.EndPoint().x + dx, l.EndPoint().y + dy, l.EndPoint().z});
        return "nudge a boundary line's end";
    }

    // One end of a boundary off the ground: Region lays it down.
    std::string LiftBoundary() {
        cad::Line l = AnyBoundary();
        if (!l) return "nothing to lift";
        l.SetEndPoint({l.EndPoint().x, l.EndPoint().y, Real(0.5, 3)});
        return "lift a boundary line's end";
    }

    // A boundary drawn twice: Region's joint check puts one copy on its
    // scratch layer.
    std::string DoubleBoundary() {
        cad::Line l = AnyBoundary();
        if (!l) return "nothing to double";
        cad::Line copy = doc_->ModelSpace().AddLine(l.StartPoint(), l.EndPoint());
        copy.SetLayer(l.Layer());
        return "double a boundary line";
    }

    // Where the crafted figures go: beside the town, each in a place of its own.
    cad::Point3 FreePlace() {
        ++placed_;
        return {2200.0 + 60.0 * (placed_ % 10), 1000.0 + 60.0 * (placed_ / 10), 0};
    }

    // A zone so narrow that Region's block fits in it until the zone's
    // coefficient, long, is written into the block: pass 3 asks for the
    // blocks inside it after pass 2 wrote that. (Its corners lie apart by
    // more than the joint check's reach, and its one leftmost corner puts
    // the block near it.)
    std::string ThinZone() {
        const cad::Point3 o = FreePlace();
        const cad::Point3 c[4] = {o, {o.x + 0.18, o.y, 0}, {o.x + 0.18, o.y + 0.6, 0}, {o.x + 0.01, o.y + 0.6, 0}};
        doc_->Layers().Add("AREA-DENSITY");
        doc_->Layers().Add("DENSITY");
        for (int k = 0; k < 4; ++k) doc_->ModelSpace().AddLine(c[k], c[(k + 1) % 4]).SetLayer("AREA-DENSITY");
        cad::Text t = doc_->ModelSpace().AddText("C= -123456789012345678", {o.x + 0.04, o.y + 0.4, 0}, 0.004);
        t.SetLayer("DENSITY");
        return "draw a thin density zone";
    }

    // Two catchment outlines, the second round the first, and two blocks
    // in the first; the zone's mean coefficient, longer than either
    // block's own, takes the one near the right edge past both outlines
    // once Set Area writes it.
    std::string NestedOutlines() {
        const cad::Point3 o = FreePlace();
        using attributes::SetAttribute;
        cad::BlockReference near = attributes::InsertCatchmentBlock(*doc_, attributes::kAreaBlock, {o.x + 5, o.y + 5, 0}, 1);
        cad::BlockReference far = attributes::InsertCatchmentBlock(*doc_, attributes::kAreaBlock, {o.x + 1, o.y + 2, 0}, 1);
        for (auto [b, area, c] : {std::tuple{near, "1", "1000000000000"}, {far, "2", "3000000000000"}}) {
            for (auto [tag, text] : {std::pair{"ZONE", "*9"}, {"AREA2", "1"}, {"DEN2S", "1"}}) SetAttribute(b, tag, text);
            SetAttribute(b, "AREA1", area);
            SetAttribute(b, "CVAL1S", c);
        }
        const cad::Box3 before = *near.BoundingBox();
        SetAttribute(near, "CVAL1", attributes::CadNumberText(common::RoundToDecimals((1e12 * 1 + 3e12 * 2) / 3, 2)));
        const cad::Box3 grown = *near.BoundingBox();
        SetAttribute(near, "CVAL1", "");
        const double reach = grown.max.x - before.max.x;
        auto outline = [&](double x0, double y0, double x1, double y1) {
            const double xy[] = {x0, y0, x1, y0, x1, y1, x0, y1};
            cad::LWPolyline p = doc_->ModelSpace().AddLightWeightPolyline(xy);
            p.SetClosed(true);
            doc_->Layers().Add("Area-pline");
            p.SetLayer("Area-pline");
        };
        outline(o.x, o.y, before.max.x + reach / 4, o.y + 10);
        outline(o.x - 5, o.y - 5, before.max.x + reach / 2, o.y + 15);
        return "draw nested catchment outlines round two blocks";
    }

    // Two package outlines at the midpoint of a network line, where Set
    // Package puts its marker: the first round it, the second (drawn after)
    // with its right edge between the ends of the marker's text before and
    // after the first package's code is written into it.
    std::string PackagesAtAMarker() {
        std::vector<cad::Line> lines;
        for (const cad::Entity& e : doc_->ModelSpace().Entities())
            if (e.Type() == "LINE" && common::SameName(e.Layer(), "SEWER")) lines.emplace_back(e);
        if (lines.empty()) return "no line for packages";
        const cad::Line& l = lines[std::size_t(Int(0, int(lines.size()) - 1))];
        const cad::Point3 s = l.StartPoint(), e = l.EndPoint(), m{(s.x + e.x) / 2, (s.y + e.y) / 2, 0};
        // The marker is 0.01 high in the current style: "Pack", then a code of two characters.
        double width = 1;
        if (auto style = doc_->TextStyles().Find(doc_->ActiveTextStyle())) width = style->Width();
        const double edge = 0.8 * 0.01 * width * 3;
        doc_->Layers().Add("Package");
        auto outline = [&](double x0, double y0, double x1, double y1, const std::string& code, cad::Point3 at) {
            const double xy[] = {x0, y0, x1, y0, x1, y1, x0, y1};
            cad::LWPolyline p = doc_->ModelSpace().AddLightWeightPolyline(xy);
            p.SetClosed(true);
            p.SetLayer("Package");
            cad::Text t = doc_->ModelSpace().AddText("PACK=" + code, at, 0.5);
            t.SetLayer("Package");
            doc_->TextStyles().Add(code);   // for the package chosen after a scan
        };
        outline(m.x - 3, m.y - 3, m.x + 3, m.y + 3, "Q1", {m.x + 0.5, m.y + 1, 0});
        outline(m.x - 9, m.y - 9, m.x + edge, m.y + 9, "Q2", {m.x - 8.5, m.y - 8, 0});
        return "draw package outlines at a marker";
    }

    // A package outline with its code (and a text style of the code's
    // name, which choosing the package makes current).
    std::string PackageOutline() {
        const double x = 1000 + Int(0, 900), y = 1000 + Int(0, 400), w = 60 + Int(0, 300), h = 60 + Int(0, 200);
        doc_->Layers().Add("Package");
        const double xy[] = {x, y, x + w, y, x + w, y + h, x, y + h};
        cad::LWPolyline outline = doc_->ModelSpace().AddLightWeightPolyline(xy);
        outline.SetClosed(true);
        outline.SetLayer("Package");
        const std::string code = "P" + std::to_string(Int(1, 5));
        cad::Text text = doc_->ModelSpace().AddText("PACK=" + code, {x + w / 2, y + h / 2, 0}, 5);
        text.SetLayer("Package");
        doc_->TextStyles().Add(code);
        return "draw a package outline";
    }

    std::mt19937 rng_;
    cad::CadApp host_;
    WatchedReporter reporter_;
    cad::ScriptedPrompter prompter_;
    EscAfter esc_;
    Session session_;
    cad::CadDoc* doc_ = nullptr;
    std::optional<cad::test::RandomDrawing> edits_;
    std::optional<cad::test::FreshLookups> fresh_;
    picture::WindowPicture window_;
    std::size_t shownSeen_ = 0;
    std::size_t roadAt_ = 0;
    int placed_ = 0;
    double watching_ = 0;            // the share of a running command's moments watched
    std::map<Control, long> polls_;  // by each button when it last ran whole
    std::string midway_;
};

void RunSequence(unsigned seed, int steps) {
    CheckedLookups checked;
    TownSession town(seed);
    ASSERT_EQ(town.Check(), "") << "seed " << seed << ", after Start";
    for (int i = 1; i <= cad::test::SequenceSteps(steps); ++i) {
        const std::string name = town.Step();
        if (std::getenv("TALVO_MODEL_TRACE")) std::printf("step %d: %s\n", i, name.c_str());
        ASSERT_EQ(town.Check(), "") << "seed " << seed << ", step " << i << " (" << name << ")";
    }
}

TEST(PanelLookupsModel, TheSmallTown_Seed1) { RunSequence(1, 80); }
TEST(PanelLookupsModel, TheSmallTown_Seed2) { RunSequence(2, 80); }
TEST(PanelLookupsModel, TheSmallTown_Seed3) { RunSequence(3, 80); }
TEST(PanelLookupsModel, TheSmallTown_Seed4) { RunSequence(4, 80); }

}  // namespace
}  // namespace talvo::app
