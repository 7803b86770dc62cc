// The network pass, paths and the three commands on small networks.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "engine/line_fault_text.h"
#include "engine/paths.h"
#include "engine/solve_network.h"
#include "model/design_since_load.h"
#include "model/xdata_formats.h"
#include "test_support/engine_fixture.h"

namespace talvo::engine {
namespace {

using testing::LineSpec;
using testing::Project;

// Main line 1 -> 2 -> 3 (outlet) and lateral 4 -> 5 joining at the start
// of 3; every line 100 m with 0.1 ha, ground falling 0.004.
void AddNetwork(Project& p) {
    p.Add({0, 0, 100, 0, 101.2, 100.8, 0.1, "", "", "", "", "MAIN"});
    p.Add({100, 0, 200, 0, 100.8, 100.4, 0.1, "", "", "", "", "MAIN"});
    p.Add({200, 0, 300, 0, 100.4, 100.0, 0.1, "", "", "", "", "MAIN"});
    p.Add({200, 200, 200, 100, 101.2, 100.8, 0.1, "", "", "", "", "LAT1"});
    p.Add({200, 100, 200, 0, 100.8, 100.4, 0.1, "", "", "", "", "LAT1"});
}

// What a load gives of `from`'s design: the lines' data and the project's
// settings, and no time, flow or velocity.
void LoadLineDataOf(Project& from, Project& to) {
    to.data.Settings = from.data.Settings;
    for (std::int32_t i = 1; i <= from.data.LineCount; ++i)
        model::ReadLineXData(model::LineXDataFromRecord(from.Line(i)), to.Line(i), false);
}

// Line by line, `checked` holds `designed`'s design.
void ExpectSameDesign(Project& designed, Project& checked) {
    for (std::int32_t i = 1; i <= designed.data.LineCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(checked.Line(i).Dia, designed.Line(i).Dia);
        EXPECT_EQ(checked.Line(i).Slope, designed.Line(i).Slope);
        EXPECT_EQ(checked.Line(i).InvUp, designed.Line(i).InvUp);
        EXPECT_EQ(checked.Line(i).InvDown, designed.Line(i).InvDown);
        EXPECT_EQ(checked.Line(i).CT, designed.Line(i).CT);
        EXPECT_EQ(checked.Line(i).Inten, designed.Line(i).Inten);
        EXPECT_EQ(checked.Result(i).Qd, designed.Result(i).Qd);
        EXPECT_EQ(checked.Result(i).Vd, designed.Result(i).Vd);
    }
}

// A Qsolve whose check fails ends on the line saying the lines hold no design.
const std::string kQsolveFailed = model::DesignRunEndedText("Qsolve", "failed");

std::vector<std::string> LastLogLines(const Project& p, std::size_t count) {
    const std::vector<std::string>& log = p.mem.reporter.logLines;
    return {log.end() - static_cast<std::ptrdiff_t>(std::min(count, log.size())), log.end()};
}

struct Network : ::testing::Test {
    Project p;
    void SetUp() override { AddNetwork(p); }
    const std::vector<std::string>& Messages() {
        messages = p.mem.prompter.MessageTexts();
        return messages;
    }
    std::vector<std::string> messages;
};

TEST_F(Network, SolveDesignsEveryLine) {
    const SolveResult r = Solve(p.data, p.mem.services);
    ASSERT_TRUE(r.completed) << (Messages().empty() ? "" : messages[0]);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(p.data.SolveState, 2);
    EXPECT_EQ(p.data.Settings.DiaSelect, 3) << "0 becomes 3";
    ASSERT_TRUE(r.baseInvertText);
    EXPECT_EQ(*r.baseInvertText, std::to_string(static_cast<int>(std::trunc(p.Line(1).InvUp))));

    // Rational method: 2.78 x C A x I with C 0.5 and 100 mm/h.
    const double perHa = 2.78 * 0.5 * 100;
    const double areas[] = {0, 0.1, 0.2, 0.5, 0.1, 0.2};
    const float dias[] = {0, 200, 250, 400, 200, 250};
    for (std::int32_t i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        const model::SewerLine& s = p.Line(i);
        const model::LineResult& res = p.Result(i);
        const model::DiaRow& row = p.data.DiaTable[static_cast<std::size_t>(model::FindDiaRow(p.data, s.Dia))];
        EXPECT_NEAR(res.Qd, perHa * areas[i], 1e-3);
        EXPECT_EQ(s.Dia, dias[i]);
        EXPECT_GE(s.Slope, row.MinSlope);
        EXPECT_NEAR(s.InvDown, s.InvUp - s.Len * s.Slope, 1e-4);
        EXPECT_GE(s.GrUp - s.InvUp, s.Mindep + s.Dia / 1000 - 1e-4) << "cover upstream";
        // Depth and velocity agree with the part-full section.
        const double r = s.Dia / 2000.0;
        const double yD = s.WaterDepth / (s.Dia / 1000.0);
        ASSERT_GT(yD, 0);
        EXPECT_LT(yD, row.MaxHD);
        const double theta = 2 * std::acos(1 - 2 * yD);
        const double area = r * r * (theta - std::sin(theta)) / 2;
        EXPECT_NEAR(res.Vd, res.Qd / 1000 / area, 0.01 * res.Vd);
        const double manning = area * std::pow(area / (r * theta), 2.0 / 3.0) * std::sqrt(s.Slope) / 0.013;
        EXPECT_NEAR(manning * 1000, res.Qd, 0.01 * res.Qd);
        EXPECT_GT(p.Line(i).CT, 10);
    }
    // Crowns at the junction: line 3 no higher than either incoming crown.
    EXPECT_LE(p.Line(3).InvUp, p.Line(2).InvDown - (400 - 250) / 1000.0 + 1e-4);
    EXPECT_LE(p.Line(3).InvUp, p.Line(5).InvDown - (400 - 250) / 1000.0 + 1e-4);
    EXPECT_GT(p.Line(3).CT, p.Line(2).CT);
    EXPECT_EQ(p.data.PathCount, 2);
    EXPECT_EQ(p.data.PathTable[1].Head, 1);
    EXPECT_EQ(p.data.PathTable[1].End, 3);
    EXPECT_EQ(p.data.PathTable[2].Head, 4);
    EXPECT_EQ(p.data.PathTable[2].End, 5);
    EXPECT_GE(p.data.SheetCount, 1);
}

TEST_F(Network, SolveClearsOldMarkersAndStopsOnAnOverfullJunction) {
    p.Add({300, 100, 200, 0, 101, 100.4});
    p.Add({100, 100, 200, 0, 101, 100.4});
    const SolveResult r = Solve(p.data, p.mem.services);
    EXPECT_FALSE(r.completed);
    EXPECT_FALSE(r.baseInvertText);
    EXPECT_EQ(p.mem.reporter.status, "Error");
    EXPECT_EQ(p.mem.marks.clears, 1);
    int overfull = 0;
    for (const auto& m : p.mem.marks.markers) overfull += m.code == 44;
    EXPECT_EQ(overfull, 2) << "once per connection";
    EXPECT_EQ(Messages().size(), 2u);
    EXPECT_EQ(p.data.SolveState, 0);
    // A second run erases the first run's markers before it connects.
    Solve(p.data, p.mem.services);
    EXPECT_EQ(p.mem.marks.clears, 2);
    EXPECT_EQ(p.mem.marks.markers.size(), 2u);
}

TEST_F(Network, RefusedOrCancelledSolveIsNotReportedDone) {
    {
        MemoryServices esc(3);
        EXPECT_FALSE(Solve(p.data, esc.services).completed);
        EXPECT_EQ(esc.reporter.status, "Ready");
    }
    {
        // Esc in the invert calculation's first pass: polls 1-5 connect, 6-10
        // the second connection, then the invert pass.
        MemoryServices esc(12);
        EXPECT_FALSE(Solve(p.data, esc.services).completed);
        EXPECT_EQ(p.data.SolveState, 0);
    }
    p.data.DiaTable[2].N = 0;
    EXPECT_FALSE(Solve(p.data, p.mem.services).completed);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error in Diameter data , check data\n"
                                                   "row 2 of the Diameter table: no Manning n"});
}

