#include "engine/line_design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/reuse/design_memo.h"
#include "engine/intensity.h"
#include "test_support/engine_fixture.h"

namespace talvo::engine {
namespace {

using testing::Project;

TEST(Intensity, FormulasAndCurve) {
    EXPECT_DOUBLE_EQ(FormulaIntensity(0, 2, 0.5, 3, 16), 2 * 4 + 3);
    EXPECT_NEAR(FormulaIntensity(1, 0.1, -0.5, 5, 20),
                std::exp(0.1 * std::pow(std::log(20.0), 2) - 0.5 * std::log(20.0) + 5), 1e-9);
    EXPECT_DOUBLE_EQ(FormulaIntensity(2, 1000, 10, -1, 15), 40);

    const model::IntensityCurve k{10, 30, 60, 120, 80, 50};
    ASSERT_TRUE(CurveInOrder(k));
    EXPECT_NEAR(CurveIntensity(k, 30), 80, 1e-9);
    EXPECT_NEAR(CurveIntensity(k, 5), 120, 1e-9);
    EXPECT_NEAR(CurveIntensity(k, 60), 50, 1e-9);
    // Beyond T3 the last segment goes on.
    const double slope = (std::log(50.0) - std::log(80.0)) / (std::log(60.0) - std::log(30.0));
    EXPECT_NEAR(CurveIntensity(k, 120), std::exp((std::log(120.0) - std::log(30.0)) * slope + std::log(80.0)), 1e-9);
    EXPECT_FALSE(CurveInOrder({10, 30, 60, 120, 130, 50}));
    EXPECT_FALSE(CurveInOrder({10, 10, 60, 120, 80, 50}));
}

// A line holds its return period in single precision: one it took from
// the project, 2.33 years, still picks that period's rain data, and so does
// one typed as the second period, 0.1 years.
TEST(Intensity, AReturnPeriodTheLineHoldsPicksItsRainData) {
    Project p;
    model::ProjectSettings& settings = p.data.Settings;
    settings.Rain1.ReturnPeriod = 2.33;
    settings.Rain2.ReturnPeriod = 0.1;
    model::SewerLine s;
    ASSERT_TRUE(FillLineDefaults(settings, s));
    ASSERT_TRUE(SetLineIntensity(settings, s, 10));
    EXPECT_EQ(s.Inten, 100);
    s.Period = 0.1f;
    ASSERT_TRUE(SetLineIntensity(settings, s, 10));
    EXPECT_EQ(s.Inten, 150);
    s.Period = 2.3f;
    EXPECT_EQ(RainOfPeriod(settings, s), 0);
}

// Head line 1 and side head 2 meet at the start of line 3, the outlet line.
struct JunctionLines {
    std::int32_t a = 0, b = 0, c = 0;
    void Build(Project& p) {
        a = p.Add({0, 0, 100, 0, 101.0, 100.5, 0.2});
        b = p.Add({100, 300, 100, 0, 102.0, 100.5, 0.1});
        c = p.Add({100, 0, 200, 0, 100.5, 100.0, 0.1});
        p.Link(a).Down = c;
        p.Link(b).Down = c;
        p.Link(c).Up = a;
        p.Link(a).Up2 = b;
        p.Link(b).Up2 = a;
        for (std::int32_t i : {a, b, c}) p.Result(i).SumCA = p.Line(i).AreaSub * 0.5f;
        p.Result(c).SumCA = 0.2f;
        for (std::int32_t i : {a, b, c}) {
            p.Result(i).AreaTotal = 1;
            p.Line(i).Period = 2;
            p.Line(i).InletTime = 10;
        }
    }
};

struct Junction : ::testing::Test, JunctionLines {
    Project p;
    void SetUp() override { Build(p); }
};

// Records edited between two walks. A design reads some of them (the time
// of concentration in check mode only; the slope where the line keeps it,
// "S", or in check mode), writes others before reading them (the time, the
// slope and the inverts in design mode) and never touches some (the
// profile's sheet and position). Whether the second walk takes a design
// again or makes it anew, its records are those of a walk that designs
// every line again, the untouched ones as edited.
TEST(DesignReuse, RecordsEditedBetweenWalks) {
    struct Edit {
        const char* what;
        void (*apply)(Project&, const JunctionLines&);
    };
    const Edit edits[] = {
        {"time", [](Project& p, const JunctionLines& j) { p.Line(j.a).CT = 33; }},
        {"slope and inverts",
         [](Project& p, const JunctionLines& j) {
             for (std::int32_t i : {j.a, j.c}) {
                 p.Line(i).Slope = 0.0123f;
                 p.Line(i).InvUp = 97;
                 p.Line(i).InvDown = 96;
             }
         }},
        // Fields a design writes on some of its ways only: taken again, a
        // design puts back those it wrote and leaves the others.
        {"depth, velocity and drop",
         [](Project& p, const JunctionLines& j) {
             for (std::int32_t i : {j.a, j.c}) {
                 p.Line(i).WaterDepth = 0.77f;
                 p.Line(i).Drop = 0.3f;
                 p.Result(i).Vd = 2.5f;
                 p.Result(i).DiaM = 0.9f;
             }
         }},
        // The side line's time and flow, below and above the main line's:
        // the line below reads them only through the junction's time and
        // the flow it raises its own to.
        {"side time below", [](Project& p, const JunctionLines& j) { p.Line(j.b).CT = 1; }},
        {"side time above", [](Project& p, const JunctionLines& j) { p.Line(j.b).CT = 99; }},
        {"side flow below", [](Project& p, const JunctionLines& j) { p.Result(j.b).Qd = 5; }},
        {"side flow above", [](Project& p, const JunctionLines& j) { p.Result(j.b).Qd = 900; }},
        // With the slope moved too, the line's design is taken again and
        // written back whole: the sheet must stay.
        {"sheet",
         [](Project& p, const JunctionLines& j) {
             p.Line(j.c).Slope = 0.0123f;
             p.Result(j.c).Sheet = 7;
             p.Result(j.c).ProfX = 12;
             p.Link(j.c).PosLine = 3;
         }},
    };
    for (const char* mode : {"S", "D"}) {
        for (const char* status : {"", "S"}) {
            for (const Edit& edit : edits) {
                SCOPED_TRACE(std::string(mode) + " '" + status + "' " + edit.what);
                Project reused, fresh;
                fresh.engine.reuseDesigns = false;
                JunctionLines j;
                for (Project* p : {&reused, &fresh}) {
                    j.Build(*p);
                    // An intensity that falls with the duration.
                    p->data.Settings.Rain1 = {2, 5, 1500, -0.7, 0, 60, 1200, -0.65, 0};
                    p->data.SolveMode = mode;
                    for (std::int32_t i : {j.a, j.c}) p->Line(i).Status = status;
                    for (int k = 0; k < 6; ++k)
                        for (std::int32_t head : {j.a, j.b}) SolveLine(p->engine, head);
                    edit.apply(*p, j);
                    std::int32_t head = j.a;
                    SolveLine(p->engine, head);
                }
                for (std::int32_t i : {j.a, j.b, j.c}) {
                    EXPECT_EQ(reused.Line(i), fresh.Line(i)) << "line " << i;
                    EXPECT_EQ(reused.Result(i), fresh.Result(i)) << "line " << i;
                    EXPECT_EQ(reused.Link(i), fresh.Link(i)) << "line " << i;
                }
            }
        }
    }
}

// Head line a's time moved: the line below, c, starts at a new junction
// time with all else as before. Where every pass of c's design finds its
// intensity again at the new time, the design is taken again with the new
// time alone (retimed); where one does not, or has none, it is made anew.
// Either way the records, settings and messages are those of designing
// every line again. a and b take the constant intensity of storm 1; c
// takes storm 2.
TEST(DesignReuse, JunctionTimeMovedRetimesTheLineBelowOnlyWhereItsIntensitiesHold) {
    const model::RainData falling{10, 5, 1500, -0.7, 0, 60, 1200, -0.65, 0};
    struct Case {
        const char* what;
        void (*rain)(model::ProjectSettings&, const model::RainData&);
        bool retimed;
        bool says = false;   // the design of c fails
    };
    const Case cases[] = {
        {"constant intensity", [](model::ProjectSettings&, const model::RainData&) {}, true},
        {"falling intensity held at the minimum duration",
         [](model::ProjectSettings& p, const model::RainData& f) {
             p.Rain2 = f;
             p.Rain1.MinTc = 45;
         },
         true},
        {"falling intensity", [](model::ProjectSettings& p, const model::RainData& f) { p.Rain2 = f; }, false},
        // Past the break time the second formula overflows: the design
        // says so.
        {"no intensity at the new time",
         [](model::ProjectSettings& p, const model::RainData& f) {
             p.Rain2 = f;
             p.Rain2.IntTc = 25;
             p.Rain2.A2 = 1;
             p.Rain2.B2 = 400;
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project reused, fresh;
        fresh.engine.reuseDesigns = false;
        JunctionLines j;
        std::uint64_t retimed = 0;
        for (Project* p : {&reused, &fresh}) {
            j.Build(*p);
            c.rain(p->data.Settings, falling);
            p->Line(j.c).Period = 10;
            for (int k = 0; k < 6; ++k)
                for (std::int32_t head : {j.a, j.b}) SolveLine(p->engine, head);
            ASSERT_LT(p->Line(j.c).CT, 25);
            p->Line(j.a).InletTime = 30;
            const std::uint64_t before = p->engine.memos ? p->engine.memos->retimed : 0;
            std::int32_t head = j.a;
            SolveLine(p->engine, head);
            if (p == &reused) retimed = p->engine.memos->retimed - before;
        }
        EXPECT_EQ(retimed > 0, c.retimed);
        EXPECT_GT(reused.Line(j.c).CT, 30);
        for (std::int32_t i : {j.a, j.b, j.c}) {
            EXPECT_EQ(reused.Line(i), fresh.Line(i)) << "line " << i;
            EXPECT_EQ(reused.Result(i), fresh.Result(i)) << "line " << i;
            EXPECT_EQ(reused.Link(i), fresh.Link(i)) << "line " << i;
        }
        EXPECT_EQ(reused.data.Settings, fresh.data.Settings);
        EXPECT_EQ(reused.mem.reporter.logLines, fresh.mem.reporter.logLines);
        EXPECT_EQ(reused.mem.prompter.MessageTexts(), fresh.mem.prompter.MessageTexts());
        EXPECT_EQ(fresh.mem.prompter.MessageTexts().size(), c.says ? 1u : 0u);
    }
}

// A design that makes no pass (no velocity to start from) sets neither
// the slope nor the inverts: taken again, it leaves those the line holds.
TEST(DesignReuse, DesignWithoutAPassLeavesSlopeAndInverts) {
    Project reused, fresh;
    fresh.engine.reuseDesigns = false;
    JunctionLines j;
    for (Project* p : {&reused, &fresh}) {
        j.Build(*p);
        p->data.SolveMode = "D";
        for (std::int32_t head : {j.a, j.b, j.a}) SolveLine(p->engine, head);
        p->Result(j.a).Vd = -1;
        for (float slope : {0.0123f, 0.0234f}) {
            p->Line(j.a).Slope = slope;
            p->Line(j.a).InvUp = 90 + slope;
            p->Line(j.a).InvDown = 80 + slope;
            std::int32_t head = j.a;
            SolveLine(p->engine, head);
        }
    }
    EXPECT_EQ(reused.Line(j.a).Slope, 0.0234f);
    for (std::int32_t i : {j.a, j.b, j.c}) {
        EXPECT_EQ(reused.Line(i), fresh.Line(i)) << "line " << i;
        EXPECT_EQ(reused.Result(i), fresh.Result(i)) << "line " << i;
    }
}

TEST_F(Junction, WalkWaitsForTheOtherIncomingLineThenReachesTheOutlet) {
    std::int32_t line = a;
    SolveLine(p.engine, line);
    EXPECT_EQ(line, a) << "stops before the junction that waits for line b";
    EXPECT_EQ(p.Link(a).Done, 1);
    EXPECT_EQ(p.Link(c).Done, 0);

    line = b;
    SolveLine(p.engine, line);
    EXPECT_EQ(line, 0) << "passed the outlet";
    EXPECT_EQ(p.Link(c).Done, 1);
    // Rational method at 100 mm/h: 2.78 x C A x I.
    EXPECT_NEAR(p.Result(a).Qd, 2.78 * 0.1 * 100, 1e-4);
    EXPECT_NEAR(p.Result(b).Qd, 2.78 * 0.05 * 100, 1e-4);
    // Never below an incoming flow.
    EXPECT_NEAR(p.Result(c).Qd, std::max(2.78 * 0.2 * 100, double(p.Result(a).Qd)), 1e-4);
    // The time of concentration at the junction is the larger incoming one.
    const double travel = p.Line(c).Len / p.Result(c).Vd / 60;
    ASSERT_GT(p.Line(b).CT, p.Line(a).CT + 1);
    EXPECT_NEAR(p.Line(c).CT, p.Line(b).CT + travel, 0.5);
}

TEST_F(Junction, StartTimeRules) {
    // "T12" fixes the start time of a head line; Mindep above 10 is reset.
    p.Line(a).Status = "T12";
    p.Line(a).Mindep = 12;
    std::int32_t line = a;
    SolveLine(p.engine, line);
    EXPECT_EQ(p.Line(a).Mindep, 0);
    EXPECT_NEAR(p.Line(a).CT, 12 + p.Line(a).Len / p.Result(a).Vd / 60, 0.5);
    EXPECT_GT(p.Line(a).CT, 12);
    // Check mode keeps the times and the slope.
    p.data.SolveMode = "S";
    p.Line(a).CT = 33;
    p.Line(a).Slope = 0.02f;
    line = a;
    SolveLine(p.engine, line);
    EXPECT_EQ(p.Line(a).CT, 33);
    EXPECT_FLOAT_EQ(p.Line(a).Slope, 0.02f);
}

TEST_F(Junction, IntensityIsRoundedHalfToEvenAndIntTcRepaired) {
    for (double v : {0.125, 0.375}) {
        p.data.Settings.Rain1.C1 = v;
        p.data.Settings.Rain1.C2 = v;
        std::int32_t line = a;
        SolveLine(p.engine, line);
        EXPECT_FLOAT_EQ(p.Line(a).Inten, v == 0.125 ? 0.12f : 0.38f);
    }
    p.data.Settings.Rain1.IntTc = p.data.Settings.Rain1.MinTc;
    std::int32_t line = a;
    SolveLine(p.engine, line);
    EXPECT_EQ(p.data.Settings.Rain1.IntTc, 180);
}

TEST_F(Junction, CurveOutOfOrderEndsTheCallWithItsMessage) {
    p.data.Settings.IntensityFormula = 3;
    p.data.Settings.Curve1 = {10, 30, 60, 120, 130, 50};
    std::int32_t line = a;
    SolveLine(p.engine, line);
    ASSERT_EQ(p.mem.prompter.MessageTexts().size(), 1u);
    EXPECT_EQ(p.mem.prompter.MessageTexts()[0],
              "Runoff data error  Line 1\nline M1-?: its rainfall intensity cannot be read off the intensity curve "
              "of storm 1, whose times must rise and intensities fall from point to point: correct the curve in the "
              "project window");
    EXPECT_EQ(line, a);
}

TEST_F(Junction, ZeroLengthCostsTheDropAndIsReported) {
    p.Line(a).Len = 0;
    p.Line(a).Drop = 0.5f;
    std::int32_t line = a;
    SolveLine(p.engine, line);
    EXPECT_EQ(p.Line(a).Drop, 0);
    bool logged = false;
    for (const std::string& l : p.mem.reporter.logLines) logged |= l.find("Division by zero in line #1") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(LineDesignWalk, LinksInACircleEndTheWalk) {
    Project p;
    const std::int32_t a = p.Add({0, 0, 100, 0, 101, 100});
    const std::int32_t b = p.Add({100, 0, 0, 0, 100, 101});
    p.Link(a).Down = b;
    p.Link(b).Down = a;
    std::int32_t line = a;
    SolveLine(p.engine, line);   // must return
    EXPECT_NE(p.mem.reporter.logLines.back().find("is in a loop"), std::string::npos);
}

}  // namespace
}  // namespace talvo::engine
