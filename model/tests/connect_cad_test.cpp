// Start's preparation of a drawing: layers, defaults of a new drawing,
// blocks, stamp; what a second Start leaves alone; the file another
// reader accepts.
#include "model/connect_cad.h"

#include <gtest/gtest.h>

#include <set>

#include "cad/cad.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/drawing_stamps.h"
#include "test_support.h"

using namespace talvo;
using namespace talvo::model;
using namespace talvo::model::testing;

namespace {

// Lists the entities of one type on the table layer, in the order the selection returns them. The
// named set is reused when the drawing already has it, since tests call this several times on one
// drawing.
std::vector<cad::Entity> OnBrima(cad::CadDoc& doc, const char* type) {
    cad::SelectionSet set = doc.SelectionSets().Find("probe") ? doc.SelectionSets().Item("probe")
                                                               : doc.SelectionSets().Add("probe");
    // Without this, entities from an earlier call, perhaps of another type, would still be in the
    // set.
    set.Clear();
    // The pairs are DXF group codes, 0 for the entity type and 8 for the layer, and an entity must
    // match both.
    set.Select(cad::SelectMode::All, {{0, type}, {8, "BRIMA"}});
    return set.Entities();
}

}  // namespace

TEST(ConnectCad, NewDrawingGetsLayersTablesMarkerAndBlocks) {
    cad::CadApp app;   // nothing open: Start makes a new drawing
    ProjectData data;
    // These three settings are given distinct values so that they can be found again in the
    // marker's data at the end: 12 in "Criteria", "Project" and 7 in "Title".
    data.Settings.InletTime = 12;
    data.Settings.Titles[1] = "Project";
    data.Settings.Rain2.B2 = 7;
    cad::MemoryReporter rep;
    cad::ScriptedPrompter prompter;
    cad::CadDoc* doc = ConnectCad(data, app, rep, prompter);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(prompter.MessageTexts().empty());
    EXPECT_TRUE(app.Visible());
    EXPECT_EQ(rep.logLines[0], "Connect To AutoCAD");
    EXPECT_EQ(rep.logLines[2], "ActiveDocument=" + doc->Name());

    for (const StandardLayer& l : kStandardLayers) {
        ASSERT_TRUE(doc->Layers().Has(l.name)) << l.name;
        // A standard layer listed with colour 0 is only required to exist; its colour is not
        // checked.
        if (l.colour) {
            EXPECT_EQ(doc->Layers().Item(l.name).Color(), l.colour) << l.name;
        }
    }
    EXPECT_TRUE(doc->Layers().Has("Error"));

    const auto circles = OnBrima(*doc, "CIRCLE");
    ASSERT_EQ(circles.size(), 11u);
    const double dias[] = {200, 250, 300, 350, 400, 500, 600, 700, 800, 900, 1000};
    // Item 0 of each data list is the application name, so the ten values of a row start at 1 and
    // the size is 11. The minimum slope drops from 0.004 to 0.002 at 500, and the radius is a
    // twentieth of the diameter: 10 for 200.
    for (std::size_t i = 0; i < 11; ++i) {
        const cad::XDataList g = circles[i].GetXData("Diameter");
        ASSERT_EQ(g.Size(), 11u);
        EXPECT_EQ(g.values[1].AsReal(), dias[i]);
        EXPECT_EQ(g.values[2].AsReal(), dias[i] < 500 ? 0.004 : 0.002);
        EXPECT_EQ(g.values[9].AsReal(), 2.0);
        EXPECT_EQ(cad::Circle(circles[i]).Radius(), dias[i] / 20);
    }
    const auto outlines = OnBrima(*doc, "POLYLINE");
    ASSERT_EQ(outlines.size(), 6u);
    // The expected width is summed step by step because the checks compare doubles exactly. The
    // third width comes out as 0.8999999999999999, so a literal 0.9 would fail.
    double b = 0.3;
    for (const cad::Entity& e : outlines) {
        const cad::XDataList g = e.GetXData("canal");
        ASSERT_EQ(g.Size(), 11u);
        EXPECT_EQ(g.values[1].AsReal(), b);             // with the loop's accumulated rounding
        EXPECT_EQ(g.values[6].AsReal(), b + 0.3);
        // The outline is drawn to the row's width: its first and last vertices lie b apart in x,
        // the same number as in the data.
        const auto v = cad::Polyline(e).Coordinates();
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v[3].x - v[0].x, b);
        b += 0.3;
    }

    const auto texts = OnBrima(*doc, "TEXT");
    ASSERT_EQ(texts.size(), 1u);
    const cad::Text marker(texts[0]);
    EXPECT_EQ(marker.TextString(), "BRIMA");
    EXPECT_EQ(marker.Height(), 100);
    EXPECT_EQ(marker.Alignment(), cad::TextAlignment::Middle);
    // A single text carries the project's data, one list for each application name, and each list
    // has a fixed 13 items counting the name. A setting without a value must still fill its place,
    // or the items after it would be read from the wrong index.
    for (const char* app : {"Criteria", "talvo", "talvo2", "curve1", "curve2", "Title", "Sheetindex"})
        EXPECT_EQ(marker.GetXData(app).Size(), 13u) << app;
    const cad::XDataList criteria = marker.GetXData("Criteria");
    EXPECT_EQ(criteria.values[1].AsReal(), 12);
    // 1000 is the DXF code for a string in extended data, so an empty text must be stored as an
    // empty string and not as a number.
    EXPECT_EQ(criteria.codes[11], 1000);
    EXPECT_EQ(criteria.values[11].ToText(), "");
    const cad::XDataList title = marker.GetXData("Title");
    EXPECT_EQ(title.values[1].ToText(), "Project");
    EXPECT_EQ(title.values[8].AsReal(), 7);         // B2 of the second return period
    EXPECT_EQ(*title.values[10].ToNumber(), 0);     // written without a value

    for (const char* block : {"sheetBlock", "Endblock", "swd", "MHB", "SW", "IN-OUT"})
        EXPECT_TRUE(doc->Blocks().Find(block)) << block;
    EXPECT_TRUE(doc->Dictionaries().Find("Lastdate"));

    // Another DXF reader accepts the prepared drawing.
    const auto dir = TempDir("connect");
    doc->SaveAs(dir / "new.dxf");
    // The script exits with 1 when the audit finds errors, and Python also ends with a nonzero
    // code if the file cannot be read or ezdxf is not installed, so 0 means that the drawing was
    // really read and accepted.
    const std::string check = "-c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); a=d.audit(); "
                              "sys.exit(1 if a.has_errors else 0)\" " + (dir / "new.dxf").string();
    EXPECT_EQ(RunPython(check), 0);
}

