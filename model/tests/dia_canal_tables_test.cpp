// The Diameter and Canal commands' reloads of the tables from the drawing.
#include "model/dia_canal_tables.h"

#include <gtest/gtest.h>

#include "cad/cad.h"
#include "cad/procedures/selection_rule.h"
#include "cad/report/prompter.h"
#include "test_support.h"

using namespace talvo;
using namespace talvo::model;
using namespace talvo::model::testing;

namespace {

// Draws table rows by hand, as entities with data on layer BRIMA, so that the reloads can be
// tested without running Start.
class TablesTest : public ::testing::Test {
protected:
    // Makes one diameter row. The data follows the row format, with the diameter first and the
    // factor last, and the factor is open to the caller because the reload corrects it.
    cad::Circle Circle(double dia, double factor = 1) {
        cad::Circle c = doc.ModelSpace().AddCircle({0, 0, 0}, dia / 20);
        doc.Layers().Add("BRIMA");
        c.SetLayer("BRIMA");
        c.SetXData(Reals("Diameter", {dia, 0.004, 3, 0.7, 0.013, 1, 2, 3, 2, factor}));
        return c;
    }
    // Makes one canal row in either polyline form. The outline is one unit wide whatever the
    // width, so a bed width read back can only have come from the data.
    cad::Entity Canal(double width, bool lightweight) {
        doc.Layers().Add("BRIMA");
        cad::Entity e = lightweight
                            ? cad::Entity(doc.ModelSpace().AddLightWeightPolyline(std::vector<double>{0, 1, 0, 0, 1, 0}))
                            : cad::Entity(doc.ModelSpace().AddPolyline(
                                  std::vector<cad::Point3>{{0, 1, 0}, {0, 0, 0}, {1, 0, 0}}));
        e.SetLayer("BRIMA");
        e.SetXData(Reals("canal", {width, 0.001, 3, 1, 0.014, width + 0.3, 0.3, 0, 2, 1}));
        return e;
    }

    cad::CadApp app;
    // Refers to a document that app owns, so app must be declared before it: members are
    // initialised in order of declaration.
    cad::CadDoc& doc = app.NewDocument();
    ProjectData data;
    cad::ScriptedPrompter prompter;
};

}  // namespace

TEST_F(TablesTest, DiameterReloadTakesTwentySortedRowsWithFactorsCorrected) {
    // Factors from 1 to 5 are kept, both ends included; 0, 0.5, 6 and 100 must become 1.
    const double factors[] = {0, 0.5, 6, 100, 1, 3.5, 5};
    // Draws 25 circles from 1000 down to 760, five more than the table holds. Since they are met
    // in falling order, the result also shows that the cut to twenty comes before the sort.
    for (int i = 0; i < 25; ++i) Circle(1000 - 10 * i, factors[i % 7]);
    ReloadDiaTable(data, app, doc, prompter);
    ASSERT_EQ(data.DiaCount, 20);
    // The first twenty met (1000 down to 810), sorted ascending.
    EXPECT_EQ(data.DiaTable[1].Dia, 810.0f);
    EXPECT_EQ(data.DiaTable[20].Dia, 1000.0f);
    // Rows are counted from 1, and row 0 must stay empty after the sort.
    EXPECT_EQ(data.DiaTable[0].Dia, 0.0f);
    for (int k = 1; k <= 20; ++k) {
        // Works back from the sorted diameter to the circle's place in the drawing, and from there
        // to its factor. For 810 that is 19, and 19 % 7 = 5 gives 3.5, which is kept; for 1000 it
        // is 0, whose factor 0 becomes 1.
        const int met = (1000 - static_cast<int>(data.DiaTable[k].Dia)) / 10;
        const double f = factors[met % 7];
        EXPECT_EQ(data.DiaTable[k].Factor, (f >= 1 && f <= 5) ? static_cast<float>(f) : 1.0f) << met;
    }
    // Twice in a row: the "temp" set left by the first is made again silently.
    ReloadDiaTable(data, app, doc, prompter);
    EXPECT_EQ(data.DiaCount, 20);
    EXPECT_TRUE(prompter.MessageTexts().empty());
}