// A diameter or canal table that cannot serve the design stops Solve with
// its box, which names the first row that fails and the value; the log
// says the same. Nothing is designed.
TEST_F(Network, ATableThatCannotServeTheDesignNamesTheRowThatFails) {
    struct Case {
        const char* what;
        std::function<void(model::ProjectData&)> spoil;
        const char* box;
        const char* fault;
    };
    const char* dia = "Error in Diameter data , check data";
    const char* canal = "Error in canal data , check data";
    const Case cases[] = {
        {"a row left empty", [](model::ProjectData& d) {
             d.DiaTable[5] = {};
             d.DiaCount = 5;
         }, dia,
         "row 5 of the Diameter table: no diameter"},
        {"no minimum slope", [](model::ProjectData& d) { d.DiaTable[3].MinSlope = 0; }, dia,
         "row 3 of the Diameter table: no minimum slope"},
        {"no depth ratio", [](model::ProjectData& d) { d.DiaTable[1].MaxHD = 0; }, dia,
         "row 1 of the Diameter table: no largest depth ratio (H/D max)"},
        {"out of order", [](model::ProjectData& d) { d.DiaTable[3].Dia = 225; }, dia,
         "row 3 of the Diameter table: the diameter 225 mm is below the 250 mm of row 2 (the rows go from the "
         "smallest size up)"},
        {"a size below 0", [](model::ProjectData& d) { d.DiaTable[1].Dia = -200; }, dia,
         "row 1 of the Diameter table: the diameter -200 mm is below 0"},
        {"no rows", [](model::ProjectData& d) { d.DiaCount = 0; }, dia, "the Diameter table has no rows"},
        {"more than 20 rows", [](model::ProjectData& d) { d.DiaCount = 21; }, dia,
         "the Diameter table holds 21 rows, at most 20"},
        {"a canal row left empty", [](model::ProjectData& d) {
             d.CanalTable[3] = {};
             d.CanalCount = 3;
         }, canal,
         "row 3 of the canal table: no bed width"},
        {"a canal row without n", [](model::ProjectData& d) { d.CanalTable[2].N = 0; }, canal,
         "row 2 of the canal table: no Manning n"},
        {"a canal line without canal rows",
         [](model::ProjectData& d) {
             d.CanalCount = 0;
             d.SewerLines[4].Conduit = "R1";
         },
         // The check comes before the connection passes the names along.
         canal, "the canal table has no rows and line 4 (M4-?) is a canal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project q;
        AddNetwork(q);
        c.spoil(q.data);
        EXPECT_FALSE(Solve(q.data, q.mem.services).completed);
        EXPECT_EQ(q.mem.prompter.MessageTexts(), std::vector<std::string>{std::string(c.box) + "\n" + c.fault});
        const std::vector<std::string>& log = q.mem.reporter.logLines;
        EXPECT_NE(std::find(log.begin(), log.end(),
                            std::string(c.box).substr(0, std::string(c.box).find(" ,")) + ": " + c.fault),
                  log.end());
        EXPECT_EQ(q.data.SolveState, 0);
    }
}

TEST_F(Network, LatralNumbersTheBranches) {
    const LatralResult r = Latral(p.data, p.mem.services);
    ASSERT_TRUE(r.completed);
    // No key orders the paths, so the table comes out last to first.
    EXPECT_EQ(p.data.PathTable[1].Head, 4);
    EXPECT_EQ(p.data.PathTable[2].Head, 1);
    EXPECT_EQ(p.Link(5).Path, 1);
}

// Every line keeps one chainage, whichever command numbered its path last:
// the length from its upstream end along its path to the path's end, which
// the sheets and the station blocks show.
TEST_F(Network, SolveAndLatralLeaveEachLineItsLengthToItsPathsEnd) {
    struct Case {
        const char* command;
        std::function<bool(Project&)> run;
    };
    const Case cases[] = {
        {"Solve", [](Project& q) { return Solve(q.data, q.mem.services).completed; }},
        {"Latral", [](Project& q) { return Latral(q.data, q.mem.services).completed; }},
    };
    // MAIN 1-2-3 ends at the outlet, LAT1 4-5 where it meets MAIN.
    const float toEnd[] = {0, 300, 200, 100, 200, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Project q;
        AddNetwork(q);
        ASSERT_TRUE(c.run(q));
        for (std::int32_t i = 1; i <= 5; ++i) EXPECT_EQ(q.Result(i).CumLen, toEnd[i]) << "line " << i;
    }
}

TEST_F(Network, QsolveChecksInvertsAndSizes) {
    // Existing pipes keep the levels given here; line 2 starts `step` above
    // the end of line 1.
    for (std::int32_t i = 1; i <= 5; ++i) {
        p.Line(i).Status = "E";
        p.Line(i).Dia = 400;
        p.Line(i).Slope = 0.004f;
        p.Line(i).InvUp = static_cast<float>(p.Line(i).GrUp - 2);
    }
    struct Case {
        double step;
        const char* code;
        const char* message;   // nullptr: passes
    };
    const Case cases[] = {
        {0.03, "E", nullptr},
        {0.031, "E",
         "Invert Error: line 2 (M2-M3): its upstream invert 98.831 lies 0.031 m above the downstream invert 98.800 "
         "of line 1 (M1-M2) entering it (at most 0.030 m; a lifted line carries \"L\" in its code)"},
        // A lift starts at its minimum depth whatever enters it.
        {0.5, "EL", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        p.mem.prompter.shown.clear();
        p.Line(2).Status = c.code;
        p.Line(2).InvUp = static_cast<float>(p.Line(1).InvUp - 0.4 + c.step);
        const QsolveResult r = Qsolve(p.data, p.mem.services);
        EXPECT_EQ(r.completed, c.message == nullptr) << p.Log();
        if (c.message) {
            EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
            EXPECT_EQ(LastLogLines(p, 2), (std::vector<std::string>{c.message, kQsolveFailed}));
        }
        EXPECT_EQ(p.data.SolveMode, "D");
    }
    p.Line(2).Status = "E";
    p.Line(2).InvUp = static_cast<float>(p.Line(1).InvUp - 0.4);
    p.Line(4).Dia = 0;   // an existing line without size
    p.mem.prompter.shown.clear();
    EXPECT_FALSE(Qsolve(p.data, p.mem.services).completed);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{
                  "Calculation Error , Please Solve : line 4 (M4-M5): existing line without a size: type its size"});
}

// A full-flow line keeps the diameter it is given: one typed without a
// diameter after Solve has none, which no Solve gives it. Qsolve's box and
// log name it and say so.
TEST_F(Network, QsolveNamesAFullFlowLineWithoutDiameter) {
    ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
    p.Line(2).Status = "F300";
    p.Line(2).Dia = 0;
    EXPECT_FALSE(Qsolve(p.data, p.mem.services).completed);
    const std::string said =
        "Calculation Error , Please Solve : line 2 (M2-M3): no size for 27.8 l/s: the full-flow letter \"F\" of its "
        "code needs the line's diameter: type its diameter, or take \"F\" out of its code";
    EXPECT_EQ(Messages(), std::vector<std::string>{said});
    EXPECT_EQ(LastLogLines(p, 2), (std::vector<std::string>{said, kQsolveFailed}));
}

// A flat town whose trunk is lifted ("L") half way: the lift starts at its
// minimum depth, above the line entering it. Qsolve checks Solve's design
// as it is, and the design's line data loaded again (no time, velocity or
// flow) as well, and gives Solve's design.
TEST(Qsolve, PassesALiftedLineAfterSolveAndAfterALoad) {
    auto flatTown = [](Project& p) {
        for (std::int32_t k = 0; k < 6; ++k)
            p.Add({100.0 * k, 0, 100.0 * (k + 1), 0, 100, 100, 0.05, k == 3 ? "L" : "", "", "", "", "TRUNK"});
        p.Add({300, 150, 300, 0, 100, 100, 0.05, "", "", "", "", "SIDE"});
    };
    Project p;
    flatTown(p);
    ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
    ASSERT_EQ(p.mem.reporter.logLines.back(), "All lines hold the design criteria") << p.Log();
    ASSERT_GT(p.Line(4).InvUp, p.Line(3).InvDown + 0.03f) << "the lift lies above the line entering it";
    ASSERT_TRUE(Qsolve(p.data, p.mem.services).completed) << p.Log();
    EXPECT_TRUE(p.mem.prompter.MessageTexts().empty()) << p.mem.prompter.MessageTexts()[0];

    Project q;
    flatTown(q);
    LoadLineDataOf(p, q);
    ASSERT_TRUE(Qsolve(q.data, q.mem.services).completed) << q.Log();
    EXPECT_TRUE(q.Logged("All lines hold the design criteria")) << q.Log();
    ExpectSameDesign(p, q);
}

// Line data without the design's times (a drawing whose Set Data predates
// them): after a load, Qsolve works each line's out as the design did, from the inlet time and
// the travel time at the size and slope the line has, and finds the
// design's flows. A time an earlier check worked out is worked out again;
// one a design left stays.
TEST_F(Network, QsolveAfterALoadWorksOutTheTimesTheDesignFound) {
    // An intensity that falls with the duration: the time moves the flow.
    p.data.Settings.IntensityFormula = 2;
    p.data.Settings.Rain1 = {2, 5, 700, 10, -0.75, 60, 700, 10, -0.75};
    p.Line(1).AreaSub = 0.5;
    ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
    ASSERT_TRUE(p.Logged("All lines hold the design criteria")) << p.Log();

    Project q;
    AddNetwork(q);
    LoadLineDataOf(p, q);
    ASSERT_TRUE(Qsolve(q.data, q.mem.services).completed) << q.Log();
    EXPECT_TRUE(
        q.Logged("Qsolve: no design before it: every line's time of concentration is worked out from the inlet "
                 "time and the travel time down the path, at the sizes and slopes as they stand"))
        << q.Log();
    ExpectSameDesign(p, q);
    EXPECT_GT(p.Line(3).CT, p.Line(2).CT);
    EXPECT_GT(p.Line(1).Inten, p.Line(3).Inten) << "the times move the intensities";

    // A steeper head line runs faster: a time the last check worked out
    // follows it, one the design left does not.
    for (Project* r : {&p, &q}) {
        const float before = r->Line(1).CT;
        r->Line(1).Slope = 0.02f;
        ASSERT_TRUE(Qsolve(r->data, r->mem.services).completed) << r->Log();
        if (r == &p)
            EXPECT_EQ(r->Line(1).CT, before);
        else
            EXPECT_LT(r->Line(1).CT, before);
    }
}

TEST(NetworkPass, ChecksBeforeDesign) {
    Project p;
    p.Add({0, 0, 100, 0});
    Engine& e = p.engine;
    EXPECT_FALSE(SolveNetwork(e).completed);
    p.Add({100, 0, 200, 0, 99, 98});
    p.data.Settings.CValue = 0;
    EXPECT_FALSE(SolveNetwork(e).completed);
    EXPECT_EQ(p.mem.prompter.MessageTexts(),
              (std::vector<std::string>{"Error:Check Sewer data", "Error in criteria"}));
    EXPECT_NE(std::find(p.mem.reporter.logLines.begin(), p.mem.reporter.logLines.end(),
                        "Error in criteria: the run-off coefficient C is 0 and must be above 0 (project window)"),
              p.mem.reporter.logLines.end());
}

TEST(NetworkPass, AccumulationDefaultsAndGroundSlopes) {
    Project p;
    p.data.SolveMode = "S";
    // Two heads into line 3; the first head is marked "FE", the second
    // carries an inflow; line 3 has a reversed ground, line 4 a steep one.
    const std::int32_t a = p.Add({0, 0, 100, 0, 101, 100, 0.2, "FE"});
    const std::int32_t b = p.Add({100, 100, 100, 0, 101, 100, 0.4});
    const std::int32_t c = p.Add({100, 0, 200, 0, 100, 115, 0.1});
    const std::int32_t d = p.Add({200, 0, 300, 0, 115, 70, 0});
    p.Line(b).QaddSub = 5;
    p.Line(b).C = 0.25f;
    for (std::int32_t i : {a, b}) p.Line(i).Slope = 0.01f;
    EXPECT_TRUE(SolveNetwork(p.engine).completed);
    EXPECT_EQ(p.Line(a).Status.View(), "       ");
    EXPECT_FLOAT_EQ(p.Result(c).SumCA, 0.2f * 0.5f + 0.4f * 0.25f + 0.1f * 0.5f);
    EXPECT_FLOAT_EQ(p.Result(d).AreaTotal, 0.7f);
    EXPECT_FLOAT_EQ(p.Result(a).QaddTotal, 0);
    EXPECT_FLOAT_EQ(p.Result(b).QaddTotal, 5);
    EXPECT_FLOAT_EQ(p.Result(d).QaddTotal, 5);
    EXPECT_FLOAT_EQ(p.Line(c).SlopeIn, 0.001f);   // ground -0.15
    EXPECT_FLOAT_EQ(p.Line(d).SlopeIn, 0.45f);
    EXPECT_EQ(p.Line(a).Period, 2);
    // One box for the two lines, with the count; the log names both.
    const auto msgs = p.mem.prompter.MessageTexts();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].rfind("Error : Gr.Slope =-0.15in3", 0), 0u);
    EXPECT_NE(msgs[0].find("2 in all"), std::string::npos);
    const auto& log = p.mem.reporter.logLines;
    EXPECT_NE(msgs[0].find("\nline M3-M4: its ground slope -0.150 (ground levels 100.00 and 115.00 over 100.00 m) "
                           "lies outside -0.100 to 0.400, and the design takes the slope 0.001"),
              std::string::npos)
        << msgs[0];
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Error : Gr.Slope =-0.15in3: line M3-M4: its ground slope -0.150 (ground levels 100.00 and "
                        "115.00 over 100.00 m) lies outside -0.100 to 0.400, and the design takes the slope 0.001: "
                        "check its ground levels and length in the Sewer table"),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Error : Gr.Slope =0.45in4: line M4-?: its ground slope 0.450 (ground levels 115.00 and 70.00 "
                        "over 100.00 m) lies outside -0.100 to 0.400, and the design takes the slope 0.450: check its "
                        "ground levels and length in the Sewer table"),
              log.end());
}

