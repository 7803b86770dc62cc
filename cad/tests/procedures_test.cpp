/*
 * Runs the shared drawing procedures on small drawings held in memory and checks what they leave
 * there: selection sets, error markers, the date stamp, the active document and view, the standard
 * blocks and the marks that name an entity's maker. Log lines and messages to the user go to a
 * MemoryReporter and a ScriptedPrompter, so a test can also check that a procedure stayed silent.
 * Names are often given in another case than the drawing holds, since look-ups must ignore it. The
 * last test saves a drawing and has a Python script check the file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cad/cad.h"
#include "cad/procedures/document_prologue.h"
#include "cad/procedures/drawing_stamp.h"
#include "cad/procedures/error_markers.h"
#include "cad/procedures/made_mark.h"
#include "cad/procedures/selection_rule.h"
#include "cad/procedures/standard_blocks.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "common/text.h"
#include "test_support/scratch_dir.h"

namespace talvo::cad {
namespace {

// Gives each test an application of its own with one document, so nothing a test draws or defines
// reaches another. doc points at a document that app owns and is valid only as long as app is.
class ProceduresTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc = &app.NewDocument();
        // MarkError draws nothing when "ERROR" is missing, so the marker tests depend on this
        // list.
        for (const char* layer : {"sewer", "EDIT", "ERROR", "other"}) doc->Layers().Add(layer);
    }
    Line LineOn(std::string_view layer, double x) {
        Line l = doc->ModelSpace().AddLine({x, 0, 0}, {x + 10, 0, 0});
        l.SetLayer(layer);
        return l;
    }
    std::vector<std::string> Layers(const std::vector<Entity>& es) {
        std::vector<std::string> out;
        for (const Entity& e : es) out.push_back(e.Layer());
        return out;
    }

    CadApp app;
    CadDoc* doc = nullptr;
    MemoryReporter reporter;
    ScriptedPrompter prompter;
};

// Each entity that must stay out fails one condition only: the line on "other" has the wrong
// layer, the circle on "sewer" the wrong type.
TEST_F(ProceduresTest, SelectSewerLinesTakesSewerAndEditLinesOnly) {
    LineOn("EDIT", 0);
    LineOn("sewer", 20);
    LineOn("other", 40);
    doc->ModelSpace().AddCircle({0, 0, 0}, 1).SetLayer("sewer");

    SelectionSet ss = SelectSewerLines(*doc, "SEWER", prompter);   // layer without regard to case
    ASSERT_TRUE(ss);
    EXPECT_EQ(ss.Name(), "ss4");
    std::vector<std::string> got = Layers(ss.Entities());
    // Sorted so that the test doesn't depend on the order of the set; capitals sort before small
    // letters, which puts "EDIT" first.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"EDIT", "sewer"}));

    // The set is left in the drawing; the next pass remakes it instead of adding to it.
    SelectionSet again = SelectSewerLines(*doc, "sewer", prompter);
    EXPECT_EQ(again.Count(), 2u);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ProceduresTest, MakeSelectionSetRemakesATakenName) {
    SelectionSet old = doc->SelectionSets().Add("TEST3");
    LineOn("sewer", 0);
    // Fills the old set with the line, so that a count of 0 below proves a new, empty set and not
    // the old one handed back.
    old.Select(SelectMode::All);
    SelectionSet fresh = MakeSelectionSet(*doc, "test3");
    EXPECT_EQ(fresh.Count(), 0u);
    // Still one set: "test3" took the place of "TEST3" instead of standing beside it.
    EXPECT_EQ(doc->SelectionSets().Count(), 1u);
}

TEST_F(ProceduresTest, ClearErrorMarkersErasesLinesAndCirclesOnErrorOnly) {
    ClearErrorMarkers(*doc, prompter);   // nothing to clear: nothing happens
    EXPECT_TRUE(prompter.shown.empty());

    LineOn("sewer", 0);
    // An empty message draws the marker without a log line; the marker is a line on "ERROR", which
    // the clearing must find.
    MarkError(*doc, {0, 0, 0}, {5, 5, 0}, 3, "", reporter);
    doc->ModelSpace().AddCircle({5, 5, 0}, 1).SetLayer("Error");
    doc->ModelSpace().AddText("E", {0, 0, 0}, 1).SetLayer("ERROR");
    // The sewer line, the marker, the circle and the text. The clearing takes the marker and the
    // circle; the text stays although it lies on "ERROR", because only lines and circles go.
    ASSERT_EQ(doc->ModelSpace().Count(), 4u);

    ClearErrorMarkers(*doc, prompter);
    std::vector<std::string> left;
    for (const Entity& e : doc->ModelSpace().Entities()) left.push_back(std::string(e.Type()));
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"LINE", "TEXT"}));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ProceduresTest, MarkErrorDrawsFromTheBasePointInTheErrorColour) {
    MarkError(*doc, {100, 200, 0}, {150, 250, 0}, 44, "More branches! (Error #44)", reporter);
    // The second marker has no message, so two lines are drawn but only one is logged.
    MarkError(*doc, {100, 200, 0}, {1, 2, 0}, 4, "", reporter);
    ASSERT_EQ(doc->ModelSpace().Count(), 2u);
    Line first(doc->ModelSpace().Item(0));
    EXPECT_EQ(first.StartPoint(), (Point3{100, 200, 0}));
    EXPECT_EQ(first.EndPoint(), (Point3{150, 250, 0}));
    EXPECT_TRUE(common::SameName(first.Layer(), "ERROR"));
    // The error's number is used as the colour number of its marker, here 44.
    EXPECT_EQ(first.Color(), 44);
    EXPECT_EQ(reporter.logLines, (std::vector<std::string>{"More branches! (Error #44)"}));
}

// Makes its own application, because the fixture would add the "ERROR" layer. The call returns
// normally even so, and the message given isn't logged when no marker could be drawn.
TEST(MarkError, FailureLeavesNoMarkerAndNoLogLine) {
    CadApp app;
    CadDoc& doc = app.NewDocument();   // no "ERROR" layer
    MemoryReporter reporter;
    MarkError(doc, {0, 0, 0}, {1, 1, 0}, 30, "Error #30", reporter);
    EXPECT_EQ(doc.ModelSpace().Count(), 0u);
    EXPECT_TRUE(reporter.logLines.empty());
}

TEST_F(ProceduresTest, EnsureDictionaryRecordAddsOnlyWhatIsMissing) {
    EnsureDictionaryRecord(*doc, "Lastdate", "projecttag");
    XRecord rec = doc->Dictionaries().Item("Lastdate").Item("projecttag");
    EXPECT_TRUE(rec.GetXRecordData().Empty());

    // Data to recognise the record by: if the next call replaced it, this text would be gone.
    rec.SetXRecordData({2}, {XValue("2026-01-02 03:04")});
    EnsureDictionaryRecord(*doc, "LASTDATE", "ProjectTag");   // present: kept with its data
    EXPECT_EQ(doc->Dictionaries().Item("Lastdate").Count(), 1u);
    EXPECT_EQ(doc->Dictionaries().Item("Lastdate").Item("projecttag").GetXRecordData().values.at(0).ToText(),
              "2026-01-02 03:04");

    EnsureDictionaryRecord(*doc, "Lastdate", "other");   // dictionary present, record missing
    EXPECT_EQ(doc->Dictionaries().Item("Lastdate").Count(), 2u);
}

// The cut is counted from the first blank and not from the colons. In "12/14/2026 9:05:33 AM" the
// blank is at index 10, so 10 + 1 + 5 = 16 characters stay, and with a one-digit hour the
// sixteenth is the second colon.
TEST(StampText, KeepsTheDateAndFiveCharactersAfterTheBlank) {
    struct Case { const char* general; const char* stamp; };
    const Case cases[] = {
        {"2026-12-14 09:05:33", "2026-12-14 09:05"},
        {"12/14/2026 9:05:33 AM", "12/14/2026 9:05:"},   // one-digit hour: the separator comes along
        {"14.12.2026 23:59", "14.12.2026 23:59"},
        {"20261214", "20261"},                            // no blank: first five characters
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StampText(c.general), c.stamp) << c.general;
    // With the blank at index 10, a stamp of the current time is cut to 16 characters like the
    // first case.
    EXPECT_EQ(GeneralDateNow().find(' '), 10u);
}

TEST_F(ProceduresTest, StampLastDateWritesOneTextEntry) {
    // Stamping doesn't make the dictionary or its record, so EnsureDictionaryRecord has to run
    // first. The clock is handed in as a function, which lets the test fix the time.
    EXPECT_THROW(StampLastDate(*doc, [] { return std::string("2026-12-14 09:05:00"); }), KeyNotFound);
    EnsureDictionaryRecord(*doc, kStampDictionary, kStampRecord);
    StampLastDate(*doc, [] { return std::string("2026-12-14 09:05:00"); });
    const XDataList data = doc->Dictionaries().Item("Lastdate").Item("projecttag").GetXRecordData();
    EXPECT_EQ(data.codes, (std::vector<int>{2}));
    ASSERT_EQ(data.values.size(), 1u);
    EXPECT_EQ(data.values[0].ToText(), "2026-12-14 09:05");
}

TEST_F(ProceduresTest, PrologueActivatesTheDocumentAndZoomShowsTheWindow) {
    CadDoc& second = app.NewDocument();
    // The newest document is the active one. Without a second document doc would be active already
    // and the check below would prove nothing.
    ASSERT_EQ(&app.ActiveDocument(), &second);
    BeginDocumentCommand(app, *doc, reporter);
    EXPECT_EQ(&app.ActiveDocument(), doc);
    EXPECT_EQ(reporter.logLines, (std::vector<std::string>{"Active Document =" + doc->Name()}));

    // Takes the application and no document, so it works on whichever is active; that is doc only
    // because of the call to BeginDocumentCommand above.
    ZoomToWindow(app, {0, 0, 0}, {100, 50, 0});
    const View& v = doc->GetView();
    EXPECT_TRUE(v.valid);
    EXPECT_LE(v.minX, 0);
    EXPECT_GE(v.maxX, 100);
    EXPECT_LE(v.minY, 0);
    EXPECT_GE(v.maxY, 50);
    EXPECT_GT(v.Width(), 100);   // then out by half
    EXPECT_TRUE(app.Visible());
    // One activation for the prologue and the zoom together.
    EXPECT_EQ(app.WindowActivations(), 1);
}

struct AttInfo {
    std::string tag, prompt, text;
    double y;
    int mode;
};

// Lists the block's attribute definitions in the block's order and skips its other entities, so an
// index into the result isn't an index into the block.
std::vector<AttInfo> AttDefs(BlockDef b) {
    std::vector<AttInfo> out;
    for (const Entity& e : b.Entities())
        if (e.Type() == "ATTDEF") {
            AttributeDefinition a(e);
            out.push_back({a.TagString(), a.PromptString(), a.TextString(), a.InsertionPoint().y, a.Mode()});
        }
    return out;
}

TEST_F(ProceduresTest, StandardBlocksHaveTheirEntitiesAndAttributes) {
    EXPECT_TRUE(DefineStandardBlocksIfMissing(*doc));
    const std::pair<const char*, std::size_t> counts[] = {
        {"sheetBlock", 5}, {"Endblock", 3}, {"swd", 3}, {"MHB", 4}, {"SW", 6}, {"IN-OUT", 9}};
    // The counts cover every entity, not just attributes: "SW" has 6, five attributes and a line,
    // and "IN-OUT" has 9, of which seven are attributes.
    for (const auto& [name, count] : counts) {
        BlockDef b = doc->Blocks().Item(name);
        EXPECT_EQ(b.Count(), count) << name;
        EXPECT_EQ(b.Origin(), (Point3{0, 0, 0})) << name;
    }

    for (const Entity& e : doc->Blocks().Item("sheetBlock").Entities()) {
        EXPECT_TRUE(common::SameName(e.Layer(), "sheet-index"));
        EXPECT_EQ(e.Color(), kColorByBlock);
    }
    const std::vector<AttInfo> sheet = AttDefs(doc->Blocks().Item("sheetBlock"));
    ASSERT_EQ(sheet.size(), 3u);
    // The blank at the end belongs to the stored tag and is compared exactly; code that looks up a
    // tag has to trim it, as is done for "IN-OUT" below.
    EXPECT_EQ(sheet[0].tag, "Name ");
    EXPECT_EQ(sheet[0].text, "*A");
    EXPECT_EQ(sheet[1].tag, "Length= ");
    EXPECT_EQ(sheet[1].mode, kAttributeInvisible);
    EXPECT_EQ(sheet[2].text, "500");

    const std::vector<AttInfo> end = AttDefs(doc->Blocks().Item("Endblock"));
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].tag, "Mh Name ");
    EXPECT_EQ(end[0].prompt, "End Point");
    EXPECT_EQ(end[0].text, "End");

    // Two slope and two diameter attributes on "SW", told apart by case and place.
    const std::vector<AttInfo> sw = AttDefs(doc->Blocks().Item("SW"));
    ASSERT_EQ(sw.size(), 5u);
    const std::pair<const char*, double> swTags[] = {{"DIA", 1}, {"SLOPE", -1}, {"Length", -2}, {"Slope", -2}, {"Dia", 2}};
    for (std::size_t i = 0; i < 5; ++i) {
        // Compared with regard to case, since "SLOPE" and "Slope" are two attributes, at y -1 and
        // -2, as "DIA" and "Dia" are at 1 and 2.
        EXPECT_EQ(sw[i].tag, swTags[i].first);
        EXPECT_EQ(sw[i].y, swTags[i].second) << sw[i].tag;
    }
    // The line stands between the attributes, so from here on attribute i of the list above is
    // entity i + 1 of the block.
    EXPECT_EQ(doc->Blocks().Item("SW").Item(3).Type(), "LINE");

    // Inserted, "IN-OUT" carries seven attributes read by trimmed upper-case tag.
    BlockReference ref = doc->ModelSpace().InsertBlock({10, 10, 0}, "in-out", 1, 1, 1, 0);
    std::vector<std::string> tags;
    // "DIA" and "Dia" would become the same tag in this form, so it suits "IN-OUT", whose seven
    // tags differ, but can't tell the attributes of "SW" apart.
    for (const Attribute& a : ref.GetAttributes()) tags.push_back(common::ToUpper(common::TrimRight(a.TagString())));
    EXPECT_EQ(tags, (std::vector<std::string>{"DIA", "SLOPE", "INV", "AREA1", "AREA2", "P1", "P2"}));
}

TEST_F(ProceduresTest, StandardBlocksTheDrawingLacksAreDefinedAndItsOwnStay) {
    // The engineer's own "Endblock" (outlets marked before Start): every
    // other block is defined, and the outlet block keeps its one circle.
    doc->Blocks().Add({0, 0, 0}, "ENDBLOCK").AddCircle({0, 0, 0}, 1);
    EXPECT_TRUE(DefineStandardBlocksIfMissing(*doc));
    EXPECT_EQ(doc->Blocks().Item("Endblock").Count(), 1u);
    // The block keeps the spelling it was made with, although it is found by another.
    EXPECT_EQ(doc->Blocks().Item("Endblock").Name(), "ENDBLOCK");
    const std::pair<const char*, std::size_t> counts[] = {
        {"sheetBlock", 5}, {"swd", 3}, {"MHB", 4}, {"SW", 6}, {"IN-OUT", 9}};
    for (const auto& [name, count] : counts) EXPECT_EQ(doc->Blocks().Item(name).Count(), count) << name;
    // Nothing left to define: a second Start changes nothing.
    EXPECT_FALSE(DefineStandardBlocksIfMissing(*doc));

    // A block the user already defines is not filled a second time.
    CadDoc& other = app.NewDocument();
    // Holds a single line where the standard "SW" has six entities, so a count of 1 shows that
    // nothing was added to it.
    other.Blocks().Add({0, 0, 0}, "sw").AddLine({0, 0, 0}, {1, 1, 0});
    EXPECT_TRUE(DefineStandardBlocksIfMissing(other));
    EXPECT_EQ(other.Blocks().Item("SW").Count(), 1u);
    EXPECT_EQ(other.Blocks().Item("IN-OUT").Count(), 9u);
    EXPECT_EQ(other.Blocks().Item("Endblock").Count(), 3u);
}

TEST_F(ProceduresTest, MadeMarkIsWrittenAsStoredDrawingsHoldItAndReadWithoutRegardToCase) {
    // The written form is what drawings already carry: the application
    // spelled "TALVOMADE" and item 1 the maker as given.
    Line drawn = LineOn("sewer", 0);
    WriteMadeMark(drawn, "Set Data");
    const XDataList g = drawn.GetXData("TALVOMADE");
    EXPECT_EQ(g.codes, (std::vector<int>{1001, 1000}));
    ASSERT_EQ(g.Size(), 2u);
    EXPECT_EQ(g.values[0].ToText(), "TALVOMADE");
    EXPECT_EQ(g.values[1].ToText(), "Set Data");
    EXPECT_EQ(XDataApplications(*drawn.record()), (std::vector<std::string>{"TALVOMADE"}));

    // Marks as other builds and other programs left them.
    Line lower = LineOn("sewer", 20);
    lower.SetXData({1001, 1000}, {XValue("talvomade"), XValue("SET DATA")});
    Line numbered = LineOn("sewer", 40);
    // Item 1 is a number here: the line counts as marked, but no maker matches, not even "7", its
    // value as text.
    numbered.SetXData({1001, 1070}, {XValue("TALVOMADE"), XValue(std::int16_t(7))});
    Line bare = LineOn("sewer", 60);
    bare.SetXData({1001}, {XValue("TALVOMADE")});
    Line other = LineOn("sewer", 80);
    other.SetXData({1001, 1000}, {XValue("OTHERAPP"), XValue("Set Data")});
    const Line none = LineOn("sewer", 100);
    // Points at the lines above, which must outlive the list. An empty maker asks for a mark by
    // anyone; a given one must match in full but for case, so "Set Dat" doesn't find "Set Data".
    struct Case {
        const Entity* e;
        std::string_view maker;
        bool marked;
    };
    for (const Case& c : {Case{&drawn, "", true}, Case{&drawn, "Set Data", true}, Case{&drawn, "set data", true},
                          Case{&drawn, "Direct", false}, Case{&drawn, "Set Dat", false},
                          Case{&lower, "", true}, Case{&lower, "Set Data", true},
                          Case{&numbered, "", true}, Case{&numbered, "7", false},
                          Case{&bare, "", true}, Case{&bare, "Set Data", false},
                          Case{&other, "", false}, Case{&other, "Set Data", false}, Case{&none, "", false}}) {
        SCOPED_TRACE(std::to_string(c.e->Handle()) + " " + std::string(c.maker));
        EXPECT_EQ(HasMadeMark(*c.e, c.maker), c.marked);
        // The record is asked as well as the entity, since both overloads must give the same
        // answer.
        EXPECT_EQ(HasMadeMark(*c.e->record(), c.maker), c.marked);
    }
    // An Entity that stands for nothing is answered with false rather than an exception.
    EXPECT_FALSE(HasMadeMark(Entity(), "Set Data"));

    // A label drawn for a line names the line by its handle, as a handle
    // item; marks without one, or with another item there, name none.
    Line labelled = LineOn("sewer", 120);
    WriteMadeMark(labelled, "Set Data", none.Handle());
    EXPECT_EQ(labelled.GetXData("TALVOMADE").codes, (std::vector<int>{1001, 1000, 1005}));
    EXPECT_EQ(labelled.GetXData("TALVOMADE").values[2].ToText(), none.HandleText());
    EXPECT_TRUE(HasMadeMark(labelled, "Set Data"));
    EXPECT_EQ(MadeMarkOwner(*labelled.record()), none.Handle());
    Line texted = LineOn("sewer", 140);
    // The same three items, but the last is coded 1000, a string. "1A" looks like a handle, yet
    // only code 1005 names an owner.
    texted.SetXData({1001, 1000, 1000}, {XValue("TALVOMADE"), XValue("Set Data"), XValue("1A")});
    // 0 is the answer for no owner, whether the mark lacks the item, holds another kind there or
    // is missing altogether.
    for (const Line* unnamed : std::initializer_list<const Line*>{&drawn, &bare, &texted, &none})
        EXPECT_EQ(MadeMarkOwner(*unnamed->record()), 0u);
}

TEST_F(ProceduresTest, StandardBlocksSurviveSaveAndAudit) {
    DefineStandardBlocks(*doc);
    doc->ModelSpace().InsertBlock({0, 0, 0}, "IN-OUT", 1, 1, 1, 0);
    doc->ModelSpace().InsertBlock({5, 0, 0}, "sheetBlock", 1, 1, 1, 0);
    const auto dir = ::talvo::scratch::Root() / "procedures-blocks";
    // Does nothing when the directory is left from an earlier run, so the test can be repeated.
    std::filesystem::create_directories(dir);
    const auto file = dir / "blocks.dxf";
    doc->SaveAs(file);
    // The script must find exactly the two references inserted above. Its output and its errors
    // both go to check.log, which the failure message names.
    const std::string cmd = std::string(TALVO_PYTHON) + " '" + TALVO_SOURCE_DIR + "/scripts/check_dxf.py' '" +
                            file.string() + "' --expect-type INSERT=2 > '" + (dir / "check.log").string() + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "see " << (dir / "check.log");
}

}  // namespace
}  // namespace talvo::cad
