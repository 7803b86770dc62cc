// Designs that break their own criteria are reported after Solve and
// Qsolve, line by line with the manhole names, and Qsolve fails on sizes
// that cannot carry their flow.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "engine/criteria_check.h"
#include "test_support/engine_fixture.h"

namespace talvo::engine {
namespace {

using testing::Project;

// A chain A-B-C-D of three 100 m lines, ground falling 0.4 m a line.
void Chain(Project& p, double area = 0.1) {
    p.Add({0, 0, 100, 0, 101.2, 100.8, area, "", "", "A"});
    p.Add({100, 0, 200, 0, 100.8, 100.4, area, "", "", "B"});
    p.Add({200, 0, 300, 0, 100.4, 100.0, area, "", "", "C", "D"});
}

// The same chain laid as existing pipes of `dia` at slope 0.004, cover 1.2 m.
void ExistingChain(Project& p, double dia, double area) {
    Chain(p, area);
    for (std::int32_t i = 1; i <= 3; ++i) {
        p.Line(i).Status = "E";
        p.Line(i).Dia = static_cast<float>(dia);
        p.Line(i).Slope = 0.004f;
        p.Line(i).InvUp = static_cast<float>(p.Line(i).GrUp - 1.2 - dia / 1000);
    }
}

TEST(Criteria, AGoodDesignSaysAllHold) {
    Project p;
    Chain(p);
    ASSERT_TRUE(Solve(p.data, p.mem.services).completed);
    EXPECT_EQ(p.mem.reporter.logLines.back(), "All lines hold the design criteria") << p.Log();
    EXPECT_TRUE(p.mem.marks.markers.empty());
    const float times[] = {p.Line(1).CT, p.Line(2).CT, p.Line(3).CT};
    ASSERT_TRUE(Qsolve(p.data, p.mem.services).completed) << p.Log();
    EXPECT_TRUE(p.Logged("All lines hold the design criteria"));
    // The design gave every line its time: the check works none out and keeps them.
    EXPECT_FALSE(p.Logged("time of concentration")) << p.Log();
    for (std::int32_t i = 1; i <= 3; ++i) EXPECT_EQ(p.Line(i).CT, times[i - 1]) << i;
    EXPECT_EQ(p.mem.reporter.logLines.back(), "Qsolve...");
}

// Each broken criterion on a small network: what the log says about which
// line, the marker's colour, and whether Qsolve fails on it.
TEST(Criteria, EachBreakIsLoggedByNameAndMarked) {
    struct Case {
        const char* name;
        std::function<void(Project&)> build;
        const char* logged;       // part of the line's log text
        std::int32_t line;
        int code;
        bool qsolveFails;
        const char* summary = "1 line breaks the design criteria";
    };
    const std::vector<Case> cases = {
        {"overloaded", [](Project& p) { ExistingChain(p, 200, 0.06); },
         "line 3 (C-D): flow 25.0 l/s is 1.21 times its full-bore capacity 20.7 l/s", 3, kMarkOverCapacity, true},
        {"depth ratio", [](Project& p) { ExistingChain(p, 300, 0.1445); }, "line 3 (C-D): y/D 0.8", 3,
         kMarkDepthRatio, false},
        {"velocity",
         [](Project& p) {
             ExistingChain(p, 300, 0.1);
             for (int k = 1; k <= 4; ++k) p.data.DiaTable[static_cast<std::size_t>(k)].MaxVel = 0.5f;
         },
         "line 3 (C-D): velocity 0.93 m/s above the limit 0.50 m/s of 300 mm", 3, kMarkVelocity, false,
         "3 lines break the design criteria"},
        {"crown above ground",
         [](Project& p) {
             ExistingChain(p, 300, 0.1);
             p.Line(3).GrDown = 98.5f;
         },
         "crown 0.30 m above the ground at D", 3, kMarkCover, false},
        {"cover",
         [](Project& p) {
             ExistingChain(p, 300, 0.1);
             p.Line(1).InvUp = 100.5f;
         },
         "cover 0.40 m below the minimum 1.20 m at A", 1, kMarkCover, false},
        {"no size",
         [](Project& p) {
             ExistingChain(p, 300, 0.1);
             p.Line(2).Dia = 0;
         },
         "line 2 (B-C): existing line without a size: type its size", 2, kMarkNoSize, true},
        {"beyond the table",
         [](Project& p) {
             ExistingChain(p, 300, 0.1);
             p.Line(2).Dia = 600;
         },
         "size 600 lies beyond the table's last row", 2, kMarkNoSize, true},
        {"no ground",
         [](Project& p) {
             ExistingChain(p, 300, 0.1);
             p.Line(3).GrDown = 0;
         },
         "line 3 (C-D): no ground level at D", 3, kMarkNoGround, false},
        {"no ground, the manhole name read from a file padded with NULs",
         [](Project& p) {
             ExistingChain(p, 300, 0.1);
             p.Line(3).St2.chars = {'D', '\0', '\0', '\0', '\0', '\0', '\0', '\0'};
             p.Line(3).GrDown = 0;
         },
         "line 3 (C-D): no ground level at D", 3, kMarkNoGround, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        c.build(p);
        const bool passed = Qsolve(p.data, p.mem.services).completed;
        EXPECT_TRUE(p.Logged(c.logged)) << p.Log();
        EXPECT_EQ(p.Log().find('\0'), std::string::npos) << p.Log();
        EXPECT_TRUE(p.Logged("Criteria: line " + std::to_string(c.line) + " (")) << p.Log();
        EXPECT_TRUE(p.Logged(c.summary)) << p.Log();
        EXPECT_EQ(passed, !c.qsolveFails) << p.Log();
        const auto& m = p.mem.marks.markers;
        EXPECT_TRUE(std::any_of(m.begin(), m.end(), [&](const auto& k) { return k.line == c.line && k.code == c.code; }));
        // The check only reads: the design values stay.
        EXPECT_EQ(p.data.SolveMode, "D");
    }
}

TEST(Criteria, SolveWithoutLargeEnoughPipesSaysSoAndQsolveFails) {
    Project p;
    Chain(p, 3.0);   // some 4000 l/s where the largest pipe is 400 mm
    Solve(p.data, p.mem.services);
    EXPECT_TRUE(p.Logged("Criteria: line 3 (C-D)")) << p.Log();
    EXPECT_FALSE(p.Logged("All lines hold")) << p.Log();
    EXPECT_FALSE(Qsolve(p.data, p.mem.services).completed);
    EXPECT_TRUE(p.Logged("Qsolve failed") || p.Logged("Qsolve stopped at line")) << p.Log();
}

TEST(Criteria, ADrawingWithoutCatchmentsIsNotAQuietSuccess) {
    Project p;
    Chain(p, 0);
    Solve(p.data, p.mem.services);
    EXPECT_TRUE(p.Logged("Solve: no line carries a design flow")) << p.Log();
}

// A line no design gave a time of concentration takes the design's: its
// inlet time, or the time of the line above, and its travel time at the
// velocity of its size and slope.
TEST(Criteria, QsolveWorksOutTheTimesNoDesignLeft) {
    Project p;
    ExistingChain(p, 300, 0.1);
    ASSERT_TRUE(Qsolve(p.data, p.mem.services).completed) << p.Log();
    EXPECT_TRUE(p.Logged("Qsolve: no design before it: every line's time of concentration is worked out")) << p.Log();
    double start = 10;
    for (std::int32_t i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        start += p.Line(i).Len / p.Result(i).Vd / 60;
        EXPECT_NEAR(p.Line(i).CT, start, 1e-4 * start);
    }

    // One line without a time among lines a design timed.
    ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
    const float designed = p.Line(2).CT;
    p.Line(2).CT = 0;
    const auto& log = p.mem.reporter.logLines;
    const std::size_t before = log.size();
    ASSERT_TRUE(Qsolve(p.data, p.mem.services).completed) << p.Log();
    EXPECT_TRUE(
        p.Logged("Qsolve: 1 line has no time of concentration from a design: its time is worked out from the "
                 "inlet time and the travel time down the path"))
        << p.Log();
    EXPECT_EQ(p.Line(2).CT, designed);
    // Only that line's time is worked out: this check says so once.
    EXPECT_EQ(std::count_if(log.begin() + static_cast<std::ptrdiff_t>(before), log.end(),
                            [](const std::string& l) { return l.find("time of concentration") != std::string::npos; }),
              1)
        << p.Log();
    EXPECT_EQ(log.back(), "Qsolve...");
}

// An existing chain with four lines into B.
void OverfullJunction(Project& p) {
    ExistingChain(p, 300, 0.1);
    for (double y : {100.0, -100.0, 50.0}) {
        const std::int32_t i = p.Add({100, y, 100, 0, 101.2, 100.8, 0.1});
        p.Line(i).Status = "E";
        p.Line(i).Dia = 300;
        p.Line(i).Slope = 0.004f;
        p.Line(i).InvUp = 99.7f;
    }
}

TEST(Criteria, QsolveFailsAfterAnOverfullJunction) {
    Project p;
    OverfullJunction(p);
    EXPECT_FALSE(Qsolve(p.data, p.mem.services).completed);
    EXPECT_TRUE(p.Logged("Qsolve failed")) << p.Log();
    EXPECT_TRUE(p.Logged("Error#44")) << p.Log();
}

// Latral's log never ends on its name alone: a stopped pass says so.
TEST(Criteria, LatralSaysItStoppedAfterAnOverfullJunction) {
    Project p;
    OverfullJunction(p);
    EXPECT_FALSE(Latral(p.data, p.mem.services).completed);
    EXPECT_EQ(p.mem.reporter.logLines.back(),
              "Latral stopped: a junction has more than three incoming lines (Error#44): the lines hold no design "
              "until Solve or Qsolve runs to its end")
        << p.Log();
}

TEST(Criteria, QsolveStopFlagSaysWhatHappened) {
    Project p;
    p.Add({0, 0, 100, 0, 101.2, 100.8, 0.1, "", "", "A"});
    p.Add({100, 0, 200, 0, 100.8, 100.4, 0.1, "", "", "B"});
    p.Add({200, 0, 300, 0, 100.4, 100.0, 5.0, "", "", "C", "D"});
    Solve(p.data, p.mem.services);
    // The walk from line 1 ends on the outlet line that no size carries.
    EXPECT_FALSE(Qsolve(p.data, p.mem.services).completed);
    // It names the line that gave up, not the one whose walk reached it.
    EXPECT_TRUE(p.Logged("Qsolve stopped at line 3 (C-D): no pipe size of the table carries its flow")) << p.Log();
    EXPECT_FALSE(p.Logged("line 1 (A-B)")) << p.Log();
    EXPECT_EQ(p.data.StopFlag, "err");
}

// Every line loaded, an added inflow typed for a package designed alone
// counts the entering line's flow twice, and the doubled flow may be what no
// size carries: a Qsolve that stops before its check still names the line
// with both flows.
TEST(Criteria, AQsolveStoppedByAFlowNoSizeCarriesNamesAnInflowCountedTwice) {
    Project p;
    p.Add({0, 0, 100, 0, 101.2, 100.8, 0.1, "", "", "A"});
    p.Add({100, 0, 200, 0, 100.8, 100.4, 0.1, "", "", "B"});
    p.Add({200, 0, 300, 0, 100.4, 100.0, 0.1, "", "", "C", "D"});
    for (std::int32_t i = 1; i <= 3; ++i) p.Line(i).Package = i < 3 ? 1 : 2;
    ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
    p.Line(3).QaddSub = 20000;
    EXPECT_FALSE(Qsolve(p.data, p.mem.services).completed);
    EXPECT_TRUE(p.Logged("line C-D receives B-C of package 1, which brings ")) << p.Log();
    EXPECT_TRUE(p.Logged("Qsolve stopped at line 3 (C-D): no pipe size of the table carries its flow; 1 line carries "
                         "an added inflow besides the flow of a line of another package (named above)"))
        << p.Log();
}

// A line leaving its upstream manhole above a line entering it, main or
// side, is named by Solve, Qsolve and Latral with the height, and marked;
// a lift ("L") leaves it so on purpose.
TEST(Criteria, AJunctionWhereWaterWouldFlowUphillIsNamed) {
    // Existing lines: line 2 leaves B at 99.30, as line 1 enters it; the
    // side line 4 enters B at 99.00.
    auto build = [](Project& p, const char* code) {
        ExistingChain(p, 300, 0.1);
        const std::int32_t side = p.Add({100, 100, 100, 0, 101.0, 100.8, 0, "E", "", "S", "B"});
        p.Line(side).Dia = 300;
        p.Line(side).Slope = 0.004f;
        p.Line(side).InvUp = 99.4f;
        p.Line(2).Status = code;
    };
    const std::string named = "Criteria: line 2 (B-C): its invert at B lies 0.30 m above that of line 4 (S-B) "
                              "entering there: water would flow uphill";
    for (const char* command : {"Solve", "Qsolve", "Latral"}) {
        SCOPED_TRACE(command);
        Project p;
        build(p, "E");
        if (std::string(command) == "Solve") Solve(p.data, p.mem.services);
        if (std::string(command) == "Qsolve") Qsolve(p.data, p.mem.services);
        if (std::string(command) == "Latral") Latral(p.data, p.mem.services);
        EXPECT_EQ(p.mem.reporter.logLines.front(), command) << p.Log();
        EXPECT_TRUE(p.Logged(named)) << p.Log();
        EXPECT_FALSE(p.Logged("line 1 (A-B) entering")) << p.Log();
        EXPECT_TRUE(p.Logged("1 line breaks the design criteria")) << p.Log();
        const auto& m = p.mem.marks.markers;
        EXPECT_TRUE(std::any_of(m.begin(), m.end(), [](const auto& k) { return k.line == 2 && k.code == kMarkUphill; }));
    }
    Project lift;
    build(lift, "EL");
    Solve(lift.data, lift.mem.services);
    EXPECT_FALSE(lift.Logged("water would flow uphill")) << lift.Log();
}

// A minimum depth of 0 breaks nothing (the method lays the crown at ground
// level), but the summary counts such lines and the log names them; a
// depth above 10 m counts as none, as the design takes it.
TEST(Criteria, LinesWithoutMinimumCoverAreCountedAndNamed) {
    struct Case {
        std::vector<float> mindep;
        const char* summary;
        const char* named;   // nullptr: no such log line
    };
    const Case cases[] = {
        {{1.2f, 1.2f, 1.2f}, "All lines hold the design criteria", nullptr},
        {{0, 1.2f, 1.2f}, "All lines hold the design criteria; 1 line has no minimum cover (minimum depth 0)", ": A-B"},
        // Taken as none by the design, whose flattening still stops short
        // of line 3's cover at C.
        {{1.2f, 15, 1.2f}, "All lines hold the design criteria; 1 line has no minimum cover (minimum depth 0)", ": B-C"},
        {{0, 0, 0}, "All lines hold the design criteria; 3 lines have no minimum cover (minimum depth 0)",
         ": A-B, B-C, C-D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        Project p;
        Chain(p);
        for (std::int32_t i = 1; i <= 3; ++i) p.Line(i).Mindep = c.mindep[static_cast<std::size_t>(i - 1)];
        ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
        EXPECT_EQ(p.mem.reporter.logLines.back(), c.summary) << p.Log();
        EXPECT_EQ(p.Logged("No minimum cover"), c.named != nullptr) << p.Log();
        if (c.named) {
            EXPECT_TRUE(p.Logged(std::string("No minimum cover (minimum depth 0, item 11 of the line data; the SEWER "
                                              "table's Mindep)") + c.named))
                << p.Log();
        }
    }
}

// A line of zero length, or one whose design divided by zero, is a broken
// line named by its manholes: the summary never says all hold, after Solve
// or Qsolve.
TEST(Criteria, ZeroLengthAndFailedDivisionsBreakTheCriteria) {
    for (const bool qsolve : {false, true}) {
        SCOPED_TRACE(qsolve ? "Qsolve" : "Solve");
        Project p;
        Chain(p);
        if (qsolve) {
            ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
        }
        p.mem.reporter.logLines.clear();
        p.Line(2).Len = 0;
        if (qsolve)
            Qsolve(p.data, p.mem.services);
        else
            Solve(p.data, p.mem.services);
        EXPECT_TRUE(p.Logged("Division by zero in line #2")) << p.Log();
        EXPECT_TRUE(p.Logged("Criteria: line 2 (B-C): length 0.00 m")) << p.Log();
        EXPECT_TRUE(p.Logged("Criteria: line 2 (B-C): a division by zero in its design (drop set to 0)")) << p.Log();
        EXPECT_FALSE(p.Logged("All lines hold")) << p.Log();
        EXPECT_TRUE(p.Logged("break the design criteria") || p.Logged("breaks the design criteria")) << p.Log();
        const auto& m = p.mem.marks.markers;
        EXPECT_TRUE(std::any_of(m.begin(), m.end(), [](const auto& k) { return k.line == 2; }));
    }
}

// A line's return period picks the rain data of its intensity (the project
// holds 2 and 10 years, 100 and 150 mm/h): one that matches neither keeps
// the intensity it had, which Solve, Qsolve and Latral name and mark, and
// count as a broken line; 0 takes the first period.
TEST(Criteria, AReturnPeriodWithoutRainDataIsNamed) {
    struct Case {
        float period;
        float intensity;       // of line 2 after the command
        const char* named;     // after "Criteria: line 2 (B-C): "; nullptr: nothing named
    };
    const Case cases[] = {
        {2, 100, nullptr},
        {10, 150, nullptr},
        {0, 100, nullptr},
        {5, 0, "return period 5 matches neither project return period (2, 10): its rainfall intensity is not "
               "worked out (kept 0.00 mm/h)"},
    };
    for (const char* command : {"Solve", "Qsolve", "Latral"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(command) + " period " + std::to_string(c.period));
            Project p;
            Chain(p);
            p.Line(2).Period = c.period;
            if (std::string(command) == "Solve") Solve(p.data, p.mem.services);
            if (std::string(command) == "Qsolve") Qsolve(p.data, p.mem.services);
            if (std::string(command) == "Latral") Latral(p.data, p.mem.services);
            EXPECT_EQ(p.Line(2).Inten, c.intensity) << p.Log();
            EXPECT_EQ(p.Logged("return period"), c.named != nullptr) << p.Log();
            const auto& m = p.mem.marks.markers;
            const bool marked =
                std::any_of(m.begin(), m.end(), [](const auto& k) { return k.line == 2 && k.code == kMarkPeriod; });
            EXPECT_EQ(marked, c.named != nullptr);
            if (c.named) {
                EXPECT_TRUE(p.Logged(std::string("Criteria: line 2 (B-C): ") + c.named)) << p.Log();
                EXPECT_TRUE(p.Logged("1 line breaks the design criteria")) << p.Log();
            } else {
                EXPECT_EQ(p.Line(2).Period, c.period == 0 ? 2 : c.period);
                EXPECT_TRUE(p.Logged("All lines hold the design criteria")) << p.Log();
            }
        }
    }
}

// Rain figures left at 0 (the project window's Intencity tab never typed)
// give no intensity: the catchment's water goes nowhere, which the design
// and its checks name line by line and never count as holding.
TEST(Criteria, RainFiguresGivingNoIntensityAreNeverADesignThatHolds) {
    for (const char* command : {"Solve", "Qsolve", "Latral"}) {
        for (const bool withArea : {true, false}) {
            SCOPED_TRACE(std::string(command) + (withArea ? " with catchment" : " without catchment"));
            Project p;
            Chain(p, withArea ? 0.1 : 0);
            for (model::RainData* rain : {&p.data.Settings.Rain1, &p.data.Settings.Rain2})
                rain->A1 = rain->B1 = rain->C1 = rain->A2 = rain->B2 = rain->C2 = 0;
            if (std::string(command) == "Solve") Solve(p.data, p.mem.services);
            if (std::string(command) == "Qsolve") Qsolve(p.data, p.mem.services);
            if (std::string(command) == "Latral") Latral(p.data, p.mem.services);
            EXPECT_TRUE(p.Logged(std::string(command) + ": no line carries a design flow: " +
                                 (withArea ? "the rain figures give no rainfall intensity"
                                           : "the drawing has no catchment areas or inflows")))
                << p.Log();
            EXPECT_EQ(p.Logged("Criteria: line 3 (C-D): rainfall intensity 0 mm/h: the rain figures of return period "
                               "2 (storm 1) give none, so the 0.300 ha draining to it carry no flow; type the rain "
                               "figures in the project window (Intencity)"),
                      withArea)
                << p.Log();
            EXPECT_EQ(p.Logged("3 lines break the design criteria"), withArea) << p.Log();
            EXPECT_EQ(p.Logged("All lines hold the design criteria"), !withArea) << p.Log();
        }
    }
}

// A period changed after a design keeps the intensity of the design before;
// an intensity formula the design does not know leaves every line's as it
// was, named once for the design, every line counted.
TEST(Criteria, AnIntensityTheDesignDidNotWorkOutIsNeverASuccess) {
    Project p;
    Chain(p);
    ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
    p.Line(3).Period = 25;
    Qsolve(p.data, p.mem.services);
    EXPECT_TRUE(p.Logged("Criteria: line 3 (C-D): return period 25 matches neither project return period (2, 10): "
                         "its rainfall intensity is not worked out (kept 100.00 mm/h)"))
        << p.Log();
    EXPECT_EQ(p.mem.reporter.logLines.back(), "Qsolve...") << p.Log();

    p.mem.reporter.logLines.clear();
    p.data.Settings.IntensityFormula = 5;
    Solve(p.data, p.mem.services);
    EXPECT_TRUE(p.Logged("Criteria: the project's intensity formula 5 is none of 0 to 3: no line's rainfall "
                         "intensity is worked out (each keeps the one it had)"))
        << p.Log();
    EXPECT_FALSE(p.Logged("return period")) << "the formula, not each line, is named";
    EXPECT_TRUE(p.Logged("3 lines break the design criteria")) << p.Log();
}

// A package designed alone: Qsolve names each line that receives a line of
// another package, whose flow its design leaves out, and its summary says
// so rather than that all lines hold.
TEST(Criteria, APackageDesignedAloneNamesTheFlowItLeavesOut) {
    struct Case {
        float maxVel;   // of every size, lowered after Solve: 0.01 m/s breaks every line
        const char* summary;
    };
    const Case cases[] = {
        {3, "No line breaks the design criteria for this package's own flow; the flow that enters 1 line from "
            "other packages is left out (named above)"},
        {0.01f, "3 lines break the design criteria; the flow that enters 1 line from other packages is left out "
                "(named above)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        Project p;
        Chain(p);
        for (std::int32_t i = 1; i <= 3; ++i) p.Line(i).Mindep = 1.2f;
        // Line X-A of package 1 ends where A-B starts.
        p.data.OutsideLines.resize(2);
        p.data.OutsidePackages.resize(2);
        model::SewerLine& x = p.data.OutsideLines[1];
        x.X1 = -100;
        x.X2 = 0;
        x.St1 = "X";
        p.data.OutsidePackages[1] = "1";
        ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
        for (std::int32_t k = 1; k <= p.data.DiaCount; ++k) p.data.DiaTable[static_cast<std::size_t>(k)].MaxVel = c.maxVel;
        p.mem.reporter.logLines.clear();
        Qsolve(p.data, p.mem.services);
        EXPECT_TRUE(p.Logged("line A-B receives X-A of package 1: its flow is not part of this package's design "
                             "(type it as the added inflow of A-B, and take that out again before \"All\" is "
                             "designed)"))
            << p.Log();
        EXPECT_TRUE(p.Logged(c.summary)) << p.Log();
        EXPECT_FALSE(p.Logged("All lines hold")) << p.Log();
    }
}

}  // namespace
}  // namespace talvo::engine
