// Field catalogue: headers, display texts, values rounded in the text alone,
// and the computed fields through the design hooks, whose changes to the
// records are put back.
#include "model/field_catalogue.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace talvo::model;

namespace {

std::string Pad9(std::string s) {
    s.resize(9, ' ');
    return s;
}

class FieldCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        data.AllocateLines(3, 3);
        data.LineCount = 3;
        SewerLine& a = data.SewerLines[1];
        a.St1 = "MH-1";
        a.St2 = "MH-2";
        a.AreaSub = 1.5f;
        a.Period = 5;
        a.Slope = 0.03125f;
        a.Len = 50;
        a.GrUp = 100.0f;
        a.GrDown = 99.0f;
        a.InvUp = 98.0f;
        a.InvDown = 97.5f;
        a.Dia = 300;
        a.LatName = "LATERAL-ABCDEFG";   // 15 characters
        a.Status = "N0.013";
        a.Conduit = "0";
        data.LineResults[1].Qd = 10;
        data.LineLinks[1].Down = 2;
        SewerLine& b = data.SewerLines[2];
        b.InvUp = 97.25f;
        b.Slope = 0.09375f;
        b.Status = "SN0.5";
        b.Dia = 250;
        b.Conduit = "R1.5";
        b.GrUp = -7.126f;
        b.Len = 30;
        data.Settings.Rain1.ReturnPeriod = 10;
        data.Settings.Rain2.ReturnPeriod = 25;
        data.DiaCount = 4;
        for (int k = 1; k <= 4; ++k) {
            data.DiaTable[k].Dia = 100.0f * static_cast<float>(k + 1);
            data.DiaTable[k].N = 0.011f + 0.001f * static_cast<float>(k);
            data.DiaTable[k].MinSlope = 0.004f;
        }
        data.CanalCount = 1;
        data.CanalTable[1].BedWidth = 300;
        data.CanalTable[1].N = 0.014f;
        data.PathTable.assign(13, PathRow{});
        data.PathCount = 12;
        data.PathTable[12] = PathRow{1, 2};
        data.ProfileRows[6].Name = "       KM";
    }

    std::string Format(int code, int index) {
        FormatField(data, code, index, cells);
        return cells[static_cast<std::size_t>(code)].Value.Str();
    }

    ProjectData data;
    ColumnCells cells = MakeFieldCells();
};

}  // namespace

TEST(FieldHeaders, FillsTheSystemsTextsAndNothingElse) {
    ColumnCells cells(kFieldCells);
    cells[40].Value = "keep";
    cells[40].Field = 7;
    FillFieldHeaders(cells);
    EXPECT_EQ(cells[1].Head1.Str(), Pad9("  St1"));
    EXPECT_EQ(cells[1].Head2.Str(), Pad9("  From"));
    EXPECT_EQ(cells[40].Head1.Str(), Pad9(" Lenght"));
    EXPECT_EQ(cells[66].Head1.Str(), "Pipe Cons");
    EXPECT_EQ(cells[5].Head2.Str(), std::string(9, ' '));
    EXPECT_EQ(cells[89].Head1.Str(), Pad9(" Latral"));
    for (int none : {0, 26, 58, 59, 78, 101, 120}) {
        EXPECT_TRUE(cells[none].Head1.IsBlankTemplate()) << none;
        EXPECT_TRUE(cells[none].Head2.IsBlankTemplate()) << none;
    }
    EXPECT_EQ(cells[40].Value.Str(), Pad9("keep"));
    EXPECT_EQ(cells[40].Field, 7);

    ColumnCells tooShort(100);
    EXPECT_THROW(FillFieldHeaders(tooShort), std::out_of_range);
}

