// The times of concentration Set Data writes serve the network they were
// worked out on, joined as it was: after the head of a branch is erased, or
// a branch is joined one manhole lower, Edit, Match, Get Data and Qsolve
// work out the times of the lines below it, and their flows are those of a
// check that works every time out. Lines Set-lateral made anew where they
// lay keep their times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/tests/sample_session.h"
#include "cad/cad.h"
#include "engine/commands.h"

namespace talvo::app {
namespace {

std::string Names(const model::SewerLine& s) {
    return std::string(s.St1.Trimmed()) + "-" + std::string(s.St2.Trimmed());
}

// Down links as the last design left them: the lines entering each line.
std::vector<std::vector<std::int32_t>> Entering(const model::ProjectData& d) {
    std::vector<std::vector<std::int32_t>> in(static_cast<std::size_t>(d.LineCount) + 1);
    for (std::int32_t j = 1; j <= d.LineCount; ++j) {
        const std::int32_t down = d.LineLinks[static_cast<std::size_t>(j)].Down;
        if (down > 0) in[static_cast<std::size_t>(down)].push_back(j);
    }
    return in;
}

// Of the junctions with a trunk of three lines or more below them, the one
// where the slowest branch is slowest ahead of the next one: the line below
// it, and the line that heads into it on that branch.
struct Junction {
    std::int32_t below = 0;
    std::int32_t branch = 0;
};
Junction SlowestBranch(const model::ProjectData& d) {
    const auto in = Entering(d);
    Junction best;
    float lead = 0;
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        std::vector<std::int32_t> lines = in[static_cast<std::size_t>(i)];
        int trunk = 0;
        for (std::int32_t k = i; k > 0 && trunk < 3; k = d.LineLinks[static_cast<std::size_t>(k)].Down) ++trunk;
        if (lines.size() < 2 || trunk < 3) continue;
        auto time = [&](std::int32_t j) { return d.SewerLines[static_cast<std::size_t>(j)].CT; };
        std::sort(lines.begin(), lines.end(), [&](std::int32_t a, std::int32_t b) { return time(a) > time(b); });
        if (time(lines[0]) - time(lines[1]) > lead) {
            lead = time(lines[0]) - time(lines[1]);
            best = {i, lines[0]};
        }
    }
    return best;
}

TEST(StoredTimes, AfterABranchIsErasedTheLinesBelowTakeTheTimesOfTheirNetwork) {
    testing::SampleSession sample("erased-branch");
    Session& s = sample.s;
    testing::DesignAndSetData(sample);
    const model::ProjectData designed = s.data;
    std::map<model::EntityHandle, float> designedTime;
    for (std::int32_t i = 1; i <= designed.LineCount; ++i)
        designedTime[designed.LineEntities[static_cast<std::size_t>(i)]] =
            designed.SewerLines[static_cast<std::size_t>(i)].CT;
    const Junction j = SlowestBranch(designed);
    ASSERT_GT(j.below, 0);

    // The branch: every line whose flow reaches the junction through it.
    const auto in = Entering(designed);
    std::vector<std::int32_t> branch{j.branch};
    for (std::size_t k = 0; k < branch.size(); ++k)
        for (std::int32_t up : in[static_cast<std::size_t>(branch[k])]) branch.push_back(up);
    // The lines below it, down to the outlet, by their entities.
    std::set<model::EntityHandle> trunk;
    for (std::int32_t i = j.below; i > 0; i = designed.LineLinks[static_cast<std::size_t>(i)].Down)
        trunk.insert(designed.LineEntities[static_cast<std::size_t>(i)]);
    const model::EntityHandle junction = designed.LineEntities[static_cast<std::size_t>(j.below)];
    for (std::int32_t b : branch)
        cad::Entity(s.doc->HandleToObject(designed.LineEntities[static_cast<std::size_t>(b)])).Erase();

    for (Control c : {Control::Edit, Control::Match, Control::GetData}) s.Click(c);
    ASSERT_EQ(s.data.LineCount, designed.LineCount - static_cast<std::int32_t>(branch.size()));
    attributes::testing::EnterSampleCriteria(s.data);
    // The check with every time worked out, as after a load of a drawing that keeps none.
    model::ProjectData workedOut = s.data;
    for (std::int32_t i = 1; i <= workedOut.LineCount; ++i) workedOut.SewerLines[static_cast<std::size_t>(i)].CT = 0;
    engine::MemoryServices reference;
    ASSERT_TRUE(engine::Qsolve(workedOut, reference.services).completed) << reference.reporter.log;

    sample.reporter.logLines.clear();
    s.Click(Control::Qsolve);
    ASSERT_TRUE(s.data.DesignSinceLoad) << sample.reporter.log;
    const std::string said = "Qsolve: " + std::to_string(trunk.size()) +
                             " lines have a time of concentration from a design of another network upstream";
    EXPECT_TRUE(std::any_of(sample.reporter.logLines.begin(), sample.reporter.logLines.end(),
                            [&](const std::string& l) { return l.rfind(said, 0) == 0; }))
        << sample.reporter.log;
    std::size_t below = 0;
    for (std::int32_t i = 1; i <= s.data.LineCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const model::SewerLine& line = s.data.SewerLines[k];
        const model::EntityHandle h = s.data.LineEntities[k];
        SCOPED_TRACE(Names(line));
        if (!trunk.count(h)) {
            // Above the branch's junction nothing changed: the design's time stays.
            EXPECT_EQ(line.CT, designedTime.at(h));
            continue;
        }
        ++below;
        const float qd = s.data.LineResults[k].Qd, want = workedOut.LineResults[k].Qd;
        EXPECT_LE(std::fabs(qd - want), 0.01f * want) << qd << " l/s against " << want << " l/s";
        if (h == junction) EXPECT_LT(line.CT, designedTime.at(h)) << "the branch that is gone was the slowest";
    }
    EXPECT_EQ(below, trunk.size());
}

// A line's ends as the records hold them.
using Ends = std::tuple<float, float, float, float>;
Ends EndsOf(const model::SewerLine& s) { return {s.X1, s.Y1, s.X2, s.Y2}; }

// The design's time of each line, by its ends.
std::map<Ends, float> TimesByEnds(const model::ProjectData& d) {
    std::map<Ends, float> out;
    for (std::int32_t i = 1; i <= d.LineCount; ++i)
        out[EndsOf(d.SewerLines[static_cast<std::size_t>(i)])] = d.SewerLines[static_cast<std::size_t>(i)].CT;
    return out;
}

TEST(StoredTimes, ABranchJoinedOneManholeLowerGivesTheLinesBelowTheirFlowsAfresh) {
    testing::SampleSession sample("rejoined-branch");
    Session& s = sample.s;
    testing::DesignAndSetData(sample);
    const model::ProjectData designed = s.data;
    const Junction j = SlowestBranch(designed);
    ASSERT_GT(j.below, 0);
    const std::int32_t lower = designed.LineLinks[static_cast<std::size_t>(j.below)].Down;
    ASSERT_GT(lower, 0);

    // The slowest branch's last line now ends where the line below its
    // junction ends: at the next manhole down, the same lines above it.
    const model::SewerLine& below = designed.SewerLines[static_cast<std::size_t>(j.below)];
    cad::Line moved(s.doc->HandleToObject(designed.LineEntities[static_cast<std::size_t>(j.branch)]));
    const cad::Line belowLine(s.doc->HandleToObject(designed.LineEntities[static_cast<std::size_t>(j.below)]));
    moved.SetEndPoint(belowLine.EndPoint());
    const Ends movedEnds{designed.SewerLines[static_cast<std::size_t>(j.branch)].X1,
                         designed.SewerLines[static_cast<std::size_t>(j.branch)].Y1, below.X2, below.Y2};
    // The lines whose network changed: the re-joined line, the line it
    // left and every line below, by their ends.
    std::set<Ends> changed{movedEnds};
    for (std::int32_t i = j.below; i > 0; i = designed.LineLinks[static_cast<std::size_t>(i)].Down)
        changed.insert(EndsOf(designed.SewerLines[static_cast<std::size_t>(i)]));

    for (Control c : {Control::Edit, Control::Match, Control::GetData}) s.Click(c);
    ASSERT_EQ(s.data.LineCount, designed.LineCount) << sample.reporter.log;
    attributes::testing::EnterSampleCriteria(s.data);
    model::ProjectData workedOut = s.data;
    for (std::int32_t i = 1; i <= workedOut.LineCount; ++i) workedOut.SewerLines[static_cast<std::size_t>(i)].CT = 0;
    engine::MemoryServices reference;
    ASSERT_TRUE(engine::Qsolve(workedOut, reference.services).completed) << reference.reporter.log;

    s.Click(Control::Qsolve);
    ASSERT_TRUE(s.data.DesignSinceLoad) << sample.reporter.log;
    const std::map<Ends, float> designedTime = TimesByEnds(designed);
    std::size_t found = 0;
    for (std::int32_t i = 1; i <= s.data.LineCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const model::SewerLine& line = s.data.SewerLines[k];
        SCOPED_TRACE(Names(line));
        if (!changed.count(EndsOf(line))) {
            EXPECT_EQ(line.CT, designedTime.at(EndsOf(line))) << "nothing above it changed";
            continue;
        }
        ++found;
        const float qd = s.data.LineResults[k].Qd, want = workedOut.LineResults[k].Qd;
        EXPECT_LE(std::fabs(qd - want), 0.005f * want) << qd << " l/s against " << want << " l/s";
    }
    EXPECT_EQ(found, changed.size());
}

TEST(StoredTimes, SetLateralOnAnUnchangedNetworkKeepsEveryTime) {
    testing::SampleSession sample("recreated-network");
    Session& s = sample.s;
    testing::DesignAndSetData(sample);
    const std::map<Ends, float> designedTime = TimesByEnds(s.data);
    const std::vector<model::EntityHandle> before(s.data.LineEntities.begin() + 1,
                                                  s.data.LineEntities.begin() + 1 + s.data.LineCount);

    for (Control c : {Control::SetLateral, Control::GetData}) s.Click(c);
    ASSERT_EQ(static_cast<std::size_t>(s.data.LineCount), designedTime.size()) << sample.reporter.log;
    // Every line is a new entity.
    for (std::int32_t i = 1; i <= s.data.LineCount; ++i)
        ASSERT_EQ(std::count(before.begin(), before.end(), s.data.LineEntities[static_cast<std::size_t>(i)]), 0);
    attributes::testing::EnterSampleCriteria(s.data);
    sample.reporter.logLines.clear();
    s.Click(Control::Qsolve);
    ASSERT_TRUE(s.data.DesignSinceLoad) << sample.reporter.log;
    for (const std::string& l : sample.reporter.logLines)
        EXPECT_EQ(l.find("time of concentration"), std::string::npos) << l;
    for (std::int32_t i = 1; i <= s.data.LineCount; ++i) {
        const model::SewerLine& line = s.data.SewerLines[static_cast<std::size_t>(i)];
        EXPECT_EQ(line.CT, designedTime.at(EndsOf(line))) << Names(line);
    }
}

}  // namespace
}  // namespace talvo::app