TEST(ConnectCad, SecondStartAddsNothingAndRestoresLayerColours) {
    cad::CadApp app;
    ProjectData data;
    cad::MemoryReporter rep;
    cad::ScriptedPrompter prompter;
    // This drawing stays open, so the second Start works on it instead of making another.
    cad::CadDoc* doc = ConnectCad(data, app, rep, prompter);
    // Three things are altered between the Starts, each with its own outcome: the layer colour is
    // put back to 2, the base point is taken from the drawing again, and the stamp is left alone
    // and reported.
    doc->Layers().Item("GELV").SetColor(9);
    data.BasePoint = {1, 2, 3};
    doc->Dictionaries().Item("Lastdate").Item("projecttag").SetXRecordData({2}, {cad::XValue("2026-12-14 09:05")});

    // A fresh reporter, so that the last line checked below can only come from the second Start.
    cad::MemoryReporter again;
    ConnectCad(data, app, again, prompter);
    EXPECT_EQ(OnBrima(*doc, "CIRCLE").size(), 11u);
    EXPECT_EQ(OnBrima(*doc, "TEXT").size(), 1u);
    EXPECT_EQ(doc->Layers().Item("GELV").Color(), 2);
    EXPECT_EQ(data.BasePoint, (BasePoint{0, 0, 3}));   // x and y from the first circle
    EXPECT_EQ(again.logLines.back(), "Last Set date : 2026-12-14 09:05");
}

TEST(ConnectCad, TableLayerSpelledInAnotherCaseIsTheSameLayer) {
    cad::CadApp app;
    ProjectData data;
    cad::MemoryReporter rep;
    cad::ScriptedPrompter prompter;
    // The drawing spells the layer "Brima".
    app.NewDocument().Layers().Add("Brima");
    cad::CadDoc* doc = ConnectCad(data, app, rep, prompter);
    // Counted after the first Start, when the tables and marker are in place. Two further Starts
    // must leave the number unchanged; a layer search that minded case would miss the tables and
    // draw them again.
    const std::size_t before = doc->ModelSpace().Count();
    ConnectCad(data, app, rep, prompter);
    ConnectCad(data, app, rep, prompter);
    EXPECT_EQ(doc->ModelSpace().Count(), before) << "no second set of tables or marker";
    EXPECT_EQ(OnBrima(*doc, "CIRCLE").size(), 11u);
}