TEST(NetworkPass, AGroundSlopeWithinTheRangeLeavesTheSlope) {
    Project p;
    p.data.SolveMode = "S";
    p.Add({0, 0, 100, 0, 140, 120, 0.1});
    const std::int32_t steep = p.Add({100, 0, 200, 0, 120, 100, 0.1});   // ground slope 0.2
    p.Line(steep).Slope = 0.01f;
    EXPECT_TRUE(SolveNetwork(p.engine).completed);
    EXPECT_FLOAT_EQ(p.Line(steep).SlopeIn, 0.01f);
    for (const std::string& m : p.mem.prompter.MessageTexts()) EXPECT_EQ(m.find("Gr.Slope"), std::string::npos) << m;
}

// Two ground levels for one manhole stop the pass: the box keeps its own
// text and adds, as the log does, the lines by their manhole names, both
// levels and where to type the right one; a level below the line's invert
// is named as such.
TEST(NetworkPass, GroundLevelsDifferAtAManholeNamedInPlainWords) {
    struct Case {
        const char* what;
        double typed;    // line 2's upstream ground level
        double invert;   // line 2's upstream invert
        std::string box;
    } cases[] = {
        {"a level that differs", 100, 0,
         "Error :No 2Gr.elv M2      =100and   No1Gr.elvM2      =100.5\n"
         "line M2-?: the ground level at manhole M2 is 100.00 where this line starts and 100.50 where line M1-M2 "
         "ends: a manhole has one ground level; type it for both lines in the Sewer table's Gr.Elv. columns"},
        {"a level typed as 1", 1, 98.4,
         "Error :No 2Gr.elv M2      =1and   No1Gr.elvM2      =100.5\n"
         "line M2-?: the ground level at manhole M2 is 1.00 where this line starts, below its invert 98.40, and "
         "100.50 where line M1-M2 ends: a manhole has one ground level; type it for both lines in the Sewer "
         "table's Gr.Elv. columns"},
    };
    for (const Case& c : cases) {
        Project p;
        p.Add({0, 0, 100, 0, 101, 100.5});
        const std::int32_t typed = p.Add({100, 0, 200, 0, c.typed, 99});
        p.Line(typed).InvUp = static_cast<float>(c.invert);
        EXPECT_FALSE(SolveNetwork(p.engine).completed) << c.what;
        EXPECT_EQ(p.mem.prompter.MessageTexts(), std::vector<std::string>{c.box}) << c.what;
        const auto& log = p.mem.reporter.logLines;
        ASSERT_GE(log.size(), 2u) << c.what;
        std::string logged = c.box;
        logged.replace(logged.find('\n'), 1, ": ");
        EXPECT_EQ(log.end()[-2], logged) << c.what;
        EXPECT_EQ(log.back(), "Gelv error") << c.what;
    }
    // Two lines ending at one manhole with two levels.
    Project q;
    q.Add({0, 0, 100, 0, 101, 100, 0, "", "", "A", "C"});
    q.Add({0, 50, 100, 0, 101, 99.5, 0, "", "", "B", "C"});
    q.Add({100, 0, 200, 0, 100, 99, 0, "", "", "C", "D"});
    EXPECT_FALSE(SolveNetwork(q.engine).completed);
    const auto boxes = q.mem.prompter.MessageTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(boxes[0].find('\n') + 1),
              "line A-C: the ground level at manhole C is 100.00 where this line ends and 99.50 where line B-C ends: "
              "a manhole has one ground level; type it for both lines in the Sewer table's Gr.Elv. columns");
}

