// update1 and setacad on a drawing, read back by the Get Data loader, and the
// project window's closing that runs them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cad/cad.h"
#include "cad/dxf/dxf_io.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/get_data_loader.h"
#include "model/network_line_name.h"
#include "model/xdata_formats.h"
#include "project/marker_writer.h"
#include "project/project_form.h"
#include "test_support/scratch_dir.h"

namespace talvo::project {
namespace {

namespace fs = std::filesystem;

// The values the tests look for on a rewritten marker, such as "Town A" and the inlet time 10.
// Tests put a changed copy on a marker, with "old" or 1 in those places, to tell a rewritten
// marker from an untouched one.
model::ProjectSettings SampleSettings() {
    model::ProjectSettings s;
    s.Titles = {"", "Town A", "Designer B", "2026-12-01", "free line", "t5", "7", "5"};
    s.InletTime = 10, s.AreaCoef = 1.1, s.CValue = 0.45;
    s.IntensityFormula = 3;
    s.Rain1 = {2, 5, 1, 2, 3, 30, 4, 5, 6};
    s.Rain2 = {5, 6, 7, 8, 9, 40, 10, 11, 12};
    s.Curve1 = {5, 15, 60, 120, 80, 40};
    s.Curve2 = {10, 30, 90, 150, 100, 50};
    s.SheetBaseX = 1200, s.SheetBaseY = 67900, s.SheetLength = 800, s.SheetHeight = 600;
    s.GridSpace = 50, s.SheetRows = 3, s.SheetCols = 4;
    s.DiaSelect = 4, s.SystemType = 2;
    return s;
}

class MarkerWriterTest : public ::testing::Test {
protected:
    MarkerWriterTest() : doc(app.NewDocument()) {
        // AddMarker puts its texts on this layer; a document without it is made separately where
        // setacad has to cope with that.
        doc.Layers().Add("BRIMA");
        data.Settings = SampleSettings();
    }

    // A marker as another CAD program leaves it: middle aligned, its
    // insertion point at the start of the baseline, away from the alignment point.
    cad::Text AddMarker(const std::string& text, cad::Point3 alignment, const model::ProjectSettings& s) {
        // Alignment (0, 0) gives the insertion point (-250, -50), which the error messages name
        // further down.
        cad::Text t = doc.ModelSpace().AddText(text, {alignment.x - 250, alignment.y - 50, 0}, 100);
        t.SetLayer("BRIMA");
        t.SetAlignment(cad::TextAlignment::Middle);
        t.SetTextAlignmentPoint(alignment);
        // The settings stored on the marker are the caller's and may differ from data.Settings,
        // which is what update1 and setacad write.
        for (const cad::XDataList& g : model::ProjectXDataGroups(s)) t.SetXData(g);
        return t;
    }

    // Lists every text on the layer, a "NOTE" as well as a marker, in drawing order. The tests
    // index into this: a text that stays comes before the marker setacad adds.
    std::vector<cad::Text> TextsOnBrima() {
        std::vector<cad::Text> out;
        for (const cad::Entity& e : doc.ModelSpace().Entities())
            if (e.Type() == "TEXT" && e.Layer() == "BRIMA") out.emplace_back(e);
        return out;
    }

    // Drops the result of update1; the test of a stopped pass calls update1 itself to check it.
    void Update1() { update1(doc, data, reporter, esc, prompter); }

    // The ENTITIES section as written (the handle seed may move on without it).
    std::string EntitiesText() {
        const std::string dxf = cad::WriteDxfText(doc.drawing());
        const std::size_t from = dxf.find("ENTITIES");
        return dxf.substr(from, dxf.find("ENDSEC", from) - from);
    }

