// Every command of the panel that polls Esc, stopped on the sample town as
// the engineer would stop it, says so once in the log: "Cancel: <command>
// stopped ..." with what the stop left.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/tests/sample_session.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/text.h"

namespace talvo::app {
namespace {

// Two package outlines over the town, each with its package text.
void DrawPackages(Session& s) {
    cad::CadDoc& doc = *s.doc;
    doc.Layers().Add("Package");
    int code = 1;
    for (double x0 : {900.0, 1500.0}) {
        const std::vector<double> xy = {x0, 900, x0 + 600, 900, x0 + 600, 1600, x0, 1600};
        cad::LWPolyline p = doc.ModelSpace().AddLightWeightPolyline(xy);
        p.SetClosed(true);
        p.SetLayer("Package");
        cad::Text t = doc.ModelSpace().AddText("PACK=" + std::to_string(code++), {x0 + 50, 1550, 0}, 1);
        t.SetLayer("Package");
    }
}

// Yes to the question the command asks first.
void SayYes(Session& s) { static_cast<cad::ScriptedPrompter&>(s.prompter).answers.push_back(cad::Answer::Yes); }

// The records loaded with the engineer's criteria, and then designed.
void Loaded(Session& s) { testing::LoadWithCriteria(s); }
void Designed(Session& s) {
    testing::LoadWithCriteria(s);
    s.Click(Control::Solve);
}
// Designed, with the value box naming the colour of the first line.
void DesignedWithColour(Session& s) {
    Designed(s);
    s.panel.SetText(Control::ValueBox, std::to_string(s.doc->HandleToObject(s.data.LineEntities[1]).Color()));
}

// Clicks `button` with Esc held from its poll `poll`: the lines it logged
// that `isStop` picks, and in `log` all it logged.
std::vector<std::string> ClickStoppedAt(testing::SampleSession& run, Control button, std::int64_t poll,
                                        std::string& log, const std::function<bool(const std::string&)>& isStop) {
    run.reporter.logLines.clear();
    run.esc.HoldFrom(poll);
    run.s.Click(button);
    run.esc.HoldFrom(0);
    std::vector<std::string> stops;
    for (const std::string& l : run.reporter.logLines) {
        log += l + "\n";
        if (isStop(l)) stops.push_back(l);
    }
    return stops;
}

TEST(StopsSaid, EveryCommandStoppedByEscSaysSoOnceWithWhatItLeft) {
    using C = Control;
    const std::vector<C> capture = {C::Start, C::Edit, C::Match};
    const std::vector<C> levelled = {C::Start, C::Edit, C::Match, C::ElvSet, C::Gelv};
    const std::vector<C> loadable = {C::Start, C::Edit, C::Match, C::ElvSet, C::Gelv, C::Region};
    struct Case {
        C button;
        const char* name;                        // as the log names the command
        std::vector<C> road;                     // clicked first, without Esc
        std::int64_t poll;                       // Esc held from this poll of the button's command
        std::function<void(Session&)> prepare;   // the drawing made ready after the road
        const char* says;                        // a part of what the stop says it left
    };
    const Case cases[] = {
        {C::Edit, "Edit", {C::Start}, 10, {}, "run Edit again before Match"},
        // On a levelled town: the pipe numbers Region wrote are erased first.
        {C::Edit, "Edit", loadable, 1, {}, "texts on layer \"SEWER\" erased, as a whole run erases them"},
        // Matched, stopped at its last line data: the links it set back are Match's no more.
        {C::Edit, "Edit", capture, 363, {}, "the links of 64 lines set back as a whole run sets them"},
        {C::Match, "Match", {C::Start, C::Edit}, 10, {}, "the lines keep the links they had"},
        {C::SetLateral, "Set-lateral", capture, 10, {}, "the drawing is as it was"},
        {C::ElvSet, "Elv-set", {C::Start, C::Edit, C::Match, C::SetLateral}, 30, {}, "are as they were"},
        {C::Gelv, "Gelv", {C::Start, C::Edit, C::Match, C::ElvSet}, 30, {}, "run Gelv again"},
        {C::Region, "Region", levelled, 30, {}, "run Region again before Get Data"},
        {C::SetPackage, "Set Package", capture, 20, DrawPackages, "keeps the package it had"},
        {C::PackageScan, ">>", capture, 20, {}, "press >> again"},
        {C::SetLength, "Set Length", capture, 10, {}, "run Set Length again"},
        {C::GetMh, "Get Mh", capture, 10, {}, "run Get Mh again"},
        {C::DataReset, "Data Reset", capture, 10, SayYes, "run Data Reset again"},
        {C::UpdateDwg, "Update DWG", capture, 10, {}, "the drawing is as it was"},
        {C::Project, "Project", loadable, 100, {}, "in its load: the records hold"},
        {C::GetData, "Get Data", loadable, 100, {}, "in its load: the records hold"},
        {C::Solve, "Solve", {}, 10, Loaded, "the lines hold no design until Solve or Qsolve runs to its end"},
        {C::Qsolve, "Qsolve", {}, 10, Designed, "the lines hold no design until Solve or Qsolve runs to its end"},
        {C::Latral, "Latral", {}, 10, Loaded, "the lines hold no design until Solve or Qsolve runs to its end"},
        {C::SetData, "Set Data", {}, 1, Designed, "lines written whole, the others without their labels"},
        {C::DsBlock, "DS Block", {}, 2, DesignedWithColour, "run DS Block again to write them whole"},
        {C::SetDataBlock, "SetDataBlock", {}, 10, Designed, "run SetDataBlock again to write them whole"},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        SCOPED_TRACE(name);
        testing::SampleSession run("stops-said");
        for (C button : c.road) run.s.Click(button);
        if (c.prepare) c.prepare(run.s);
        std::string log;
        const std::vector<std::string> cancels = ClickStoppedAt(
            run, c.button, c.poll, log, [](const std::string& l) { return l.rfind("Cancel", 0) == 0; });
        ASSERT_EQ(cancels.size(), 1u) << log;
        EXPECT_EQ(cancels[0].rfind("Cancel: " + name + " stopped ", 0), 0u) << cancels[0];
        EXPECT_NE(cancels[0].find(c.says), std::string::npos) << cancels[0];
        EXPECT_EQ(run.reporter.status, "Ready") << log;
    }
}

// With the line records loaded, the capture and drawing commands stopped by
// Esc say their stop in one line, and nothing else in the log speaks of a
// stop: Set Package without an outline too, whose run polls only once.
TEST(StopsSaid, WithRecordsLoadedEachStopIsSaidInOneLine) {
    using C = Control;
    struct Case {
        C button;
        std::int64_t poll;
        std::function<void(Session&)> prepare;
    };
    const Case cases[] = {
        {C::ElvSet, 1, {}},      {C::ElvSet, 30, {}},         {C::SetPackage, 1, {}},
        {C::SetPackage, 20, DrawPackages}, {C::Gelv, 30, {}}, {C::Region, 30, {}},
        {C::SetLength, 10, {}},  {C::UpdateDwg, 10, {}},      {C::Edit, 10, {}},
        {C::Match, 10, {}},      {C::SetLateral, 10, {}},
    };
    for (const Case& c : cases) {
        const std::string name = CommandName(c.button);
        SCOPED_TRACE(name + " at poll " + std::to_string(c.poll));
        testing::SampleSession run("stops-said-loaded");
        testing::LoadWithCriteria(run.s);
        ASSERT_GT(run.s.data.LineCount, 0);
        if (c.prepare) c.prepare(run.s);
        std::string log;
        const std::vector<std::string> stops =
            ClickStoppedAt(run, c.button, c.poll, log, [](const std::string& l) {
                return l.find("Cancel") != std::string::npos || l.find("stopped") != std::string::npos;
            });
        ASSERT_EQ(stops.size(), 1u) << log;
        EXPECT_EQ(stops[0].rfind("Cancel: " + name + " stopped ", 0), 0u) << log;
        EXPECT_EQ(log.find(name + "..."), std::string::npos) << "a stop said as an end:\n" << log;
        EXPECT_EQ(run.reporter.status, "Ready") << log;
    }
}

}  // namespace
}  // namespace talvo::app
