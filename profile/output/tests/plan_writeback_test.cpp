// SetDWG: the profile's design values into the lines' "SEWER" data.
#include <gtest/gtest.h>

#include "profile/output/plan_writeback.h"
#include "profile/output/tests/output_fixture.h"

namespace talvo::profile::output {
namespace {

using testing::OutputBench;

// A "SEWER" group of 17 items as older drawings carry it: texts at 1, 2, 15,
// an integer at 13, a marker at 16.
cad::XDataList SewerGroup() {
    cad::XDataList g;
    // Codes and values are parallel lists, so item k of one belongs to item k of the other. The
    // tests below address items by that index: 1 and 2 hold the end names, 3 QaddSub, 9 Dia, 10
    // Slope, 14 InvUp and 15 Status.
    g.codes = {1001, 1000, 1000, 1040, 1040, 1040, 1040, 1040, 1000, 1040, 1040, 1040, 1040, 1070, 1040, 1000, 1000};
    g.values = {cad::XValue("SEWER"), cad::XValue("old1"), cad::XValue("old2"), cad::XValue(0.0), cad::XValue(4.0),
                cad::XValue(5.0), cad::XValue(6.0), cad::XValue(7.0), cad::XValue("LAT"), cad::XValue(100.0),
                cad::XValue(0.01), cad::XValue(1.5), cad::XValue(0.0), cad::XValue(std::int16_t(13)),
                cad::XValue(50.0), cad::XValue("E"), cad::XValue("keep")};
    return g;
}

struct WriteBackBench : OutputBench {
    WriteBackBench() {
        for (int i = 0; i < 4; ++i) {
            const std::int32_t l = AddLine(100.0 * i, 0, 100.0 * i + 90, 0.4, "M" + std::to_string(i),
                                           "M" + std::to_string(i + 1));
            EntityOf(l).SetXData(SewerGroup());
            model::SewerLine& s = data.SewerLines[static_cast<std::size_t>(l)];
            s.Dia = 100;
            s.Slope = 0.01f;
            s.Mindep = 1.5f;
            s.InvUp = 50;
            s.Status = "E";
        }
    }
    // Reads the group back from the drawing entity, so the checks see what was stored there and
    // not the design record. A line without the group gives an empty list.
    cad::XDataList Group(std::int32_t line) { return EntityOf(line).GetXData("SEWER"); }
};

TEST(SetDwg, WritesTheEditedLinesAndKeepsEveryOtherItem) {
    WriteBackBench b;
    DesignSnapshot snapshot = TakeDesignSnapshot(b.data);
    b.data.SewerLines[2].Dia = 250;
    b.data.SewerLines[2].Slope = 0.004f;
    b.data.SewerLines[2].St1 = "MH7";
    b.data.SewerLines[3].InvUp = 48.25f;
    model::CommandContext ctx = b.Context();
    const WriteBackResult r = MnuAcadClick(ctx, &snapshot);
    EXPECT_EQ(r.written, 2);
    EXPECT_EQ(r.unchanged, 2);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(b.reporter.statusHistory.front(), "Set SEWER data");
    EXPECT_EQ(b.reporter.progressHistory.front(), 0);
    // The last line says what was written, and what a load reads instead.
    const std::string which = "differs from when the profile window opened or from the last SetDWG (edited in the "
                              "profile, or changed by Solve, Qsolve or a table)";
    const std::string where = "into its \"SEWER\" data, which Get Data does not read; Set Data writes the design "
                              "that the next Get Data loads)";
    EXPECT_EQ(b.reporter.logLines.back(),
              "Set SEWER data: 2 lines updated (SetDWG writes every line whose design " + which + ", " + where);

    const cad::XDataList g = b.Group(2);
    const cad::XDataList old = SewerGroup();
    ASSERT_EQ(g.Size(), old.Size());
    EXPECT_EQ(g.codes, old.codes);
    // A written line gets its names from the record even where only other fields were edited:
    // "old2" becomes "M2". Names are padded with blanks to eight characters, the status below to
    // seven.
    EXPECT_EQ(g.values[1].AsText(), "MH7     ");
    EXPECT_EQ(g.values[2].AsText(), "M2      ");
    EXPECT_EQ(g.values[9].AsReal(), 250);
    // The record holds a float, and 0.004f widened to double is about 0.00400000019, so the
    // expected value has to take the same path for an exact comparison.
    EXPECT_EQ(g.values[10].AsReal(), double(0.004f));
    EXPECT_EQ(g.values[15].AsText(), "E      ");
    for (int k : {4, 5, 6, 7, 8, 13, 16}) EXPECT_EQ(g.values[k], old.values[k]) << k;
    // Lines the profile left alone keep their data exactly, old names too.
    EXPECT_EQ(b.Group(1).values, old.values);
    EXPECT_EQ(b.Group(4).values, old.values);
    EXPECT_EQ(b.Group(3).values[14].AsReal(), double(48.25f));
    // Brought up to date: a second run finds nothing to do.
    const WriteBackResult again = MnuAcadClick(ctx, &snapshot);
    EXPECT_EQ(again.written, 0);
    EXPECT_EQ(b.reporter.logLines.back(), "Set SEWER data: no line's design " + which +
                                              "; the plan is as it was (SetDWG writes a line " + where);
}

TEST(SetDwg, MatchesByTheLoadedEndsWithinOneUnit) {
    WriteBackBench b;
    DesignSnapshot snapshot = TakeDesignSnapshot(b.data);
    for (auto& s : b.data.SewerLines) s.Dia = 300;
    cad::Line(b.EntityOf(1)).SetEndPoint({90.95, 0.4, 0});   // within 1 of the stored 90
    cad::Line(b.EntityOf(2)).SetStartPoint({101.5, 0, 0});   // moved by 1.5
    b.EntityOf(3).Erase();
    model::CommandContext ctx = b.Context();
    const WriteBackResult r = MnuAcadClick(ctx, &snapshot);
    EXPECT_EQ(r.written, 2);
    EXPECT_EQ(r.moved, std::vector<std::int32_t>{2});
    EXPECT_EQ(r.missing, std::vector<std::int32_t>{3});
    // A line that no longer matches keeps its old group, although its record now says 300.
    EXPECT_EQ(b.Group(2).values, SewerGroup().values);
    EXPECT_NE(b.reporter.log.find("Line M1-M2: moved in the plan"), std::string::npos);
    EXPECT_NE(b.reporter.log.find("Line M2-M3: no line in the drawing"), std::string::npos);
}

TEST(SetDwg, AnEditedLineWithoutDataGetsANewGroup) {
    WriteBackBench b;
    DesignSnapshot snapshot = TakeDesignSnapshot(b.data);
    cad::Entity(b.EntityOf(1)).RemoveXData("SEWER");
    cad::Entity(b.EntityOf(2)).RemoveXData("SEWER");
    b.data.SewerLines[1].QaddSub = 2.5f;
    model::CommandContext ctx = b.Context();
    const WriteBackResult r = MnuAcadClick(ctx, &snapshot);
    EXPECT_EQ(r.written, 1);
    EXPECT_EQ(r.created, 1);
    const cad::XDataList g = b.Group(1);
    // A new group has items 0 to 15 only; the trailing marker at 16 exists just in groups that
    // already carried it.
    ASSERT_EQ(g.Size(), 16u);
    EXPECT_EQ(g.values[3].AsReal(), 2.5);
    EXPECT_EQ(g.values[4].AsReal(), 0);
    EXPECT_TRUE(b.Group(2).Empty());   // not edited: not given one
}

TEST(SetDwg, AFailurePartWayPutsEveryLineBack) {
    WriteBackBench b;
    DesignSnapshot snapshot = TakeDesignSnapshot(b.data);
    cad::Entity(b.EntityOf(2)).RemoveXData("SEWER");
    for (auto& s : b.data.SewerLines) s.Slope = 0.02f;
    const DesignSnapshot before = snapshot;
    model::CommandContext ctx = b.Context();
    const WriteBackResult r = MnuAcadClick(ctx, &snapshot, [](std::int32_t line) {
        if (line == 4) throw std::runtime_error("refused");
    });
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.written, 0);
    for (std::int32_t i : {1, 3, 4}) EXPECT_EQ(b.Group(i).values, SewerGroup().values) << i;
    EXPECT_TRUE(b.Group(2).Empty());
    // The snapshot may not move forward on a failure. If it did, the next run would take the edits
    // as already written and leave the drawing behind.
    EXPECT_EQ(snapshot, before);
    EXPECT_EQ(b.prompter.MessageTexts(), std::vector<std::string>{"refused"});
    EXPECT_NE(b.reporter.log.find("failed at line M3-M4"), std::string::npos);
}

TEST(SetDwg, WithoutSnapshotComparesWithTheDrawingAndNoLinesIsQuiet) {
    WriteBackBench b;
    b.data.SewerLines[4].Mindep = 2;
    model::CommandContext ctx = b.Context();
    EXPECT_EQ(MnuAcadClick(ctx, nullptr).written, 4);   // every group held the old names
    // The first call stored the status "E" padded to seven characters while the record still has
    // the bare letter, so the comparison with the drawing must not count padding as a difference.
    EXPECT_EQ(MnuAcadClick(ctx, nullptr).written, 0);
    OutputBench empty;
    model::CommandContext e = empty.Context();
    const WriteBackResult r = MnuAcadClick(e, nullptr);
    EXPECT_EQ(r.written, 0);
    EXPECT_EQ(empty.reporter.status, "Set SEWER data");
}

}  // namespace
}  // namespace talvo::profile::output