// Names read from a file are padded with NULs, which the plain sentence
// leaves out as it does blanks.
TEST(NetworkPass, GroundLevelsDifferNameAManholeReadFromAFileWithoutItsPadding) {
    model::SewerLine line, other;
    line.St1.chars = {'M', '2', '\0', '\0', '\0', '\0', '\0', '\0'};
    line.St2 = "M3";
    other.St1 = "M1";
    other.St2.chars = line.St1.chars;
    line.GrUp = 100;
    other.GrDown = 100.5f;
    EXPECT_EQ(GroundLevelsDifferText(line, true, other),
              "line M2-M3: the ground level at manhole M2 is 100.00 where this line starts and 100.50 where line "
              "M1-M2 ends: a manhole has one ground level; type it for both lines in the Sewer table's Gr.Elv. "
              "columns");
}

TEST(NetworkPass, LoopsEndWithAMessage) {
    // A head leading into two lines that lead into each other.
    Project p;
    p.Add({0, 0, 100, 0, 101, 100});
    p.Add({100, 0, 200, 0, 100, 99});
    p.Add({200, 0, 100, 0, 99, 100});
    EXPECT_FALSE(SolveNetwork(p.engine).completed);
    EXPECT_NE(p.mem.prompter.MessageTexts().back().find("is in a loop"), std::string::npos);

    // A line whose ends meet, with an inflow and no head upstream.
    Project q;
    q.Add({0, 0, 100, 0, 101, 100});
    q.Add({100, 0, 200, 0, 100, 99});
    const std::int32_t dot = q.Add({500, 500, 500, 500, 99, 99});
    q.Line(dot).QaddSub = 3;
    EXPECT_FALSE(SolveNetwork(q.engine).completed);
    EXPECT_EQ(q.mem.prompter.MessageTexts().back(),
              "Error: Check line3 is in a loop\nline M3-M3: following the lines downstream from it leads back to it, "
              "so it has no outlet: check the directions of the lines around it and run Match again");
}

