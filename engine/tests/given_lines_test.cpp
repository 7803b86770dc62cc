// Lines the engineer gives: an existing pipe ("E") keeps its size, slope
// and levels in every command, has its own depth and velocity worked out,
// and is named where its slope breaks its size's minimum; a given size
// ("D") that does not carry the flow is dropped and the log says so.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/text.h"
#include "engine/commands.h"
#include "engine/design_hooks.h"
#include "engine/line_design.h"
#include "engine/partial_flow.h"
#include "model/field_catalogue.h"
#include "model/store_field.h"
#include "test_support/engine_fixture.h"

namespace talvo::engine {
namespace {

using testing::Project;

// Depth ratio and velocity of a pipe of `diaMm` at `slope` carrying q l/s
// by Manning's formula with n 0.013, worked out apart from the engine:
// bisection on the water-surface angle below the flow's peak; full bore at
// or over the capacity.
struct OwnHydraulics {
    double depthRatio, velocity;
};
OwnHydraulics Manning(double diaMm, double slope, double q) {
    const double d = diaMm / 1000, pi = 3.14159;
    const double full = 1000 * std::sqrt(slope) * std::pow(d, 8.0 / 3) * pi / (0.013 * std::pow(4.0, 5.0 / 3));
    if (q >= full) return {1, q / 1000 / (pi * d * d / 4)};
    auto flow = [&](double t) { return full * std::pow(1 - std::sin(t) / t, 2.0 / 3) * (t - std::sin(t)) / (2 * pi); };
    double lo = 1e-6, hi = 5.278;
    for (int k = 0; k < 60; ++k) (flow((lo + hi) / 2) < q ? lo : hi) = (lo + hi) / 2;
    const double vFull = full / 1000 / (pi * d * d / 4);
    return {(1 - std::cos(lo / 2)) / 2, vFull * std::pow(1 - std::sin(lo) / lo, 2.0 / 3)};
}

// A chain A-B-C-D of 100 m lines on ground falling 0.004; B-C is an
// existing 300 mm pipe laid at 0.0015, below the 0.0025 of its size.
void ChainWithExisting(Project& p, double area, bool levels) {
    p.Add({0, 0, 100, 0, 101.2, 100.8, 0.05, "", "", "A", "B"});
    p.Add({100, 0, 200, 0, 100.8, 100.4, area, "E", "", "B", "C"});
    p.Add({200, 0, 300, 0, 100.4, 100.0, 0.05, "", "", "C", "D"});
    model::SewerLine& s = p.Line(2);
    s.Dia = 300;
    s.Slope = 0.0015f;
    if (levels) {
        s.InvUp = 99.0f;
        s.InvDown = 98.85f;
    }
}

TEST(ExistingLine, KeepsSizeSlopeAndLevelsAndWorksOutItsOwnFlow) {
    struct Case {
        const char* name;
        double area;     // ha on the existing line: part full or overloaded
        bool levels;     // typed with its inverts, or without
    };
    const Case cases[] = {{"part full", 0.2, true}, {"overloaded", 0.5, true}, {"without levels", 0.2, false}};
    for (const Case& c : cases) {
        Project p;
        ChainWithExisting(p, c.area, c.levels);
        // As Get Data leaves the records: no time, depth or velocity.
        float invUp = p.Line(2).InvUp, invDown = p.Line(2).InvDown;
        for (const char* command : {"Qsolve", "Solve", "Qsolve"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + command);
            p.mem.reporter.logLines.clear();
            if (std::string(command) == "Solve")
                Solve(p.data, p.mem.services);
            else
                Qsolve(p.data, p.mem.services);
            const model::SewerLine& s = p.Line(2);
            EXPECT_EQ(s.Dia, 300);
            EXPECT_FLOAT_EQ(s.Slope, 0.0015f);
            if (!c.levels && invUp == 0) {
                // Placed once as a pipe's: crown level with line 1's.
                EXPECT_NEAR(s.InvUp, p.Line(1).InvDown - (300 - p.Line(1).Dia) / 1000, 1e-4) << p.Log();
                EXPECT_NEAR(s.InvDown, s.InvUp - 100 * 0.0015, 1e-4);
                invUp = s.InvUp;
                invDown = s.InvDown;
            }
            EXPECT_EQ(s.InvUp, invUp);
            EXPECT_EQ(s.InvDown, invDown);
            const OwnHydraulics own = Manning(300, 0.0015, p.Result(2).Qd);
            EXPECT_NEAR(s.WaterDepth / 0.3, own.depthRatio, 2e-3) << p.Log();
            EXPECT_NEAR(p.Result(2).Vd, own.velocity, 2e-3) << p.Log();
            EXPECT_TRUE(p.Logged("Criteria: line 2 (B-C): slope 0.0015 below the minimum 0.0025 of 300 mm")) << p.Log();
            EXPECT_EQ(p.Logged("Criteria: line 2 (B-C): flow "), own.depthRatio == 1) << p.Log();
        }
    }
}

// A level the design placed on an existing line follows the line above on
// every Solve; one the engineer typed stays where it was typed.
TEST(ExistingLine, PlacedLevelsFollowTheDesignTypedOnesStay) {
    Project p;
    ChainWithExisting(p, 0.2, false);
    ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
    const float first = p.Line(2).InvUp;
    // A deeper cover at A lowers line 1, and the junction at B with it.
    p.Line(1).Mindep = 1.8f;
    ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
    const model::SewerLine& s = p.Line(2);
    EXPECT_LT(s.InvUp, first - 0.5f);
    EXPECT_NEAR(s.InvUp, p.Line(1).InvDown - (300 - p.Line(1).Dia) / 1000, 1e-4) << "crowns level at B";
    EXPECT_FLOAT_EQ(s.InvDown, s.InvUp - 100 * 0.0015f);
    EXPECT_FALSE(p.Logged("water would flow uphill")) << p.Log();

    // Typed in the table (the drawing is not open here: only the record).
    model::ColumnCells cells = model::MakeFieldCells();
    cells[41].Value = "98.9";
    model::StoreField(p.data, nullptr, 41, 2, cells, p.mem.prompter);
    p.Line(1).Mindep = 2.4f;
    p.mem.reporter.logLines.clear();
    ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
    EXPECT_FLOAT_EQ(s.InvUp, 98.9f);
    EXPECT_TRUE(p.Logged("Criteria: line 2 (B-C): its invert at B lies")) << p.Log();
}

// An existing line's downstream invert follows its upstream invert and
// slope however they reached its record (the workbook and the profile
// window write the record itself), in every command that designs it, and
// the line below starts from it.
TEST(ExistingLine, DownstreamInvertFollowsItsUpstreamInvertAndSlope) {
    struct Typed {
        const char* what;
        float invUp, slope;
    };
    const Typed typed[] = {{"upstream invert", 98.8f, 0.0015f}, {"slope", 99.0f, 0.004f}};
    for (const Typed& t : typed)
        for (const std::string command : {"Solve", "Qsolve", "a profile edit"}) {
            SCOPED_TRACE(std::string(t.what) + ", " + command);
            Project p;
            ChainWithExisting(p, 0.2, true);
            ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
            model::SewerLine& s = p.Line(2);
            s.InvUp = t.invUp;
            s.Slope = t.slope;
            p.mem.reporter.logLines.clear();
            if (command == "Solve") Solve(p.data, p.mem.services);
            else if (command == "Qsolve") Qsolve(p.data, p.mem.services);
            else SolveFrom(p.engine, 2);
            EXPECT_EQ(s.InvUp, t.invUp);
            EXPECT_FLOAT_EQ(s.InvDown, t.invUp - 100 * t.slope);
            EXPECT_LE(p.Line(3).InvUp, s.InvDown) << p.Log();
            EXPECT_FALSE(p.Logged("water would flow uphill")) << p.Log();
        }
}

// Both levels typed and no slope: the slope is the levels', not the one the
// rule for steep or reversed ground gives a line without slope.
TEST(ExistingLine, BothLevelsAndNoSlopeGiveTheSlope) {
    for (const double grDown : {50.8, 115.0}) {   // ground falling 0.5, rising 0.142
        SCOPED_TRACE(grDown);
        Project p;
        ChainWithExisting(p, 0.2, true);
        p.Line(2).GrDown = static_cast<float>(grDown);
        p.Line(3).GrUp = static_cast<float>(grDown);
        p.Line(2).Slope = 0;
        Solve(p.data, p.mem.services);
        EXPECT_NEAR(p.Line(2).Slope, 0.0015, 1e-6) << p.Log();
        EXPECT_FLOAT_EQ(p.Line(2).InvUp, 99.0f);
        EXPECT_FLOAT_EQ(p.Line(2).InvDown, 98.85f);
    }
}

// One decision of "full", with the n the line's hydraulics use: an existing
// line reads 0.013 (its code gives none), whatever the table's n. Its
// record, the table's y/D and full-bore columns and the criteria agree.
TEST(ExistingLine, ItsOwnNDecidesFullEverywhere) {
    for (const char* command : {"Solve", "Qsolve"}) {
        SCOPED_TRACE(command);
        Project p;
        for (std::int32_t k = 1; k <= 4; ++k) p.data.DiaTable[static_cast<std::size_t>(k)].N = 0.011f;
        // 40.3 l/s on the 300 mm line at 0.0015, which carries 37.4 l/s
        // with n 0.013 and 44.2 l/s with n 0.011.
        ChainWithExisting(p, 0.24, true);
        if (std::string(command) == "Solve")
            Solve(p.data, p.mem.services);
        else
            Qsolve(p.data, p.mem.services);
        ASSERT_NEAR(p.Result(2).Qd, 40.3, 0.1) << p.Log();
        EXPECT_FLOAT_EQ(p.Line(2).WaterDepth, 0.3f) << "y/D 1";
        EXPECT_TRUE(p.Logged("Criteria: line 2 (B-C): flow 40.3 l/s is 1.08 times its full-bore capacity")) << p.Log();
        InstallDesignHooks(p.data, p.mem.services);
        model::ColumnCells cells = model::MakeFieldCells();
        auto field = [&](int code) {
            model::FormatField(p.data, code, 2, cells);
            return std::stod(std::string(common::Trim(cells[static_cast<std::size_t>(code)].Value.Str())));
        };
        EXPECT_EQ(field(19), 1.0);
        EXPECT_NEAR(field(34), 37.45, 0.006) << "full-bore flow";
        // Part full, the table's depth is the record's.
        p.Result(2).Qd = 30;
        double yD = 0;
        CalcLineHydraulics(p.engine, 2, yD);
        EXPECT_NEAR(field(19), p.Line(2).WaterDepth / 0.3, 0.006);
        EXPECT_NEAR(field(19), yD, 0.006);
    }
}

// How many log lines hold `part`.
int LoggedTimes(const Project& p, const std::string& part) {
    int n = 0;
    for (const std::string& l : p.mem.reporter.logLines) n += l.find(part) != std::string::npos;
    return n;
}

// Whether a log line names `line` and says `what` after the name, as a
// criteria line says each finding ("line 2 (B-C): flow 40.3 l/s is 1.08
// times its full-bore capacity").
bool LoggedOfLine(const Project& p, const std::string& line, const std::string& what) {
    for (const std::string& l : p.mem.reporter.logLines) {
        const std::size_t at = l.find(line);
        if (at != std::string::npos && l.find(what, at + line.size()) != std::string::npos) return true;
    }
    return false;
}

// An existing line laid rising, or typed without a slope (with its upstream
// invert or without levels), with its size or without: it keeps its slope,
// carries no flow by gravity, is named once in each command's criteria, and
// the design goes on below it; no line left undesigned. Only Qsolve, which
// refuses it, shows a box.
TEST(ExistingLine, WithoutFallCarriesNoFlowByGravityAndTheDesignGoesOn) {
    struct Case {
        const char* name;
        float slope, dia;
        bool invUp;          // its upstream invert typed (99.0)
        const char* named;   // its criteria line
    };
    const char* rises = "Criteria: line 2 (B-C): existing line rises 0.20 m to C (slope -0.0020): it carries no "
                        "flow by gravity";
    const char* flat = "Criteria: line 2 (B-C): existing line has no slope: type its slope or both of its levels; "
                       "laid flat, it carries no flow by gravity";
    const Case cases[] = {{"rising", -0.002f, 300, false, rises},
                          {"rising, typed invert", -0.002f, 300, true, rises},
                          {"rising, no size", -0.002f, 0, false, rises},
                          {"no slope, typed invert", 0, 300, true, flat},
                          {"no slope, no levels", 0, 300, false, flat},
                          {"no slope, no size", 0, 0, false, flat}};
    for (const Case& c : cases)
        for (const std::string command : {"Solve", "Qsolve", "a profile edit"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + command);
            Project p;
            ChainWithExisting(p, 0.2, false);
            if (command != "Solve") {
                ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
            }
            model::SewerLine& s = p.Line(2);
            s.Slope = c.slope;
            s.Dia = c.dia;
            s.InvUp = c.invUp ? 99.0f : 0;
            s.InvDown = c.invUp ? model::InvDownAlongSlope(s) : 0;
            s.LevelsPlaced = false;
            p.mem.reporter.logLines.clear();
            p.mem.prompter.shown.clear();
            bool completed = true;
            if (command == "Solve")
                completed = Solve(p.data, p.mem.services).completed;
            else if (command == "Qsolve")
                completed = Qsolve(p.data, p.mem.services).completed;
            else
                SolveFrom(p.engine, 1);
            // Qsolve's own check asks for a slope and a size in one box; a
            // line with both that it refuses over its capacity is named in one.
            const bool qsolveAsks = command == "Qsolve" && (c.slope == 0 || c.dia == 0);
            EXPECT_EQ(p.mem.prompter.shown.size(), command == "Qsolve" ? 1u : 0u) << p.Log();
            if (command == "Qsolve" && !qsolveAsks)
                EXPECT_EQ(p.mem.prompter.MessageTexts().back().rfind(
                              "Qsolve failed: 1 line over the full-bore capacity (line 2 (B-C): existing line rises", 0),
                          0u)
                    << p.mem.prompter.MessageTexts().back();
            // Its slope is its own: the box says what to type, which Solve cannot give it.
            if (qsolveAsks && c.dia != 0)
                EXPECT_EQ(p.mem.prompter.MessageTexts().back(),
                          "Calculation Error , Please Solve : line 2 (B-C): no slope: type its slope or both of its "
                          "levels");
            EXPECT_FALSE(p.Logged("Inten.Func") || p.Logged("ivision") || p.Logged("unexpected")) << p.Log();
            EXPECT_EQ(s.Slope, c.slope);
            EXPECT_EQ(s.Dia, c.dia);
            if (c.invUp) {
                EXPECT_EQ(s.InvUp, 99.0f);
            }
            EXPECT_EQ(s.InvDown, model::InvDownAlongSlope(s));
            const model::LineResult& r = p.Result(2);
            ASSERT_GT(r.Qd, 0);
            if (c.dia > 0) {
                // Full, under pressure, as any overloaded pipe.
                EXPECT_FLOAT_EQ(s.WaterDepth, 0.3f);
                EXPECT_NEAR(r.Vd, r.Qd / 1000 / (3.14159 * 0.15 * 0.15), 1e-4);
            } else {
                EXPECT_EQ(s.WaterDepth, 0);
                EXPECT_EQ(r.Vd, 0);
            }
            // The line below is designed, from the existing line's end.
            EXPECT_GT(p.Line(3).Dia, 0) << p.Log();
            EXPECT_LE(p.Line(3).InvUp, s.InvDown + 1e-4f);
            if (command == "a profile edit") continue;
            EXPECT_EQ(LoggedTimes(p, c.named), 1) << p.Log();
            // Nothing else of its hydraulics is judged.
            for (const char* other : {"times its full-bore capacity", "below the minimum 0.0025", "y/D", "velocity"})
                EXPECT_FALSE(LoggedOfLine(p, "line 2 (B-C): ", other)) << other << "\n" << p.Log();
            if (c.dia == 0) {
                EXPECT_TRUE(p.Logged("line 2 (B-C): existing line without a size: type its size"));
            }
            if (command == "Qsolve") {
                EXPECT_FALSE(completed);
                if (!qsolveAsks) {
                    EXPECT_TRUE(p.Logged("Qsolve failed: 1 line over the full-bore capacity")) << p.Log();
                }
            } else {
                EXPECT_TRUE(completed);
            }
        }
}

// The same of an existing canal: no normal depth without fall, nothing
// divides by zero or fails on the root of its slope.
TEST(ExistingLine, ACanalWithoutFallIsNamedAndTheDesignGoesOn) {
    for (const float slope : {-0.002f, 0.0f})
        for (const std::string command : {"Solve", "Qsolve"}) {
            SCOPED_TRACE(std::to_string(slope) + ", " + command);
            Project p;
            ChainWithExisting(p, 0.2, false);
            p.Line(2).Conduit = "R1";
            p.Line(2).Dia = 0.5f;
            ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
            model::SewerLine& s = p.Line(2);
            s.Slope = slope;
            p.mem.reporter.logLines.clear();
            p.mem.prompter.shown.clear();
            if (command == "Solve")
                EXPECT_TRUE(Solve(p.data, p.mem.services).completed);
            else
                EXPECT_FALSE(Qsolve(p.data, p.mem.services).completed);
            // Qsolve refuses it in a box, asking for a slope or naming it over its capacity.
            EXPECT_EQ(p.mem.prompter.shown.size(), command == "Qsolve" ? 1u : 0u) << p.Log();
            EXPECT_FALSE(p.Logged("Inten.Func") || p.Logged("ivision") || p.Logged("unexpected")) << p.Log();
            EXPECT_EQ(LoggedTimes(p, "Criteria: line 2 (B-C): existing line"), 1) << p.Log();
            EXPECT_EQ(s.Slope, slope);
            EXPECT_FLOAT_EQ(s.InvDown, model::InvDownAlongSlope(s));
            EXPECT_EQ(p.Result(2).Vd, 0);
            EXPECT_GT(p.Line(3).Dia, 0) << p.Log();
        }
}

// Records a design leaves, field by field.
std::vector<float> DesignOf(Project& p) {
    std::vector<float> v;
    for (std::int32_t i = 1; i <= p.data.LineCount; ++i) {
        const model::SewerLine& s = p.Line(i);
        const model::LineResult& r = p.Result(i);
        for (float x : {s.Dia, s.Slope, s.InvUp, s.InvDown, s.WaterDepth, s.CT, s.Inten, r.Qd, r.Vd}) v.push_back(x);
    }
    return v;
}

// An existing line typed without a slope, with its size or without, on
// falling or steep ground: on a network a first load leaves undesigned, or
// on a designed one, as a load leaves it (its upstream invert from the
// design, the downstream one along no slope) or without levels. Every
// Solve gives the first one's design: it lies flat, and no slope comes
// from the next line's levels or from its ground.
TEST(ExistingLine, WithoutASlopeGetsOneDesignOnEverySolve) {
    enum class Before { Nothing, DesignLevels, DesignNoLevels };
    const char* names[] = {"nothing designed", "levels of the design", "designed, no levels"};
    for (const float dia : {300.0f, 0.0f})
        for (const Before before : {Before::Nothing, Before::DesignLevels, Before::DesignNoLevels})
            for (const float grDown : {100.4f, 50.8f}) {
                SCOPED_TRACE(std::to_string(dia) + " mm, " + names[static_cast<int>(before)] +
                             ", ground down to " + std::to_string(grDown));
                Project p;
                ChainWithExisting(p, 0.2, false);
                p.Line(2).Status = "";
                p.Line(2).GrDown = grDown;
                p.Line(3).GrUp = grDown;
                p.Line(3).GrDown = grDown - 0.4f;
                p.Line(2).Slope = 0;
                if (before != Before::Nothing) {
                    ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
                }
                model::SewerLine& s = p.Line(2);
                s.Status = "E";
                s.Dia = dia;
                s.Slope = 0;
                s.InvUp = before == Before::DesignLevels ? s.InvUp : 0;
                s.InvDown = s.InvUp;
                const float invUp = s.InvUp;
                std::vector<std::vector<float>> designs;
                for (int k = 0; k < 3; ++k) {
                    p.mem.reporter.logLines.clear();
                    p.mem.prompter.shown.clear();
                    Solve(p.data, p.mem.services);
                    designs.push_back(DesignOf(p));
                    EXPECT_EQ(LoggedTimes(p, "existing line has no slope"), 1) << p.Log();
                    EXPECT_TRUE(p.mem.prompter.shown.empty()) << p.mem.prompter.MessageTexts().front();
                }
                EXPECT_EQ(designs[1], designs[0]);
                EXPECT_EQ(designs[2], designs[0]);
                EXPECT_EQ(s.Slope, 0);
                EXPECT_EQ(s.InvDown, s.InvUp);
                if (before == Before::DesignLevels) {
                    EXPECT_EQ(s.InvUp, invUp);
                }
            }
}

// A chain A-B-C-D of three 100 m lines of 0.1 ha on ground falling 0.004,
// designed; then line 3 is given the code "D" and `dia`, and `command` runs.
void DesignThenGiveSize(Project& p, const std::string& command, float dia) {
    p.Add({0, 0, 100, 0, 101.2, 100.8, 0.1, "", "", "A", "B"});
    p.Add({100, 0, 200, 0, 100.8, 100.4, 0.1, "", "", "B", "C"});
    p.Add({200, 0, 300, 0, 100.4, 100.0, 0.1, "", "", "C", "D"});
    ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
    ASSERT_GT(p.Line(3).WaterDepth, 0);
    p.Line(3).Status = "D";
    p.Line(3).Dia = dia;
    p.Line(3).Slope = 0.004f;
    p.mem.reporter.logLines.clear();
    if (command == "Qsolve")
        Qsolve(p.data, p.mem.services);
    else
        Solve(p.data, p.mem.services);
}

TEST(GivenSize, OneThatDoesNotCarryTheFlowIsNamedWhenDropped) {
    for (const char* command : {"Solve", "Qsolve"}) {
        SCOPED_TRACE(command);
        Project p;
        // 41.7 l/s on 250 mm, whose capacity at 0.004 is 37.6 l/s.
        ASSERT_NO_FATAL_FAILURE(DesignThenGiveSize(p, command, 250));
        EXPECT_EQ(p.Line(3).Status.View(), "       ");
        EXPECT_EQ(p.Line(3).Dia, 300);
        EXPECT_TRUE(p.Logged("Given size not kept: line 3 (C-D): 250 mm carries 37.6 l/s, less than its flow of "
                              "41.7 l/s: sized 300 mm, and its code \"D\" cleared"))
            << p.Log();
    }
}

// A given size beyond the table's last row is kept and named, without the
// depth and velocity of an earlier design.
TEST(GivenSize, OneBeyondTheTableKeepsNoEarlierHydraulics) {
    for (const char* command : {"Solve", "Qsolve"}) {
        SCOPED_TRACE(command);
        Project p;
        ASSERT_NO_FATAL_FAILURE(DesignThenGiveSize(p, command, 600));
        EXPECT_EQ(p.Line(3).Dia, 600);
        EXPECT_EQ(p.Line(3).WaterDepth, 0);
        EXPECT_EQ(p.Result(3).Vd, 0);
        EXPECT_EQ(p.Result(3).DiaM, 0);
        EXPECT_TRUE(p.Logged("line 3 (C-D)")) << p.Log();
    }
}

// A slope given by "S" stays, but not below the minimum of its size: each
// command raises it there and names it with the slope typed and the one
// taken. One at or above the minimum is kept and not named; an existing
// line ("E") keeps its slope below it, and the criteria name the breach.
TEST(GivenSlope, OneTheDesignRaisesIsNamedWithBoth) {
    struct Case {
        const char* name;
        const char* code;
        const char* conduit;
        float dia, typed, taken;
        const char* named;   // "" for no "Given slope not kept" line
    };
    const Case cases[] = {
        {"under the minimum", "S", "", 200, 0.003f, 0.004f,
         "Given slope not kept: line 2 (B-C): 0.003 typed, under the minimum slope 0.004 of its 200 mm size: "
         "0.004 taken"},
        {"at the minimum", "S", "", 200, 0.004f, 0.004f, ""},
        {"steeper", "S", "", 200, 0.006f, 0.006f, ""},
        {"canal", "S", "R1", 0.5f, 0.0003f, 0.0005f,
         "Given slope not kept: line 2 (B-C): 0.0003 typed, under the minimum slope 0.0005 of its 0.50 m bed "
         "width: 0.0005 taken"},
        {"existing", "SE", "", 200, 0.003f, 0.003f, ""},
    };
    for (const Case& c : cases)
        for (const std::string command : {"Solve", "Qsolve", "Latral"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + command);
            Project p;
            p.Add({0, 0, 100, 0, 101.2, 100.8, 0.05, "", "", "A", "B"});
            p.Add({100, 0, 200, 0, 100.8, 100.4, 0.05, "", c.conduit, "B", "C"});
            p.Add({200, 0, 300, 0, 100.4, 100.0, 0.05, "", "", "C", "D"});
            ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
            model::SewerLine& s = p.Line(2);
            s.Status = c.code;
            s.Dia = c.dia;
            s.Slope = c.typed;
            p.mem.reporter.logLines.clear();
            if (command == "Solve")
                Solve(p.data, p.mem.services);
            else if (command == "Qsolve")
                Qsolve(p.data, p.mem.services);
            else
                Latral(p.data, p.mem.services);
            EXPECT_EQ(s.Slope, c.taken) << p.Log();
            EXPECT_EQ(LoggedTimes(p, "Given slope not kept"), *c.named ? 1 : 0) << p.Log();
            if (*c.named) {
                EXPECT_TRUE(p.Logged(c.named)) << p.Log();
            }
            if (std::string(c.code) == "SE") {
                EXPECT_TRUE(p.Logged("Criteria: line 2 (B-C): slope 0.0030 below the minimum 0.0040 of 200 mm "
                                     "(existing line, kept)"))
                    << p.Log();
            }
        }
}

}  // namespace
}  // namespace talvo::engine
