// The records' own rules: fixed-length texts, allocation of a load, the
// project reset, and the line data group's conversions.
#include <gtest/gtest.h>

#include "model/project_data.h"
#include "model/sheeting.h"
#include "model/xdata_formats.h"

using namespace talvo;
using namespace talvo::model;

TEST(FixedText, AssignmentCutsAndPadsAFreshFieldHoldsNul) {
    FixedText<8> name;
    EXPECT_EQ(name.View(), std::string(8, '\0'));
    EXPECT_TRUE(name.IsBlankTemplate());
    name = "MANHOLE-001";
    EXPECT_EQ(name.View(), "MANHOLE-");
    name = "MH1";
    EXPECT_EQ(name.View(), "MH1     ");
    EXPECT_EQ(name.Trimmed(), "MH1");
}

TEST(ProjectData, ResetClearsLoadedLinesAndSetsTheProjectDefaults) {
    ProjectData data;
    data.AllocateLines(2, 5);
    EXPECT_EQ(data.SewerLines.size(), 13u);
    EXPECT_EQ(data.LineEntities.size(), 6u);
    EXPECT_EQ(data.OutsideLines.size(), 4u);
    data.LineCount = 2;
    data.SewerLines[1].Dia = 300;
    data.SewerLines[2].St1 = "X";
    data.SewerLines[3].Dia = 9;   // a spare row stays
    data.LineLinks[2].Down = 1;
    data.Settings.Titles = {"", "a", "b", "c", "d", "e", "f", "g"};
    data.Settings.Rain1.C1 = 3;
    data.Settings.Rain1.A1 = 4;
    data.Settings.MhWaterFactor = 6;
    data.SolveState = 2;
    data.DesignSinceLoad = true;
    data.PathCount = 1;
    data.SheetList.resize(1);
    data.SheetCount = 1;
    data.ProfileRows[kSheetOptionRow].Colour = 2;   // "300m", as the profile window wrote it

    ResetProject(data);
    // The blank records are no lines, and nothing of a design stands on them.
    EXPECT_EQ(data.LineCount, 0);
    EXPECT_EQ(data.PathCount, 0);
    EXPECT_EQ(data.SheetCount, 0);
    EXPECT_FALSE(data.DesignSinceLoad);
    for (int i = 1; i <= 2; ++i) {
        SewerLine expected;
        expected.St2 = "        ";
        EXPECT_EQ(data.SewerLines[i], expected) << i;
        EXPECT_EQ(data.LineLinks[i], LineLink{}) << i;
    }
    EXPECT_EQ(data.SewerLines[3].Dia, 9.0f);
    EXPECT_EQ(data.SolveState, 0);
    EXPECT_EQ(data.SolveMode, "D");
    // The next division keeps the sheet length the profile window shows.
    EXPECT_EQ(SheetFormat(data), 2);
    const ProjectSettings& s = data.Settings;
    EXPECT_EQ(s.Titles, (std::array<std::string, 8>{"", "", "", "", "", "e", "f", "5"}));
    EXPECT_EQ(s.DepthFactors, (std::array<double, 6>{0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(s.WaterFactor, 1);
    EXPECT_EQ(s.MhWaterFactor, 6);   // kept
    EXPECT_EQ(s.Connect1, 100);
    EXPECT_EQ(s.NVariable, "N");
    EXPECT_EQ(s.Population2, 1);
    EXPECT_EQ(s.Rain1.C1, 0);
    EXPECT_EQ(s.Rain1.A1, 4);

    ProjectData empty;   // nothing loaded: only the defaults change
    ResetProject(empty);
    EXPECT_EQ(empty.SewerLines.size(), 1u);
    EXPECT_EQ(empty.Settings.Titles[7], "5");
}

TEST(LineXData, RecordRoundTripAndConversions) {
    SewerLine s;
    s.St1 = "MH1";
    s.LatName = "LATERAL 7";
    s.Dia = 450;
    s.Slope = 0.0035f;
    s.SlopeIn = 0.002f;
    s.Status = "SD";
    s.Conduit = "R1.5";
    const cad::XDataList g = LineXDataFromRecord(s);
    ASSERT_EQ(g.Size(), 17u);
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(g.codes[k], IsLineTextItem(k) ? 1000 : 1040) << k;
    EXPECT_EQ(g.values[2].ToText(), "");   // never assigned: no NUL characters in the drawing

    SewerLine back;
    ReadLineXData(g, back, true);
    EXPECT_EQ(back.St1, s.St1);
    EXPECT_EQ(back.LatName, s.LatName);
    EXPECT_EQ(back.Dia, s.Dia);
    EXPECT_EQ(back.Slope, s.Slope);
    EXPECT_EQ(back.SlopeIn, s.SlopeIn);
    EXPECT_EQ(back.Status.View(), "SD     ");
    EXPECT_EQ(back.Conduit, s.Conduit);

    const cad::XDataList fresh = DefaultLineXData(12);
    EXPECT_EQ(fresh.values[1].ToText(), "* 12");
    EXPECT_EQ(fresh.values[16].ToText(), "0");
    EXPECT_EQ(*fresh.values[9].ToNumber(), 0);

    struct Case { cad::XValue value; double number; bool fails; };
    const Case cases[] = {
        {cad::XValue(2.5), 2.5, false},       {cad::XValue(std::int16_t{7}), 7, false},
        {cad::XValue(" 300 "), 300, false},   {cad::XValue("1.5E-3"), 0.0015, false},
        {cad::XValue("         "), 0, false}, {cad::XValue(), 0, false},
        {cad::XValue("12abc"), 0, true},      {cad::XValue("1,5"), 0, true},
    };
    for (const Case& c : cases) {
        if (c.fails) {
            EXPECT_THROW(ItemNumber(c.value, "item"), DataFormatError) << c.value.ToText();
        } else {
            EXPECT_EQ(ItemNumber(c.value, "item"), c.number) << c.value.ToText();
        }
    }
    EXPECT_EQ(ItemText(cad::XValue(0.25)), "0.25");
    EXPECT_EQ(ItemText(cad::XValue(15.0)), "15");

    cad::XDataList shortGroup = g;
    shortGroup.codes.resize(10);
    shortGroup.values.resize(10);
    EXPECT_THROW(ReadLineXData(shortGroup, back, false), DataFormatError);
    EXPECT_THROW(ReadLineXData(cad::XDataList{}, back, false), DataFormatError);
}

// The loader reads the group through a view of the drawing's tags; each
// line must come out as from the group's lists, failures with the same
// message.
TEST(LineXData, ViewReadsAsTheLists) {
    using Tags = std::vector<std::pair<int, std::string>>;
    auto line = [](std::vector<std::pair<int, std::string>> items) {
        Tags tags = {{0, "LINE"}, {1001, "talvo"}};
        tags.insert(tags.end(), items.begin(), items.end());
        return tags;
    };
    Tags whole;
    for (int k = 1; k <= 16; ++k) whole.emplace_back(IsLineTextItem(k) ? 1000 : 1040, std::to_string(k) + ".5");
    auto with = [&](int k, int code, std::string text) {
        Tags t = whole;
        t[static_cast<std::size_t>(k - 1)] = {code, std::move(text)};
        return line(t);
    };
    const Tags cases[] = {
        line(whole),
        with(1, 1040, "0.250"),       // a number where a text belongs
        with(8, 1070, "+3"),
        with(9, 1000, " 300 "),       // a number in a text item
        with(10, 1000, "   "),        // a blank text reads 0
        with(11, 1040, ""),           // written without a value
        with(12, 1000, "1,5"),        // no number
        with(13, 1010, "1"),          // a point
        // Reals of every form: the plain decimals the loader reads itself and
        // the rest it leaves to the general reader.
        with(3, 1040, "0.6000000238418579"),
        with(3, 1040, "-0.0"),
        with(3, 1041, "9007199254740993"),
        with(3, 1042, "12345678901234567890.5"),
        with(3, 1040, " 2.5"),
        with(3, 1040, "+1.5"),
        with(3, 1040, "1e3"),
        with(3, 1040, "1."),
        with(3, 1040, ".5"),
        with(3, 1040, "3.4e39"),
        with(3, 1040, "340282356779733661637539395458142568448.0"),
        line({{1000, "MH1"}, {1000, "MH2"}}),   // too short
        {{0, "LINE"}},                // no group
    };
    for (const Tags& tags : cases) {
        cad::Record r;
        for (const auto& [code, text] : tags) r.tags.emplace_back(code, text);
        SCOPED_TRACE(tags.size() > 2 ? tags[2].second : "no group");
        for (bool slopeIn : {false, true}) {
            SewerLine fromList, fromView;
            std::string listError, viewError;
            try { ReadLineXData(cad::ReadXData(r, "talvo"), fromList, slopeIn); } catch (const DataFormatError& e) { listError = e.what(); }
            try { ReadLineXData(cad::XDataView(r, "talvo"), fromView, slopeIn); } catch (const DataFormatError& e) { viewError = e.what(); }
            EXPECT_EQ(viewError, listError);
            EXPECT_EQ(fromView, fromList);
        }
    }
}
