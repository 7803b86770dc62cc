// The profile editor's design edits on a small designed network: each edit
// changes the selected records and re-designs from the first selected line
// downstream, leaving every other line as it was.

#include "profile/editor/design_edits.h"

#include <gtest/gtest.h>

#include "engine/commands.h"
#include "test_support/engine_fixture.h"

namespace talvo::profile::editor {
namespace {

using engine::testing::Project;

// Main line 1 -> 2 -> 3 (outlet) and lateral 4 -> 5 joining at the start
// of 3; every line 100 m.
struct Edits : ::testing::Test {
    Project p;
    void SetUp() override {
        p.Add({0, 0, 100, 0, 101.2, 100.8, 0.1, "", "", "A1", "A2", "MAIN"});
        p.Add({100, 0, 200, 0, 100.8, 100.4, 0.1, "", "", "A2", "A3", "MAIN"});
        p.Add({200, 0, 300, 0, 100.4, 100.0, 0.1, "", "", "A3", "A4", "MAIN"});
        p.Add({200, 200, 200, 100, 101.2, 100.8, 0.1, "", "", "B1", "B2", "LAT1"});
        p.Add({200, 100, 200, 0, 100.8, 100.4, 0.1, "", "", "B2", "A3", "LAT1"});
        ASSERT_TRUE(engine::Solve(p.data, p.mem.services).completed);
    }
    std::int32_t Pos(std::int32_t line) {
        for (std::int32_t q = 1; q <= p.data.LineCount; ++q)
            if (p.Link(q).PosLine == line) return q;
        return 0;
    }
    ProfileSelection Sel(std::int32_t first, std::int32_t last) { return {Pos(first), Pos(last)}; }
    DesignEditor Editor() { return DesignEditor(p.data, p.mem.services); }
};

TEST_F(Edits, SlopeOfTheSelectionIsRedesignedDownstreamOnly) {
    const model::SewerLine before1 = p.Line(1), before4 = p.Line(4), before5 = p.Line(5);
    const float inv3 = p.Line(3).InvUp;
    ASSERT_EQ(Pos(2), Pos(1) - 1) << "positions run downstream to lower numbers";
    // Lines 1 and 2, F = line 1: the kept slope "S" holds what we set.
    p.Line(1).Status = "S";
    p.Line(2).Status = "S";
    const EditOutcome r = Editor().SetSlope(Sel(1, 2), 0.012);
    EXPECT_TRUE(r.redesigned);
    EXPECT_FLOAT_EQ(p.Line(1).Slope, 0.012f);
    EXPECT_FLOAT_EQ(p.Line(2).Slope, 0.012f);
    EXPECT_NEAR(p.Line(1).InvDown, p.Line(1).InvUp - 100 * 0.012, 1e-3);
    EXPECT_NEAR(p.Line(2).InvDown, p.Line(2).InvUp - 100 * 0.012, 1e-3);
    EXPECT_LT(p.Line(3).InvUp, inv3) << "the line below follows";
    EXPECT_EQ(p.Line(4), before4);
    EXPECT_EQ(p.Line(5), before5);
    EXPECT_EQ(p.Line(1).GrUp, before1.GrUp);
}

TEST_F(Edits, ASlopeTheDesignOverridesIsSaidInTheLog) {
    // Line 1 carries no fixed-slope letter: the re-design chooses its slope.
    const auto logged = p.mem.reporter.logLines.size();
    Editor().SetSlope(Sel(1, 1), 0.025);
    ASSERT_NE(p.Line(1).Slope, 0.025f);
    ASSERT_GT(p.mem.reporter.logLines.size(), logged);
    const std::string& line = p.mem.reporter.logLines.back();
    EXPECT_EQ(line.rfind("Slope of line 1 (A1-A2): the design gives ", 0), 0u) << line;
    EXPECT_NE(line.find("in place of 25.0; mark it SDF to keep a given slope"), std::string::npos) << line;
    // With "S" the slope holds and nothing more is said.
    p.Line(1).Status = "S";
    const auto before = p.mem.reporter.logLines.size();
    Editor().SetSlope(Sel(1, 1), 0.025);
    EXPECT_FLOAT_EQ(p.Line(1).Slope, 0.025f);
    for (auto k = before; k < p.mem.reporter.logLines.size(); ++k)
        EXPECT_EQ(p.mem.reporter.logLines[k].find("Slope of"), std::string::npos);
}

TEST_F(Edits, CoverAndDropGoToTheFirstLine) {
    DesignEditor ed = Editor();
    const float inv = p.Line(1).InvUp;
    ed.SetCover(Sel(1, 2), 2.5);
    EXPECT_FLOAT_EQ(p.Line(1).Mindep, 2.5f);
    EXPECT_LT(p.Line(1).InvUp, inv) << "a deeper start lowers the head line";
    ed.AddToDrop(Sel(2, 2), -3, true);
    EXPECT_EQ(p.Line(2).Drop, 0.0f) << "held at 0";
    ed.AddToDrop(Sel(2, 2), 5, true);
    EXPECT_EQ(p.Line(2).Drop, 1.0f) << "held at 1";
}

TEST_F(Edits, MeanSlopeIsLengthWeighted) {
    p.Line(1).Len = 30;
    p.Line(2).Len = 70;
    p.Line(1).Slope = 0.008f;
    p.Line(2).Slope = 0.006f;
    p.Line(1).Status = "S";
    p.Line(2).Status = "S";
    Editor().MeanSlope(Sel(1, 2));
    EXPECT_FLOAT_EQ(p.Line(1).Slope, 0.0066f);
    EXPECT_FLOAT_EQ(p.Line(2).Slope, 0.0066f);
}

TEST_F(Edits, MeanSlopeOfLinesWithoutLengthIsRefused) {
    p.Line(1).Len = 0;
    p.Line(1).Slope = 0.004f;
    const EditOutcome r = Editor().MeanSlope(Sel(1, 1));
    EXPECT_FALSE(r.changed);
    EXPECT_NE(r.message.find("A1"), std::string::npos) << r.message;
    EXPECT_FLOAT_EQ(p.Line(1).Slope, 0.004f);
}

struct LetterCase {
    const char* before;
    char letter;
    bool add;
    const char* after;
};

TEST(CodeLetters, AddAndRemove) {
    const LetterCase cases[] = {
        {"D      ", 'S', true, "SD     "},
        {"SD     ", 'S', false, " D     "},
        {"  AB   ", 'L', true, "LAB    "},
        {"ABCDEFG", 'D', true, "DABCDEF"},
        {"abE    ", 'e', false, "ab     "},
        {"xsy    ", 'S', false, "x y    "},
    };
    for (const LetterCase& c : cases) {
        model::SewerLine s;
        s.Status = c.before;
        if (c.add) AddCodeLetter(s, c.letter);
        else RemoveCodeLetter(s, static_cast<char>(std::toupper(c.letter)));
        EXPECT_EQ(s.Status.View(), c.after) << c.before << " " << c.letter;
    }
}

TEST_F(Edits, SdfTwiceOnADdfLine) {
    p.Line(2).Status = "D";
    DesignEditor ed = Editor();
    EXPECT_FALSE(ed.ToggleSdf(Sel(2, 2)).redesigned);
    EXPECT_EQ(p.Line(2).Status.View(), "SD     ");
    ed.ToggleSdf(Sel(2, 2));
    EXPECT_EQ(p.Line(2).Status.View(), " D     ");
}

TEST_F(Edits, ExistTakesTheUpstreamExistingSlopeBack) {
    p.Line(1).Status = "E";
    p.Line(1).Slope = 0.007f;
    p.Line(2).Slope = 0.005f;
    DesignEditor ed = Editor();
    ed.ToggleExist(Sel(2, 2));
    EXPECT_EQ(p.Line(2).SlopeIn, 0.007f);
    ed.ToggleExist(Sel(2, 2));
    EXPECT_FALSE(HasCodeLetter(p.Line(2), 'E'));
}

// The re-design of an edit follows the lines the engineer gives: an
// existing pipe laid flatter keeps its slope and, over its capacity, runs
// full; a given size the edit leaves too small is dropped, and said so.
TEST_F(Edits, GivenLinesInTheRedesign) {
    DesignEditor ed = Editor();
    ASSERT_EQ(p.Line(3).Dia, 400);
    ed.ToggleExist(Sel(3, 3));
    ed.SetSlopeOfFirst(Sel(3, 3), 0.0005);   // 400 mm carries 46.6 l/s so
    EXPECT_FLOAT_EQ(p.Line(3).Slope, 0.0005f);
    EXPECT_EQ(p.Line(3).Dia, 400);
    EXPECT_FLOAT_EQ(p.Line(3).WaterDepth, 0.4f);
    EXPECT_NEAR(p.Result(3).Vd, p.Result(3).Qd / (3.14159 * 0.04) / 1000, 1e-5);

    ed.ToggleExist(Sel(3, 3));
    p.Line(3).Status = "DS";
    p.Line(3).Dia = 300;
    ed.SetSlopeOfFirst(Sel(3, 3), 0.0025);   // 300 mm carries 48.4 l/s so
    EXPECT_EQ(p.Line(3).Dia, 400);
    EXPECT_TRUE(p.Logged("Given size not kept: line 3 (A3-A4): 300 mm carries 48.4 l/s, less than its flow of 69.5 "
                         "l/s: sized 400 mm, and its code \"DS\" cleared"))
        << p.Log();
}

// A line no table size serves keeps a slope given in the profile only from
// the least slope of every pipe up: one given flatter, or reversed, is
// re-designed at that least slope, its lower end below its upper one, and
// the log says so.
TEST_F(Edits, ALineWithoutSizeNeverRunsUphillAfterAnEdit) {
    p.data.DiaCount = 2;   // 200 and 250 mm: line 3 outgrows them
    ASSERT_TRUE(engine::Solve(p.data, p.mem.services).completed);
    ASSERT_EQ(p.Line(3).Dia, 0);
    p.Line(3).Status = "S";
    Editor().SetSlopeOfFirst(Sel(3, 3), -0.002);
    EXPECT_FLOAT_EQ(p.Line(3).Slope, 0.0007f);
    EXPECT_LT(p.Line(3).InvDown, p.Line(3).InvUp);
    EXPECT_TRUE(p.Logged("Slope of line 3 (A3-A4): the design gives 0.7 per mille in place of -2.0; an SDF line keeps "
                         "a given slope only from the least slope of its size up"))
        << p.Log();
}

TEST_F(Edits, SizeStepsAndConduit) {
    DesignEditor ed = Editor();
    const float dia = p.Line(1).Dia;
    ed.StepSizeUp(Sel(1, 1));
    EXPECT_GT(p.Line(1).Dia, dia);
    EXPECT_TRUE(HasCodeLetter(p.Line(1), 'D'));
    // "Dia -" at the largest incoming diameter refuses.
    p.Line(3).Dia = std::max(p.Line(2).Dia, p.Line(5).Dia);
    p.Line(3).Status = "D";
    const EditOutcome r = ed.DiaMinus(Sel(3, 3));
    EXPECT_EQ(r.message, "Cannot Reduce Diameter");
    p.Line(2).Conduit = "R1.5";
    ed.ToggleConduit(Sel(2, 2));
    EXPECT_EQ(p.Line(2).Conduit.View(), "R   ");
    ed.ToggleConduit(Sel(2, 2));
    EXPECT_EQ(p.Line(2).Conduit.View(), "C   ");
    p.Line(2).Status = "S";
    EXPECT_EQ(ed.DiaPlus(Sel(2, 2)).message, "SDF Line\nCannot Change Slope");
}

TEST_F(Edits, PositionsOutsideTheProfileAreLeftAlone) {
    const model::ProjectData before = p.data;
    DesignEditor ed = Editor();
    EXPECT_FALSE(ed.SetSlope({0, 0}, 0.01).changed);
    EXPECT_FALSE(ed.SetSlope({99999, 99999}, 0.01).changed);
    EXPECT_FALSE(ed.ToggleExist({-4, -4}).changed);
    EXPECT_EQ(p.data.SewerLines, before.SewerLines);
}

}  // namespace
}  // namespace talvo::profile::editor