TEST(Paths, BlankNamesRunToTheOutlet) {
    Project p;
    p.Add({0, 0, 100, 0});
    p.Add({100, 100, 100, 0});
    p.Add({100, 0, 200, 0});
    for (std::int32_t i = 1; i <= 3; ++i) p.Line(i).LatName = "";
    p.Link(1).Down = 3;
    p.Link(2).Down = 3;
    p.Link(3).Up = 2;   // as the connection might have left it
    p.Line(0).LatName = "";
    BuildPaths(p.engine);
    ASSERT_EQ(p.data.PathCount, 2);
    // The outlet ends both paths, so their lines get positions in the profile.
    EXPECT_EQ(p.data.PathTable[1].End, 3);
    EXPECT_EQ(p.data.PathTable[2].End, 3);
    EXPECT_EQ(p.Link(3).Path, 2) << "the shared line keeps the path walked last";
    EXPECT_EQ(p.Link(3).Up, 2);
}

}  // namespace
}  // namespace talvo::engine

#include "engine/inverts.h"

namespace talvo::engine {
namespace {

TEST(Inverts, MissingSlopesFromSteepOrReversedGround) {
    Project p;
    struct Case {
        double grDown;
        const char* status;
        float slope;        // after the repair
        float before = 0;   // before it
    };
    // Ground over 100 m from 100: -0.2, 0.5, within range, existing, and a
    // line within range after a replaced one keeps its zero slope; a slope
    // of its own stays on steep and reversed ground, and one of no length
    // has no ground slope.
    const Case cases[] = {{120, "", 0.001f}, {50, "", 0.5f},         {99.5, "", 0},           {50, "E", 0},
                          {99.5, "", 0},     {50, "", 0.02f, 0.02f}, {120, "S", 0.03f, 0.03f}};
    for (const Case& c : cases) {
        const std::int32_t i = p.Add({0, 0, 100, 0, 100, c.grDown, 0, c.status});
        p.Line(i).Slope = c.before;
    }
    const std::int32_t flat = p.Add({0, 0, 100, 0, 100, 50});
    p.Line(flat).Slope = 0;
    p.Line(flat).Len = 0;
    ASSERT_TRUE(RepairMissingSlopes(p.engine));
    for (std::int32_t i = 1; i <= static_cast<std::int32_t>(std::size(cases)); ++i)
        EXPECT_FLOAT_EQ(p.Line(i).Slope, cases[i - 1].slope) << i;
    EXPECT_EQ(p.Line(flat).Slope, 0);

    MemoryServices esc(1);
    Engine e(p.data, esc.services);
    EXPECT_EQ(CalcInverts(e), InvertOutcome::Cancelled);
    EXPECT_EQ(esc.reporter.status, "Ready");
    EXPECT_EQ(CalcInverts(p.engine), InvertOutcome::Completed);
}

}  // namespace
}  // namespace talvo::engine