TEST_F(FieldCatalogueTest, ValueTexts) {
    struct Case { int code; int index; std::string value; };
    const Case cases[] = {
        {1, 1, "MH-1     "},
        {2, 1, "MH-2     "},
        {3, 1, " 1.500   "},
        {40, 1, " 50      "},
        {39, 1, " 0.0200  "},
        {43, 1, " 2.00    "},
        {45, 1, " 0.25    "},     // own downstream invert minus the next line's upstream one
        {45, 2, " 0.00    "},     // ends at an outlet
        {37, 2, "-7.13    "},     // negative: no leading blank
        {46, 1, " 0.00    "},     // not solved yet
        {52, 1, "LATERAL-A"},
        {54, 1, "N0.013   "},
        {56, 1, " 0.00    "},
        {60, 2, " 300     "},
        {64, 4, " 0.015   "},
        {68, 1, " 300.00  "},
        {72, 1, " 0.0140  "},
        {79, 6, "       KM"},
        {88, 12, " 250.00  "},    // lateral 12: end line 2
        {89, 12, "L12      "},
        {90, 12, "MH-1     "},
        {92, 12, " 80      "},    // the lateral's length, whatever its head's CumLen holds
    };
    for (const Case& c : cases) EXPECT_EQ(Format(c.code, c.index), c.value) << "field " << c.code;
}

TEST_F(FieldCatalogueTest, FieldsWithoutAValueLeaveABlankCell) {
    data.SewerLines[3].Len = 0;
    struct Case { int code; int index; };
    const Case cases[] = {
        {16, 1},   // headers but no value
        {10, 1},   // no total area
        {19, 3},   // no design flow
        {39, 3},   // zero length
        {51, 3},
        {60, 5},   // beyond DiaCount
        {97, 1},
    };
    for (const Case& c : cases) {
        cells[static_cast<std::size_t>(c.code)].Value = "stale";
        EXPECT_EQ(Format(c.code, c.index), std::string(9, ' ')) << "field " << c.code;
    }
    // Numbers outside the catalogue write nothing at all.
    cells[0].Value = "stale";
    FormatField(data, 0, 1, cells);
    EXPECT_EQ(cells[0].Value.Str(), Pad9("stale"));
    ColumnCells wide(130);
    wide[121].Value = "stale";
    FormatField(data, 121, 1, wide);
    EXPECT_EQ(wide[121].Value.Str(), Pad9("stale"));
}

TEST_F(FieldCatalogueTest, ValuesAreRoundedInTheTextAndTheRecordKeepsItsOwn) {
    // A slope shows to four decimals, a half to the even neighbour.
    EXPECT_EQ(Format(32, 1), " 0.0312  ");
    EXPECT_EQ(Format(32, 2), " 0.0938  ");
    data.SewerLines[1].Slope = 0.00844447f;
    EXPECT_EQ(Format(32, 1), " 0.0084  ");
    // The period the record holds, also one that is neither storm's.
    EXPECT_EQ(Format(8, 1), " 5.000   ");
    data.SewerLines[1].Period = 25;
    EXPECT_EQ(Format(8, 1), " 25.000  ");
    EXPECT_EQ(data.SewerLines[1].Slope, 0.00844447f);
    EXPECT_EQ(data.SewerLines[1].Period, 25.0f);
    EXPECT_EQ(data.SewerLines[2].Slope, 0.09375f);
}

TEST_F(FieldCatalogueTest, ManningNFromTheCodeOrTheTableRow) {
    data.CurrentN = 0.02;
    EXPECT_EQ(Format(33, 1), " 0.013   ");
    EXPECT_DOUBLE_EQ(data.CurrentN, 0.02);   // the engine's own n stays
    // "N0.5" lies outside 0.01..0.04: the canal row of its bed width gives n.
    EXPECT_EQ(Format(33, 2), " 0.014   ");
    data.SewerLines[2].Conduit = "0";   // as a pipe: the diameter row (250 -> 300, row 2)
    EXPECT_EQ(Format(33, 2), " 0.013   ");
    data.SewerLines[2].Dia = 900;       // above every row: nothing trustworthy to show
    EXPECT_EQ(Format(33, 2), std::string(9, ' '));
}

