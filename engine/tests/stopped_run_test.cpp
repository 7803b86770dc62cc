// A design run gives the lines a design only once it has run to its end.
// Whatever stops it (a check of the tables or criteria, Esc in a pass, a
// ground level or a run-off curve that ends the network pass, a check that
// fails), the lines are left without a design and unsolved, and the log
// says so once, last; after Esc in that line's "Cancel: ..." form, naming
// where the run stopped. A stop by a check leaves the links, paths and sheets
// as they were; a stop before the network pass divides the sheets again
// drops them, whose profile positions stood on the links the run joins
// anew; after it, each of their positions holds a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "model/design_since_load.h"
#include "test_support/engine_fixture.h"

namespace talvo::engine {
namespace {

using testing::Project;

// Main line 1 -> 2 -> 3 (outlet) and a lateral 4 -> 5 joining at the start
// of 3, designed.
void DesignedNetwork(Project& p) {
    p.Add({0, 0, 100, 0, 101.2, 100.8, 0.1});
    p.Add({100, 0, 200, 0, 100.8, 100.4, 0.1});
    p.Add({200, 0, 300, 0, 100.4, 100.0, 0.1});
    p.Add({200, 200, 200, 100, 101.2, 100.8, 0.1});
    p.Add({200, 100, 200, 0, 100.8, 100.4, 0.1});
    ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
    ASSERT_TRUE(p.data.DesignSinceLoad);
    ASSERT_EQ(p.data.SolveState, 2);
    ASSERT_GT(p.data.SheetCount, 0);
}

enum class Command { Solve, Qsolve, Latral };

// What a stop leaves of the profile sheets.
enum class Sheets { Kept, Dropped, Anew };

bool RunCommand(Command c, Project& p, Services& sv) {
    switch (c) {
    case Command::Solve: return Solve(p.data, sv).completed;
    case Command::Qsolve: return Qsolve(p.data, sv).completed;
    case Command::Latral: return Latral(p.data, sv).completed;
    }
    return false;
}

TEST(StoppedRun, LeavesTheLinesWithoutADesignAndSaysSoOnce) {
    // Five lines: the first connection polls 1 to 5, the network pass's
    // connection 6 to 10, the invert calculation from 11 on.
    struct Case {
        const char* name;
        Command command;
        std::function<void(Project&)> spoil;
        std::int64_t escAtPoll;
        const char* cause;     // what the refusals name
        std::string closing;   // the run's last log line
        std::string logged;    // part of a line the stop logs
        Sheets sheets;         // Kept: links and paths as they were too
    };
    auto none = [](Project&) {};
    auto noManningN = [](Project& p) { p.data.DiaTable[2].N = 0; };
    auto noC = [](Project& p) { p.data.Settings.CValue = 0; };
    const std::string solve = model::DesignRunEndedText("Solve", "stopped");
    const Case cases[] = {
        {"a diameter row without n", Command::Solve, noManningN, 0, "Solve stopped", solve,
         "Error in Diameter data: row 2 of the Diameter table: no Manning n", Sheets::Kept},
        {"no run-off coefficient", Command::Solve, noC, 0, "Solve stopped", solve, "Error in criteria", Sheets::Kept},
        {"Latral, no run-off coefficient", Command::Latral, noC, 0, "Latral stopped",
         model::DesignRunEndedText("Latral", "stopped"), "Error in criteria", Sheets::Kept},
        {"Qsolve, no run-off coefficient", Command::Qsolve, noC, 0, "Qsolve stopped",
         model::DesignRunEndedText("Qsolve", "stopped"), "Error in criteria", Sheets::Kept},
        {"Esc in the first connection", Command::Solve, none, 3, "Solve stopped",
         model::DesignRunCancelText("Solve", "in the connection of the lines at line 3 of 5"), "Cancel: Solve",
         Sheets::Dropped},
        {"Esc in the network pass's connection", Command::Solve, none, 8, "Solve stopped",
         model::DesignRunCancelText("Solve", "in the connection of the lines at line 3 of 5"), "Cancel: Solve",
         Sheets::Dropped},
        {"Esc in the invert calculation", Command::Solve, none, 12, "Solve stopped",
         model::DesignRunCancelText("Solve", "in the invert calculation at line 2 of 5"), "Cancel: Solve",
         Sheets::Anew},
        {"a ground level typed as 1", Command::Solve, [](Project& p) { p.Line(2).GrUp = 1; }, 0, "Solve stopped",
         solve, "Gelv error", Sheets::Dropped},
        {"the curve option without points", Command::Solve,
         [](Project& p) { p.data.Settings.IntensityFormula = 3; }, 0, "Solve stopped", solve,
         "Runoff data error  Line 1: line M1-M2: its rainfall intensity cannot be read off", Sheets::Dropped},
        {"Qsolve, Esc at its first poll", Command::Qsolve, none, 1, "Qsolve stopped",
         model::DesignRunCancelText("Qsolve", "in the connection of the lines at line 1 of 5"), "Cancel: Qsolve",
         Sheets::Dropped},
        {"Latral, Esc at its first poll", Command::Latral, none, 1, "Latral stopped",
         model::DesignRunCancelText("Latral", "in the connection of the lines at line 1 of 5"), "Cancel: Latral",
         Sheets::Dropped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        ASSERT_NO_FATAL_FAILURE(DesignedNetwork(p));
        const model::ProjectData designed = p.data;
        c.spoil(p);
        MemoryServices run(c.escAtPoll);
        EXPECT_FALSE(RunCommand(c.command, p, run.services));
        const model::ProjectData& d = p.data;
        EXPECT_FALSE(d.DesignSinceLoad);
        EXPECT_EQ(d.SolveState, 0);
        EXPECT_EQ(model::NoDesignText(d),
                  "The lines hold no design since " + std::string(c.cause) + ": run Solve or Qsolve first");
        const std::vector<std::string>& log = run.reporter.logLines;
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), c.closing);
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& l) { return l.find("hold no design") != std::string::npos; }),
                  1);
        EXPECT_FALSE(std::any_of(log.begin(), log.end(),
                                 [](const std::string& l) { return l.find("failed") != std::string::npos; }));
        // Esc says its stop in that one line; nothing else says "Cancel".
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("Cancel"); }),
                  c.escAtPoll > 0 ? 1 : 0);
        EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                                [&](const std::string& l) { return l.find(c.logged) != std::string::npos; }))
            << c.logged;
        switch (c.sheets) {
        case Sheets::Kept:
            EXPECT_EQ(d.LineLinks, designed.LineLinks);
            EXPECT_EQ(d.PathTable, designed.PathTable);
            EXPECT_EQ(d.SheetList, designed.SheetList);
            EXPECT_EQ(d.SheetCount, designed.SheetCount);
            break;
        case Sheets::Dropped:
            EXPECT_EQ(d.SheetCount, 0);
            EXPECT_TRUE(d.SheetList.empty());
            break;
        case Sheets::Anew:
            ASSERT_GT(d.SheetCount, 0);
            for (const model::ProfileSheet& sheet : d.SheetList)
                for (std::int32_t pos : {sheet.FirstA, sheet.LastA, sheet.FirstB, sheet.LastB})
                    if (pos > 0) {
                        EXPECT_TRUE(d.IsLine(d.LineLinks[static_cast<std::size_t>(pos)].PosLine)) << pos;
                    }
            break;
        }
    }
}

// A check that runs to its end leaves the solved state as it found it, and
// a run that completes after a stop gives the lines their design again.
TEST(StoppedRun, ACompletedRunGivesTheDesignBack) {
    Project p;
    ASSERT_NO_FATAL_FAILURE(DesignedNetwork(p));
    {
        MemoryServices esc(1);
        ASSERT_FALSE(Qsolve(p.data, esc.services).completed);
    }
    ASSERT_TRUE(Qsolve(p.data, p.mem.services).completed) << p.Log();
    EXPECT_TRUE(p.data.DesignSinceLoad);
    EXPECT_EQ(p.data.SolveState, 0) << "no invert calculation since the stop";
    EXPECT_EQ(model::NoDesignText(p.data), std::string(model::kNoDesignSinceLoad));
    ASSERT_TRUE(Latral(p.data, p.mem.services).completed) << p.Log();
    EXPECT_EQ(p.data.SolveState, 2);
    ASSERT_TRUE(Qsolve(p.data, p.mem.services).completed) << p.Log();
    EXPECT_EQ(p.data.SolveState, 2);
    EXPECT_GT(p.data.SheetCount, 0);
}

}  // namespace
}  // namespace talvo::engine