namespace talvo::engine {
namespace {

// A network below the datum (a coast, a local datum) is designed as the
// same network above it: the side branch's crown still aligns.
TEST(NetworkPass, LevelsBelowTheDatumDesignAlike) {
    auto design = [](double shift) {
        auto p = std::make_unique<Project>();
        // A large main line and a small, deeper lateral: the lateral's crown
        // sets the junction's level.
        p->Add({0, 0, 100, 0, 101.2 + shift, 100.8 + shift, 0.2, "", "", "", "", "MAIN"});
        p->Add({100, 0, 200, 0, 100.8 + shift, 100.4 + shift, 0.2, "", "", "", "", "MAIN"});
        p->Add({200, 0, 300, 0, 100.4 + shift, 100.0 + shift, 0.1, "", "", "", "", "MAIN"});
        p->Add({200, 200, 200, 100, 100.6 + shift, 100.5 + shift, 0.02, "", "", "", "", "LAT1"});
        p->Add({200, 100, 200, 0, 100.5 + shift, 100.4 + shift, 0.02, "", "", "", "", "LAT1"});
        EXPECT_TRUE(Solve(p->data, p->mem.services).completed);
        return p;
    };
    const auto above = design(0);
    const auto below = design(-200);
    for (std::int32_t i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(below->Line(i).Dia, above->Line(i).Dia);
        EXPECT_NEAR(below->Line(i).InvUp, above->Line(i).InvUp - 200, 2e-3);
        EXPECT_NEAR(below->Line(i).InvDown, above->Line(i).InvDown - 200, 2e-3);
    }
}

// A deep side line and a main line entering one manhole; the line below
// starts under the side line's crown and lies deeper than needed, so its
// flattening chooses a larger pipe than the main line's. Its crown must
// still lie under both incoming crowns, and Qsolve of the design must find
// the same levels.
TEST(Inverts, AFlattenedPipeStaysUnderTheSideLineCrown) {
    for (const bool reuse : {true, false}) {
        SCOPED_TRACE(reuse ? "reuse" : "no reuse");
        Project p;
        const std::int32_t main = p.Add({0, 0, 100, 0, 101.5, 101.0, 0.324, "", "", "", "", "MAIN"});
        const std::int32_t side = p.Add({100, 100, 100, 0, 101.5, 101.0, 0.05, "", "", "", "", "LAT1"});
        const std::int32_t below = p.Add({100, 0, 200, 0, 101.0, 100.0, 0.058, "", "", "", "", "MAIN"});
        p.Line(side).Mindep = 3.0f;
        const EngineOptions options{reuse};
        ASSERT_TRUE(Solve(p.data, p.mem.services, options).completed) << p.mem.reporter.log;
        const model::SewerLine& b = p.Line(below);
        // The case this test is for: flattened, and larger than every pipe in.
        ASSERT_GT(b.Dia, p.Line(main).Dia);
        ASSERT_LT(b.Slope, 0.01f);
        for (const std::int32_t in : {main, side}) {
            SCOPED_TRACE(in);
            EXPECT_LE(b.InvUp + b.Dia / 1000, p.Line(in).InvDown + p.Line(in).Dia / 1000 + 1e-4);
        }
        std::vector<std::array<float, 2>> solved;
        for (std::int32_t i = 1; i <= p.data.LineCount; ++i) solved.push_back({p.Line(i).InvUp, p.Line(i).InvDown});
        ASSERT_TRUE(Qsolve(p.data, p.mem.services, options).completed) << p.mem.reporter.log;
        for (std::int32_t i = 1; i <= p.data.LineCount; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(p.Line(i).InvUp, solved[static_cast<std::size_t>(i - 1)][0]);
            EXPECT_FLOAT_EQ(p.Line(i).InvDown, solved[static_cast<std::size_t>(i - 1)][1]);
        }
    }
}

}  // namespace
}  // namespace talvo::engine