TEST_F(FieldCatalogueTest, ComputedFieldsRunTheDesignHooks) {
    // The hooks change the records as the engine's routines do.
    int hydraulicsRuns = 0;
    data.Design.CalcLineHydraulics = [&](ProjectData& d, double& q, double& v, std::int32_t line, double& s,
                                         double& dia, double& yd) {
        ++hydraulicsRuns;
        v = 1.25;
        s = 0.005;
        yd = 0.4;
        d.SewerLines[static_cast<std::size_t>(line)].WaterDepth = 0.12f;
        d.CurrentN = 0.011;
        (void)q; (void)dia;
    };
    double slopeSeenByAngle = 0;
    data.Design.CalcPartialFlowAngle = [&](ProjectData& d, double, double&, std::int32_t line) -> std::optional<double> {
        slopeSeenByAngle = d.SewerLines[static_cast<std::size_t>(line)].Slope;
        d.StopFlag = "esc";
        return 3.14159265358979;
    };
    data.Design.CalcFullFlowRatio = [](ProjectData&, double, std::int32_t) -> std::optional<double> { return 0.5; };
    data.Design.CalcSelfCleansingSlope = [](ProjectData&, std::int32_t) -> std::optional<double> { return std::nullopt; };
    data.Design.SplitPipeLengthByDepth = [](ProjectData&, std::int32_t) {
        DepthSplit split;
        split.Len = {1, 2, 3, 4, 5, 6, 7, 8};
        return split;
    };
    data.Design.CalcLineCost = [](ProjectData&, std::int32_t) { return 1000; };

    const ProjectData before = data;
    EXPECT_EQ(Format(19, 1), " 0.50    ");
    EXPECT_EQ(hydraulicsRuns, 1);
    // The angle follows the hydraulics' slope; the records are put back after.
    EXPECT_EQ(slopeSeenByAngle, 0.005f);
    EXPECT_EQ(data.LineResults[1], before.LineResults[1]);
    EXPECT_EQ(data.SewerLines[1], before.SewerLines[1]);
    EXPECT_EQ(data.CurrentN, before.CurrentN);
    EXPECT_EQ(data.StopFlag, "");

    // Field 29 runs the hydraulics on a pipe but shows nothing.
    EXPECT_EQ(Format(29, 1), std::string(9, ' '));
    EXPECT_EQ(hydraulicsRuns, 2);
    data.SewerLines[3].Conduit = "R";
    EXPECT_EQ(Format(29, 3), " 0.50    ");

    // Asking for 35 rewrites 34 too: Qfull = 10 / 0.5, Vfull = 0.02 / (0.09 / 4 * 3.14159).
    cells[34].Value = "stale";
    EXPECT_EQ(Format(35, 1), " 0.28    ");
    EXPECT_EQ(cells[34].Value.Str(), " 20.00   ");
    // Neither for a canal line.
    cells[34].Value = "stale";
    EXPECT_EQ(Format(35, 2), std::string(9, ' '));
    EXPECT_EQ(cells[34].Value.Str(), std::string(9, ' '));

    EXPECT_EQ(Format(36, 1), " 0.0000  ");   // no result shows 0
    EXPECT_EQ(Format(48, 1), " 0.00    ");   // still not solved
    data.SolveState = 2;
    EXPECT_EQ(Format(48, 1), " 3.00    ");
    EXPECT_EQ(Format(51, 1), " 20      ");
}

TEST_F(FieldCatalogueTest, BadIndexesFailCleanly) {
    EXPECT_THROW(FormatField(data, 3, 99, cells), std::out_of_range);
    EXPECT_THROW(FormatField(data, 3, -1, cells), std::out_of_range);
    EXPECT_THROW(FormatField(data, 68, 21, cells), std::out_of_range);
    EXPECT_THROW(FormatField(data, 89, 13, cells), std::out_of_range);
    data.PathTable[12].End = 40000;           // a path pointing nowhere has no values
    cells[88].Value = "x";
    FormatField(data, 88, 12, cells);
    EXPECT_EQ(cells[88].Value.Trimmed(), "");
    data.LineLinks[1].Down = 40000;           // a link pointing nowhere
    EXPECT_THROW(FormatField(data, 45, 1, cells), std::out_of_range);
    ColumnCells small(20);
    EXPECT_THROW(FormatField(data, 40, 1, small), std::out_of_range);
}
