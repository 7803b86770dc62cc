// A time of concentration a design gave a line serves the network it was
// worked out on: a check after a load keeps it while the lines above the
// line are the ones they were, joined as they were, and works it out where
// they are not, saying for how many lines. Lines made anew where they lay
// are the ones they were.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "test_support/engine_fixture.h"

namespace talvo::engine {
namespace {

using testing::LineSpec;
using testing::Project;

// Branch A (two lines) and branch B (one line) join at J above a trunk of
// two lines down to the outlet; each line known by its entity handle.
struct Line {
    std::uint64_t handle;
    LineSpec spec;
};
const std::vector<Line> kTown = {
    {0x11, {0, 200, 100, 200, 102.0, 101.6, 0.2, "", "", "A1", "A2"}},
    {0x12, {100, 200, 200, 100, 101.6, 101.2, 0.2, "", "", "A2", "J"}},
    {0x13, {300, 200, 200, 100, 101.6, 101.2, 0.1, "", "", "B1", "J"}},
    {0x14, {200, 100, 200, 0, 101.2, 100.8, 0.2, "", "", "J", "T"}},
    {0x15, {200, 0, 300, 0, 100.8, 100.4, 0.2, "", "", "T", "OUT"}},
};

// What a load gives of the design: the lines as they lie now, in the order
// given, each with its designed data, its time and the print stored beside
// it.
struct Stored {
    model::SewerLine line;
    float time = 0;
    std::uint32_t network = 0;
};
void Load(Project& p, const std::vector<Line>& lines, const std::map<std::uint64_t, Stored>& stored) {
    for (const Line& l : lines) {
        const std::int32_t i = p.Add(l.spec);
        p.data.LineEntities[static_cast<std::size_t>(i)] = l.handle;
        const model::SewerLine lies = p.Line(i);
        model::SewerLine& s = p.Line(i);
        s = stored.at(l.handle).line;
        s.X1 = lies.X1, s.Y1 = lies.Y1, s.X2 = lies.X2, s.Y2 = lies.Y2;
        s.Len = lies.Len, s.GrUp = lies.GrUp, s.GrDown = lies.GrDown, s.St2 = lies.St2;
        s.CT = stored.at(l.handle).time;
        s.TimeNetwork = stored.at(l.handle).network;
    }
}

TEST(StoredTimes, AStoredTimeServesOnlyTheNetworkAboveItsLine) {
    Project designed;
    for (const Line& l : kTown) designed.data.LineEntities[static_cast<std::size_t>(designed.Add(l.spec))] = l.handle;
    ASSERT_TRUE(Solve(designed.data, designed.mem.services).completed) << designed.Log();
    std::map<std::uint64_t, Stored> stored;
    for (std::int32_t i = 1; i <= designed.data.LineCount; ++i) {
        const model::SewerLine& s = designed.Line(i);
        ASSERT_GT(s.CT, 0);
        ASSERT_NE(s.TimeNetwork, 0u);
        stored[kTown[static_cast<std::size_t>(i - 1)].handle] = {s, s.CT, s.TimeNetwork};
    }
    std::map<std::uint64_t, Stored> unrecorded = stored;
    for (auto& [handle, s] : unrecorded) s.network = 0;

    struct Case {
        const char* name;
        std::vector<Line> lines;
        std::map<std::uint64_t, Stored> stored;
        std::vector<std::uint64_t> workedOut;  // the lines whose time the check works out
        const char* logged;                    // what the log says of them; none when nothing is
    };
    const std::vector<Line> reversed(kTown.rbegin(), kTown.rend());
    const std::vector<Line> withoutHead(kTown.begin() + 1, kTown.end());
    std::vector<Line> joinedElsewhere = kTown;
    // B1 now joins at T: J's lines lose it, and T's take it joined otherwise.
    joinedElsewhere[2].spec.x2 = 200;
    joinedElsewhere[2].spec.y2 = 0;
    joinedElsewhere[2].spec.grDown = 100.8;
    joinedElsewhere[2].spec.st2 = "T";
    // A1 drawn 600 m longer upstream: every line its flow reaches.
    std::vector<Line> drawnLonger = kTown;
    drawnLonger[0].spec.x1 = -600;
    // Every line made anew where it lay, as Set-lateral makes them: new
    // entities carrying the data of the old.
    std::vector<Line> recreated = kTown;
    std::map<std::uint64_t, Stored> recreatedStored;
    for (Line& l : recreated) {
        recreatedStored[l.handle + 0x100] = stored.at(l.handle);
        l.handle += 0x100;
    }
    const std::vector<Case> cases = {
        {"the same network, loaded in another order", reversed, stored, {}, nullptr},
        {"the same network re-created", recreated, recreatedStored, {}, nullptr},
        {"the head of branch A erased",
         withoutHead,
         stored,
         {0x12, 0x14, 0x15},
         "Qsolve: 3 lines have a time of concentration from a design of another network upstream (lines erased, "
         "added or joined otherwise since): their times are worked out from the inlet time and the travel time "
         "down the path, at the sizes and slopes as they stand"},
        {"branch B joined lower down",
         joinedElsewhere,
         stored,
         {0x13, 0x14, 0x15},
         "Qsolve: 3 lines have a time of concentration from a design of another network upstream"},
        {"a line above drawn longer",
         drawnLonger,
         stored,
         {0x11, 0x12, 0x14, 0x15},
         "Qsolve: 4 lines have a time of concentration from a design of another network upstream"},
        {"times stored without their network",
         kTown,
         unrecorded,
         {0x11, 0x12, 0x13, 0x14, 0x15},
         "Qsolve: 5 lines have a time of concentration stored without the network upstream that it was worked out "
         "for: their times are worked out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        Load(p, c.lines, c.stored);
        ASSERT_TRUE(Qsolve(p.data, p.mem.services).completed) << p.Log();
        if (c.logged) {
            EXPECT_TRUE(p.Logged(c.logged)) << p.Log();
        } else {
            EXPECT_FALSE(p.Logged("time of concentration")) << p.Log();
        }
        for (std::int32_t i = 1; i <= p.data.LineCount; ++i) {
            const std::uint64_t handle = p.data.LineEntities[static_cast<std::size_t>(i)];
            SCOPED_TRACE(p.Line(i).St1.Trimmed());
            const bool workedOut = std::find(c.workedOut.begin(), c.workedOut.end(), handle) != c.workedOut.end();
            EXPECT_EQ(p.data.DesignTime(i) == 0, workedOut);
            // A worked-out time is the check's own; a kept one is the design's to the bit.
            if (!workedOut) EXPECT_EQ(p.Line(i).CT, c.stored.at(handle).time);
        }
        // The next check keeps to what this one found.
        p.mem.reporter.logLines.clear();
        ASSERT_TRUE(Qsolve(p.data, p.mem.services).completed) << p.Log();
        EXPECT_FALSE(p.Logged("another network")) << p.Log();
    }
}

// Times given in the session by a design stay, whatever is typed since: a
// check keeps them as it always has.
TEST(StoredTimes, TypedValuesKeepTheDesignsTimes) {
    Project p;
    for (const Line& l : kTown) p.data.LineEntities[static_cast<std::size_t>(p.Add(l.spec))] = l.handle;
    ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
    std::vector<float> times;
    for (std::int32_t i = 1; i <= p.data.LineCount; ++i) times.push_back(p.Line(i).CT);
    p.Line(4).Dia = 400;
    p.Line(2).Len = 180;
    ASSERT_TRUE(Qsolve(p.data, p.mem.services).completed) << p.Log();
    EXPECT_FALSE(p.Logged("time of concentration")) << p.Log();
    for (std::int32_t i = 1; i <= p.data.LineCount; ++i)
        EXPECT_EQ(p.Line(i).CT, times[static_cast<std::size_t>(i - 1)]) << i;
}

}  // namespace
}  // namespace talvo::engine