#include "engine/accumulation.h"

namespace talvo::engine {
namespace {

// Sums pass only from counted line to counted line, on a larger network too.
TEST(Accumulation, SumsPassBetweenCountedLinesOnly) {
    Project p;
    // 1 -> 2 -> 3 -> 4 and 5 -> 3; then 6 -> 4 added.
    for (std::int32_t i = 1; i <= 5; ++i) p.Add({0, 10.0 * i, 5, 10.0 * i});
    const std::int32_t downs[] = {0, 2, 3, 4, 0, 3, 4};
    auto own = [](std::int32_t i) { return std::array<double, 2>{static_cast<double>(i), 10.0 * i}; };
    struct Case {
        std::int32_t lines;
        std::vector<char> counted;        // by line, from 0
        std::vector<double> want;         // first column by line, from 0
    };
    const Case cases[] = {
        {5, {0, 1, 1, 1, 1, 1}, {0, 1, 3, 3 + 5 + 3, 11 + 4, 5}},
        {5, {0, 1, 1, 0, 1, 1}, {0, 1, 3, 0, 4, 5}},
        {6, {0, 1, 1, 1, 1, 0, 1}, {0, 1, 3, 6, 4 + 6 + 6, 0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        while (p.data.LineCount < c.lines) p.Add({0, 100, 5, 100});
        for (std::int32_t i = 1; i <= c.lines; ++i) p.Link(i).Down = downs[i];
        const auto sum = AccumulateDownstream<2>(p.engine, c.counted, own);
        for (std::int32_t i = 1; i <= c.lines; ++i) {
            EXPECT_EQ(sum[static_cast<std::size_t>(i)][0], c.want[static_cast<std::size_t>(i)]) << "line " << i;
            EXPECT_EQ(sum[static_cast<std::size_t>(i)][1], 10 * c.want[static_cast<std::size_t>(i)]) << "line " << i;
        }
    }
}

}  // namespace
}  // namespace talvo::engine