TEST_F(TablesTest, DiameterReloadWithoutCirclesOrWithoutDataOnThem) {
    data.DiaCount = 2;
    data.DiaTable[1].Dia = 500;
    data.DiaTable[2].Dia = 300;
    // Row 0 is filled on purpose, to show that even a reload that finds no circles clears it.
    data.DiaTable[0].Dia = 77;
    ReloadDiaTable(data, app, doc, prompter);   // no circle at all: rows only re-sorted
    EXPECT_EQ(data.DiaCount, 2);
    EXPECT_EQ(data.DiaTable[1].Dia, 300.0f);
    EXPECT_EQ(data.DiaTable[2].Dia, 500.0f);
    EXPECT_EQ(data.DiaTable[0].Dia, 0.0f);

    cad::Circle bare = doc.ModelSpace().AddCircle({0, 0, 0}, 5);
    doc.Layers().Add("BRIMA");
    bare.SetLayer("BRIMA");
    // This differs from finding no circles: once there is one, the drawing decides, and as it has
    // no usable data the table becomes empty instead of keeping its two rows.
    ReloadDiaTable(data, app, doc, prompter);   // circles, none with data
    EXPECT_EQ(data.DiaCount, 0);
}

TEST_F(TablesTest, AFailedReloadLeavesTheWholeTableAsItWas) {
    Circle(300);
    Circle(200);
    ReloadDiaTable(data, app, doc, prompter);
    // A copy of the whole table, because comparing only the count would not notice a row
    // overwritten before the failure.
    const DiaTable held = data.DiaTable;
    // A sound circle is drawn ahead of the faulty one, so the reload has a good new row in hand
    // when it fails.
    Circle(100);
    cad::Circle shortData = Circle(250);
    shortData.SetXData(Reals("Diameter", {250, 0.004, 3}));   // fewer items than the format
    ReloadDiaTable(data, app, doc, prompter);
    ASSERT_EQ(prompter.MessageTexts().size(), 1u);
    EXPECT_EQ(data.DiaCount, 2);
    EXPECT_EQ(data.DiaTable, held);   // no row 1 already replaced by the 100 mm circle

    for (double w : {0.3, 0.6}) Canal(w, false);
    ReloadCanalTable(data, doc, prompter);
    const CanalTable canals = data.CanalTable;
    // Replaces the good data with five values, too few for a canal row. The message count of 2
    // below includes the one from the diameter reload.
    Canal(0.9, true).SetXData(Reals("canal", {0.9, 1, 1, 1, 1}));
    ReloadCanalTable(data, doc, prompter);
    EXPECT_EQ(prompter.MessageTexts().size(), 2u);
    EXPECT_EQ(data.CanalCount, 2);
    EXPECT_EQ(data.CanalTable, canals);
}

TEST_F(TablesTest, CanalReloadPrefersLightweightOutlinesAndKeepsBaseDepth) {
    // The POLYLINEs are drawn first, with widths 0.1 to 1.2, and the lightweight ones after them
    // with 5.0 to 6.1, so the width tells which kind a row came from and drawing order alone
    // cannot explain the result.
    for (int i = 0; i < 12; ++i) Canal(0.1 * (i + 1), false);
    for (int i = 0; i < 12; ++i) Canal(5 + 0.1 * i, true);
    data.CanalTable[1].BaseDepth = 4;
    ReloadCanalTable(data, doc, prompter);
    ASSERT_EQ(data.CanalCount, 20);
    // All twelve lightweight ones and the first eight POLYLINEs.
    EXPECT_FLOAT_EQ(data.CanalTable[1].BedWidth, 0.1f);
    // The sort puts the eight narrow POLYLINE rows first and the lightweight ones in rows 9 to 20.
    // Widths are computed as doubles and stored as floats, hence the comparison with a tolerance.
    EXPECT_FLOAT_EQ(data.CanalTable[8].BedWidth, 0.8f);
    EXPECT_FLOAT_EQ(data.CanalTable[9].BedWidth, 5.0f);
    EXPECT_FLOAT_EQ(data.CanalTable[20].BedWidth, 6.1f);
    EXPECT_EQ(data.CanalTable[0].BedWidth, 0.0f);
    // The reload leaves BaseDepth: the first row read (5.0) kept it and the sort moved it.
    EXPECT_EQ(data.CanalTable[9].BaseDepth, 4.0f);
}