    // Must stay declared before doc: members are initialised in this order, and doc is bound to a
    // document made by app.
    cad::CadApp app;
    cad::CadDoc& doc;
    model::ProjectData data;
    cad::MemoryReporter reporter;
    // A test that wants a stop assigns a poll with a number: 2 lets the first marker through and
    // stops at the second.
    cad::ScriptedEscPoll esc;
    cad::ScriptedPrompter prompter;
};

TEST_F(MarkerWriterTest, SettingsEditedInTheWindowComeBackThroughTheLoader) {
    // The marker starts with default settings, so what is read back below can only have come from
    // closing the window.
    AddMarker("BRIMA", {1000, 2000, 0}, model::ProjectSettings{});
    data.BasePoint = {1000, 2000, 0};
    ProjectForm form(data, {[this] { return &doc; }, reporter, esc, prompter, {}});
    form.Activate();
    // Box numbers start again on each tab: box 0 is Titles[1] here and the inlet time on the basic
    // criteria tab.
    form.SetBoxText(0, "Town C");
    form.SetBoxText(4, "11");
    form.ClickTab(kTabBasicCriteria);
    // The unit typed after the number is dropped; 12.5 is stored.
    form.SetBoxText(0, "12.5 min");
    form.ClickTab(kTabRain2);
    form.SetBoxText(8, "0.75");
    form.ClickTab(kTabIntensity);
    form.SelectFormula(kFormulaCurve);
    form.PeriodFocus();
    // Period 1 selects the second curve, so the "45" typed next must arrive in Curve2.I3 and leave
    // Curve1 alone.
    form.ClickPeriod(1);
    form.SetCurveBoxText(5, "45");
    form.ClickTab(kTabSheet);
    form.SetBoxText(5, "6");
    form.ClickClose();   // closed from the "Sheet" tab
    // Copied after the close, so that it includes the box edited last, without a change of tab to
    // take it over.
    const model::ProjectSettings edited = data.Settings;
    EXPECT_EQ(edited.SheetRows, 6);

    const std::vector<cad::Text> markers = TextsOnBrima();
    ASSERT_EQ(markers.size(), 1u);
    for (const char* app : {"Criteria", "talvo", "talvo2", "curve1", "curve2", "Title", "Sheetindex"})
        EXPECT_EQ(markers[0].GetXData(app).Size(), 13u) << app;

    // Read back as the loader reads the marker (the drawing holds no line to load).
    model::ProjectData back;
    std::optional<int> diaSelect;
    ASSERT_EQ(model::ReadProjectMarker(back, doc, diaSelect), model::MarkerRead::Read);
    const model::ProjectSettings& s = back.Settings;
    EXPECT_EQ(s.Titles, edited.Titles);
    EXPECT_EQ(s.Titles[1], "Town C");
    EXPECT_EQ(s.InletTime, 12.5);
    EXPECT_EQ(s.AreaCoef, edited.AreaCoef);
    EXPECT_EQ(s.CValue, edited.CValue);
    EXPECT_EQ(s.IntensityFormula, 3);
    EXPECT_EQ(s.Rain1, edited.Rain1);
    EXPECT_EQ(s.Rain2, edited.Rain2);
    EXPECT_EQ(s.Rain2.C2, 0.75);
    EXPECT_EQ(s.Curve1, edited.Curve1);
    EXPECT_EQ(s.Curve2, edited.Curve2);
    EXPECT_EQ(s.Curve2.I3, 45);
    EXPECT_EQ(s.SheetBaseX, edited.SheetBaseX);
    EXPECT_EQ(s.SheetBaseY, edited.SheetBaseY);
    EXPECT_EQ(s.SheetLength, edited.SheetLength);
    EXPECT_EQ(s.SheetHeight, edited.SheetHeight);
    EXPECT_EQ(s.GridSpace, edited.GridSpace);
    EXPECT_EQ(s.SheetRows, edited.SheetRows);
    EXPECT_EQ(s.SheetCols, edited.SheetCols);
    EXPECT_EQ(s.DiaSelect, 4);   // the panel's choice survives the rewrite
    EXPECT_EQ(markers[0].GetXData("Title").values[11].AsReal(), 2);
    // The base point comes from the alignment point; the insertion point would have given 750 and
    // 1950.
    EXPECT_EQ(back.BasePoint[0], 1000);
    EXPECT_EQ(back.BasePoint[1], 2000);
}

TEST_F(MarkerWriterTest, ClosingLeavesTheMarkerAndBasePointWhereTheyWere) {
    AddMarker("BRIMA", {1000, 2000, 5}, data.Settings);
    // Differs from the marker's place on purpose. The closing must first take the marker's
    // alignment point back into data.BasePoint and then write the new marker there; the other way
    // round it would land at (900, 1900, 0). Repeating the close shows that nothing drifts.
    data.BasePoint = {900, 1900, 0};   // as the loader lowered it to the network
    for (int close = 0; close < 3; ++close) {
        ProjectForm form(data, {[this] { return &doc; }, reporter, esc, prompter, {}});
        form.Activate();
        form.ClickClose();
        const std::vector<cad::Text> markers = TextsOnBrima();
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_EQ(markers[0].TextAlignmentPoint(), (cad::Point3{1000, 2000, 5})) << close;
        EXPECT_EQ(markers[0].Alignment(), cad::TextAlignment::Middle);
        EXPECT_EQ(markers[0].Height(), 100);
        EXPECT_EQ(data.BasePoint, (model::BasePoint{1000, 2000, 5})) << close;
        // The marker's rewrite named "Get Criteria " while it ran, no longer.
        EXPECT_EQ(reporter.status, "") << close;
    }
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(MarkerWriterTest, Update1RewritesEveryMarkerInPlaceAndNothingElse) {
    model::ProjectSettings old = data.Settings;
    old.Titles[1] = "old";
    old.SheetLength = 1;
    // The markers are spelled "brima" and "Brima", since the match ignores case. "NOTE" lies on
    // the same layer with the same groups and is told apart by its text alone.
    cad::Text first = AddMarker("brima", {10, 20, 0}, old);
    cad::Text other = AddMarker("NOTE", {0, 0, 0}, old);
    cad::Text second = AddMarker("Brima", {30, 40, 0}, old);
    // An item beyond the settings of a group keeps what it held.
    cad::XDataList talvo = second.GetXData("talvo");
    talvo.values[11] = cad::XValue(99.0);
    second.SetXData(talvo);

    Update1();
    // These objects were made before the pass and still show the new data, because a cad::Text
    // refers to the entity in the drawing rather than to a copy.
    for (cad::Text* t : {&first, &second}) {
        EXPECT_EQ(t->GetXData("Title").values[1].AsText(), "Town A");
        EXPECT_EQ(t->GetXData("curve2").values[7].AsReal(), 50);
        // update1 leaves the sheet group alone, so the old sheet length 1 stays although the
        // settings say 800. Only setacad writes the sheet values.
        EXPECT_EQ(t->GetXData("Sheetindex").values[3].AsReal(), 1);   // not touched
    }
    EXPECT_EQ(second.GetXData("talvo").values[11].AsReal(), 99);
    EXPECT_EQ(other.GetXData("Title").values[1].AsText(), "old");
    EXPECT_EQ(data.BasePoint, (model::BasePoint{30, 40, 0}));   // the last marker met
    EXPECT_EQ(reporter.status, "Get Criteria ");
    EXPECT_EQ(reporter.logLines, (std::vector<std::string>{"Get Criteria "}));

    // Uses the base point update1 has just set, hence the single new marker at (30, 40, 0).
    ASSERT_TRUE(setacad(doc, data, prompter));
    const std::vector<cad::Text> left = TextsOnBrima();
    ASSERT_EQ(left.size(), 2u);   // both markers replaced by one; the other text stays
    EXPECT_EQ(left[0].Handle(), other.Handle());
    EXPECT_EQ(left[0].GetXData("Title").values[1].AsText(), "old");
    EXPECT_EQ(left[1].TextString(), "BRIMA");
    EXPECT_EQ(left[1].TextAlignmentPoint(), (cad::Point3{30, 40, 0}));
}

TEST_F(MarkerWriterTest, WithoutAMarkerUpdate1ChangesNothingAndSetacadMakesOne) {
    data.BasePoint = {7, 8, 9};
    const std::string before = cad::WriteDxfText(doc.drawing());
    Update1();
    // Compares the whole drawing, not just its entities. With the comparison inside EXPECT_TRUE a
    // failure does not print both texts.
    EXPECT_TRUE(cad::WriteDxfText(doc.drawing()) == before);
    EXPECT_EQ(data.BasePoint, (model::BasePoint{7, 8, 9}));

    cad::CadDoc& fresh = app.NewDocument();   // not even the layer
    ASSERT_TRUE(setacad(fresh, data, prompter));
    ASSERT_EQ(fresh.ModelSpace().Count(), 1u);
    const cad::Text marker(fresh.ModelSpace().Item(0));
    EXPECT_EQ(marker.Layer(), "BRIMA");
    EXPECT_EQ(marker.TextAlignmentPoint(), (cad::Point3{7, 8, 9}));
    // The groups must be exactly these seven and in this order.
    EXPECT_EQ(cad::XDataApplications(*marker.record()),
              (std::vector<std::string>{"Criteria", "talvo", "talvo2", "curve1", "curve2", "Title", "Sheetindex"}));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(MarkerWriterTest, SetacadCarriesOverWhatOtherApplicationsKeepOnTheMarker) {
    // An R12 drawing keeps its stamps there.
    cad::Text note = AddMarker("NOTE", {0, 0, 0}, data.Settings);
    // Default settings again, so that "Town A" at the end proves that the settings' groups were
    // rewritten and not carried over with the stamp.
    cad::Text marker = AddMarker("BRIMA", {1000, 2000, 0}, model::ProjectSettings{});
    cad::XDataList stamp = model::XDataGroup("mhname");
    model::AddItem(stamp, model::kTextCode, "brimatag");
    model::AddItem(stamp, model::kTextCode, "GetMhname");
    cad::Entity(marker).SetXData(stamp);
    cad::XDataList other = model::XDataGroup("other");
    model::AddItem(other, model::kTextCode, "kept on another text");
    cad::Entity(note).SetXData(other);
    data.BasePoint = {1000, 2000, 0};
    ASSERT_TRUE(setacad(doc, data, prompter));
    const std::vector<cad::Text> left = TextsOnBrima();
    ASSERT_EQ(left.size(), 2u);   // the note and the new marker
    EXPECT_EQ(left[0].Handle(), note.Handle());
    // setacad replaces the marker by a new text, so a foreign group survives only if it is copied
    // across. The "other" group belongs to the note and must not get onto the marker.
    EXPECT_EQ(left[1].GetXData("mhname").values, stamp.values);
    EXPECT_TRUE(left[1].GetXData("other").Empty());
    EXPECT_EQ(left[1].GetXData("Title").values[1].AsText(), "Town A");   // the settings' groups rewritten
}

// Esc stops the pass at the next marker, and the stop is said once, as
// every command's is, with where the marker written next stands.
TEST_F(MarkerWriterTest, EscStopsTheRewriteAtTheNextMarker) {
    model::ProjectSettings old = data.Settings;
    old.InletTime = 1;
    cad::Text first = AddMarker("BRIMA", {0, 0, 0}, old);
    cad::Text second = AddMarker("BRIMA", {50, 50, 0}, old);
    // Esc is polled once before each marker: the first poll passes and marker 1 gets the inlet
    // time 10, the second stops the pass and marker 2 keeps 1.
    esc = cad::ScriptedEscPoll(2);
    EXPECT_FALSE(update1(doc, data, reporter, esc, prompter));
    EXPECT_EQ(first.GetXData("Criteria").values[1].AsReal(), 10);
    EXPECT_EQ(second.GetXData("Criteria").values[1].AsReal(), 1);
    // A stopped pass also resets the display; a completed one leaves "Get Criteria " as the
    // status.
    EXPECT_EQ(reporter.status, "Ready");
    EXPECT_EQ(reporter.progress, 0);
    EXPECT_EQ(reporter.percent, "");
    EXPECT_EQ(reporter.logLines.back(),
              "Cancel: Project stopped in its marker pass at marker 2 of 2: the markers before it hold the settings; "
              "the project marker is written anew with every setting at (0.00, 0.00)");
}

// Closing the window with Esc held in its marker pass: the stop is said
// once, the unloading runs no second pass, and the one marker written
// anew holds every setting.
TEST_F(MarkerWriterTest, AStoppedMarkerPassOfTheClosingWindowIsSaidOnce) {
    model::ProjectSettings old = data.Settings;
    old.InletTime = 1;
    AddMarker("BRIMA", {0, 0, 0}, old);
    AddMarker("BRIMA", {50, 50, 0}, old);
    data.BasePoint = {20, 30, 0};
    // Poll 1 stops before any marker is read, so the base point stays (20, 30). In the second
    // round the marker written there comes first and is rewritten, and the stop falls on the added
    // one. Both rounds therefore end at x = 20.
    for (const std::int64_t poll : {1, 2}) {
        SCOPED_TRACE(poll);
        esc = cad::ScriptedEscPoll(poll);
        // Clears the log of the round before, whose "Cancel" line would otherwise be counted
        // again.
        reporter = {};
        ProjectForm form(data, {[this] { return &doc; }, reporter, esc, prompter, {}});
        form.Activate();
        form.ClickTab(kTabBasicCriteria);
        form.ClickClose();
        std::vector<std::string> cancels;
        for (const std::string& l : reporter.logLines)
            if (l.starts_with("Cancel")) cancels.push_back(l);
        ASSERT_EQ(cancels.size(), 1u) << reporter.log;
        EXPECT_TRUE(cancels[0].starts_with("Cancel: Project stopped in its marker pass at marker " +
                                           std::to_string(poll) + " of "))
            << cancels[0];
        const std::vector<cad::Text> markers = TextsOnBrima();
        // The stop ends only the rewriting pass; setacad still runs and turns the two markers into
        // one.
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_EQ(markers[0].GetXData("Criteria").values[1].AsReal(), data.Settings.InletTime);
        EXPECT_EQ(markers[0].TextAlignmentPoint().x, data.BasePoint[0]);
        EXPECT_NE(cancels[0].find(model::PlanPointText({data.BasePoint[0], data.BasePoint[1], 0})),
                  std::string::npos);
        // The next close finds one marker again.
        AddMarker("BRIMA", {50, 50, 0}, old);
    }
}

TEST_F(MarkerWriterTest, AMarkerLackingDataIsReportedAndLeftWhole) {
    model::ProjectSettings old = data.Settings;
    old.InletTime = 1;
    cad::Text broken = AddMarker("BRIMA", {0, 0, 0}, old);
    cad::Entity(broken).RemoveXData("curve2");
    cad::Text shortOne = AddMarker("BRIMA", {5, 5, 0}, old);
    cad::XDataList title = shortOne.GetXData("Title");
    // Codes and values are parallel lists, so both are cut to the same length.
    title.codes.resize(5), title.values.resize(5);
    shortOne.SetXData(title);
    cad::Text good = AddMarker("BRIMA", {9, 9, 0}, old);

    Update1();
    // A marker's groups are all checked before the first is written: "Criteria" is intact here,
    // yet it keeps 1 because "curve2" is missing.
    EXPECT_EQ(broken.GetXData("Criteria").values[1].AsReal(), 1);  // nothing of it written
    EXPECT_EQ(shortOne.GetXData("Criteria").values[1].AsReal(), 1);
    // A faulty marker does not end the pass; the good one after it is still rewritten.
    EXPECT_EQ(good.GetXData("Criteria").values[1].AsReal(), 10);
    // Each named by its place.
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].text,
              "The data group \"curve2\" is missing on the project marker \"BRIMA\" at (-250, -50)");
    // The place named is the insertion point: 5 - 250 = -245 and 5 - 50 = -45.
    EXPECT_EQ(prompter.shown[1].text,
              "The data group \"Title\" has too few items on the project marker \"BRIMA\" at (-245, -45)");
}

TEST_F(MarkerWriterTest, ATitleTheDrawingCannotHoldLeavesTheMarkersAsTheyWere) {
    AddMarker("BRIMA", {1000, 2000, 0}, data.Settings);
    data.BasePoint = {1000, 2000, 0};
    // This value could be stored by itself; it must stay out of the drawing because the title
    // beside it cannot be.
    data.Settings.InletTime = 99;
    data.Settings.Titles[2] = "two\nlines";  // a line break cannot go into the drawing's data
    const std::string before = EntitiesText();

    Update1();
    // setacad must refuse before it removes the old marker, or the drawing would be left with
    // none.
    EXPECT_FALSE(setacad(doc, data, prompter));
    EXPECT_TRUE(EntitiesText() == before);
    // One message from update1 and one from setacad; the second is checked for its reason.
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_NE(prompter.shown[1].text.find("line break"), std::string::npos);
}

TEST_F(MarkerWriterTest, SetacadWritesADrawingThatAnotherReaderAccepts) {
    AddMarker("BRIMA", {1000, 2000, 0}, data.Settings);
    data.BasePoint = {1000, 2000, 0};
    ASSERT_TRUE(setacad(doc, data, prompter));
    const fs::path dir = ::talvo::scratch::Root() / "project-setacad";
    fs::create_directories(dir);
    const fs::path file = dir / "marker.dxf";
    doc.SaveAs(file);
    const fs::path script = dir / "audit.py";
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before Python runs it. ezdxf leaves out the application name, hence 12 items here
    // against 13 above, and x[9] is item 10, the DiaSelect 4. A failed assert, an audit error or a
    // needed repair gives a nonzero exit code.
    std::ofstream(script) << "import sys, ezdxf\n"
                             "doc = ezdxf.readfile(sys.argv[1])\n"
                             "a = doc.audit()\n"
                             "t = [e for e in doc.modelspace() if e.dxftype() == 'TEXT']\n"
                             "assert len(t) == 1 and t[0].dxf.layer == 'BRIMA', t\n"
                             "x = t[0].get_xdata('Title')\n"
                             "assert x[0].value == 'Town A' and len(x) == 12 and x[9].value == 4.0, x\n"
                             "sys.exit(1 if a.has_errors or a.has_fixes else 0)\n";
    // The single quotes keep a path with spaces together as one argument in a POSIX shell.
    const std::string cmd = std::string(TALVO_PYTHON) + " '" + script.string() + "' '" + file.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
}  // namespace talvo::project