TEST(ConnectCad, NewDrawingBasePointLiesBeyondTheFirstLines) {
    struct Case {
        std::vector<std::pair<double, double>> starts;
        BasePoint expected;
    };
    // The largest x and the largest y are taken separately, here 700 from the third line and 900
    // from the second, and 500 is added to each. Lines with only negative starts leave the base
    // point at 0, not at -5 + 500.
    const Case cases[] = {
        {{}, {0, 0, 0}},
        {{{-50, -20}, {-5, -1}}, {0, 0, 0}},
        {{{100, 10}, {50, 900}, {700, 20}}, {700 + 500, 900 + 500, 0}},
    };
    for (const Case& c : cases) {
        cad::CadApp app;
        cad::CadDoc& doc = app.NewDocument();
        // Each line ends one unit beyond its start, so the test also shows that only start points
        // count: with end points the last case would give 1201 and 1401.
        for (auto [x, y] : c.starts) doc.ModelSpace().AddLine({x, y, 0}, {x + 1, y + 1, 0});
        ProjectData data;
        cad::MemoryReporter rep;
        cad::ScriptedPrompter prompter;
        ConnectCad(data, app, rep, prompter);
        EXPECT_EQ(data.BasePoint, c.expected);
        // The first table circle is centred on the base point, which is how a later Start can find
        // the point again.
        EXPECT_EQ(cad::Circle(OnBrima(doc, "CIRCLE")[0]).Center(),
                  (cad::Point3{c.expected[0], c.expected[1], c.expected[2]}));
    }
}

TEST(ConnectCad, DrawingWithItsOwnEndblockGetsEveryOtherBlockAndKeepsItsOwn) {
    cad::CadApp app;
    cad::CadDoc& doc = app.NewDocument();
    // The drawing's own block holds a single circle. A count of 1 at the end shows that nothing
    // was added to it, and the other blocks must be made although this one is already there.
    doc.Blocks().Add({0, 0, 0}, "Endblock").AddCircle({0, 0, 0}, 3);
    ProjectData data;
    cad::MemoryReporter rep;
    cad::ScriptedPrompter prompter;
    ConnectCad(data, app, rep, prompter);
    EXPECT_TRUE(doc.Blocks().Find("SW"));
    EXPECT_TRUE(doc.Blocks().Find("sheetBlock"));
    EXPECT_EQ(doc.Blocks().Item("Endblock").Count(), 1u);
}

TEST(ConnectCad, AnR12DrawingIsPreparedAndKeepsTheStampOnItsMarker) {
    // The R12 format has no objects section: the user is told so once per
    // Start, and the last-set stamp is kept in the project marker's data.
    cad::CadApp app;
    cad::CadDoc& doc = app.NewDocument(cad::DxfVersion::R12);
    ProjectData data;
    cad::MemoryReporter rep;
    cad::ScriptedPrompter prompter;
    // The missing dictionaries must not stop Start: it still returns the drawing, with tables and
    // blocks in place.
    ASSERT_NE(ConnectCad(data, app, rep, prompter), nullptr);
    EXPECT_EQ(OnBrima(doc, "CIRCLE").size(), 11u);
    EXPECT_NO_THROW(doc.Blocks().Item("Endblock"));
    EXPECT_EQ(prompter.MessageTexts(), std::vector<std::string>{kNoDictionariesMessage});
    // Writes the drawing as text and reads it back, to show that the preparation put nothing into
    // it that the reader refuses.
    const std::string text = cad::WriteDxfText(doc.drawing());
    EXPECT_NO_THROW(cad::ReadDxfText(text, "r12"));

    // The clock is passed in as a function, which fixes the time for the test. The stamp given has
    // seconds, while the log line below shows it to the minute.
    ASSERT_TRUE(StampLastSet(doc, [] { return std::string("2026-12-14 09:05:00"); }));
    cad::MemoryReporter again;
    ConnectCad(data, app, again, prompter);
    // The prompter is shared by both Starts, so 2 means one message from each.
    EXPECT_EQ(prompter.MessageTexts().size(), 2u);
    EXPECT_EQ(again.logLines.back(), "Last Set date : 2026-12-14 09:05");
}