TEST_F(TablesTest, CommittedTablesReadBackRowForRow) {
    data.DiaCount = 3;
    // Nearly every field gets a value of its own, so two fields swapped between writing and
    // reading would show up.
    data.DiaTable[1] = DiaRow{.Dia = 150, .MinSlope = 0.005f, .MaxVel = 2.5f, .N = 0.012f, .MaxHD = 0.8f,
                              .BaseDepth = 1.5f, .Factor = 2, .PipeCons = 10, .PipePrice = 20, .MhCons = 30};
    data.DiaTable[2] = DiaRow{.Dia = 0};        // an empty row is not drawn
    data.DiaTable[3] = DiaRow{.Dia = 400, .Factor = 1};
    data.CanalCount = 1;
    data.CanalTable[1] = CanalRow{.BedWidth = 0.8f, .MinSlope = 0.001f, .MaxVel = 2, .N = 0.02f, .MaxHB = 1.2f,
                                  .Drop = 0.2f, .FreeBoard = 0.25f, .MinDepth = 1.1f};
    // If the old circle or outline stayed in the drawing, the counts read back would be 3 and 2
    // instead of 2 and 1.
    Circle(999);                               // an old row, replaced
    Canal(9, true);
    WriteDiaTableToDrawing(data, doc);
    WriteCanalTableToDrawing(data, doc);

    // An empty project, so that what it holds after the reloads can only come from the drawing.
    ProjectData back;
    ReloadDiaTable(back, app, doc, prompter);
    ReloadCanalTable(back, doc, prompter);
    ASSERT_EQ(back.DiaCount, 2);
    // Exact equality is fair here: a float widened to double for the drawing's data and narrowed
    // again keeps its value.
    EXPECT_EQ(back.DiaTable[1], data.DiaTable[1]);
    // With the empty row 2 not drawn, the third row closes up to second place.
    EXPECT_EQ(back.DiaTable[2], data.DiaTable[3]);
    ASSERT_EQ(back.CanalCount, 1);
    EXPECT_EQ(back.CanalTable[1], data.CanalTable[1]);
    EXPECT_TRUE(prompter.MessageTexts().empty());
}

TEST(Release14, OnlyAPlainFourteenIsRefused) {
    struct Case { const char* version; bool refused; };
    // The version counts as 14 only when the whole text, apart from blanks around it, is that
    // number. "R14", "14.01" and an empty text are therefore let through.
    const Case cases[] = {{"14", true}, {" 14.0 ", true}, {"R14", false}, {"14.01", false},
                          {"22.0s (TALVO drawing host)", false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(IsRelease14(c.version), c.refused) << c.version;
}

// The canal outlines are selected one type at a time: the same entities in
// the same order as one selection naming both types.
TEST_F(TablesTest, CanalOutlinesAreThoseOfOneSelectionNamingBothTypes) {
    // Spellings that differ in case, in blanks or by one more character, so that both selections
    // must agree on what the layer filter matches and not just on the plain name.
    for (const char* layer : {"BRIMA", "brima", " BRIMA ", "BRIMA2", "0"}) doc.Layers().Add(layer);
    std::vector<cad::Entity> made;
    int k = 0;
    for (const char* layer : {"BRIMA", "0", "brima", "BRIMA2", " BRIMA ", "BRIMA"}) {
        // Both kinds alternate on each layer, so a selection made one type at a time has to
        // restore the common order. The circle, the line and the paper space outline added below
        // must be treated alike by both ways.
        for (bool lightweight : {true, false, true}) {
            cad::Entity e = Canal(0.1 * ++k, lightweight);
            e.SetLayer(layer);
            made.push_back(e);
        }
        cad::Circle c = doc.ModelSpace().AddCircle({0, 0, 0}, 1);
        c.SetLayer(layer);
        doc.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0}).SetLayer(layer);
        cad::Entity paper(doc.PaperSpace().AddLightWeightPolyline(std::vector<double>{0, 0, 1, 1}));
        paper.SetLayer(layer);
    }
    // Erased outlines must drop out of both selections: index 4 is the POLYLINE on layer "0" and
    // index 13 the one on " BRIMA ".
    made[4].Erase();
    made[13].Erase();

    cad::SelectionSet plain = cad::MakeSelectionSet(doc, "plain");
    // The comma in the type pattern means either type; this single selection is the yardstick for
    // the split one.
    plain.Select(cad::SelectMode::All, {{0, "LWPOLYLINE,POLYLINE"}, {8, "BRIMA"}});
    cad::SelectionSet split = cad::MakeSelectionSet(doc, "split");
    SelectCanalOutlines(split);
    std::vector<std::uint64_t> expected, got;
    for (const cad::Entity& e : plain.Entities()) expected.push_back(e.Handle());
    for (const cad::Entity& e : split.Entities()) got.push_back(e.Handle());
    // Keeps the comparison from passing on two empty lists. The outlines on "BRIMA" and "brima"
    // alone make nine.
    EXPECT_GE(expected.size(), 8u);   // both types, several layers' spellings
    // Handles identify the entities across the two sets, and comparing the lists as they come
    // checks the order too.
    EXPECT_EQ(got, expected);
}
