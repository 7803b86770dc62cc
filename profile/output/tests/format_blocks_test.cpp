// cfgplot, the layer preparation of Draw, and the removal commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "cad/entities/attribute_definition.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/text.h"
#include "cad/geometry.h"
#include "plan/picture/plan_items.h"
#include "profile/output/format_blocks.h"
#include "profile/output/format_removal.h"
#include "profile/output/output_marks.h"
#include "profile/output/tests/output_fixture.h"
#include "test_support/plan_picture_text.h"

namespace talvo::profile::output {
namespace {

using testing::OutputBench;

std::map<std::string, cad::AttributeDefinition> Atts(cad::CadDoc& doc, std::string_view block) {
    std::map<std::string, cad::AttributeDefinition> out;
    for (const cad::Entity& e : doc.Blocks().Item(block).Entities())
        if (e.Type() == "ATTDEF") {
            cad::AttributeDefinition a(e);
            out[a.TagString()] = a;
        }
    return out;
}

std::size_t CountType(cad::CadDoc& doc, std::string_view block, std::string_view type) {
    std::size_t n = 0;
    for (const cad::Entity& e : doc.Blocks().Item(block).Entities()) n += e.Type() == type;
    return n;
}

TEST(CfgPlot, DefinesTheTwelveBlocksFromTheDefaultRows) {
    OutputBench b;
    b.AddLine(100, 200, 150, 200);
    b.AddLine(150, 200, 150, 260);
    const CfgPlotResult r = CfgPlot(*b.doc, b.data, 90, 190, b.prompter);
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.blocksDefined, 12);
    for (std::string_view name : kFormatBlocks) {
        ASSERT_TRUE(b.doc->Blocks().Find(name)) << name;
        EXPECT_TRUE(IsBlockMade(*b.doc, name)) << name;
    }
    // Rows without M carry their attribute in Text1 (rows 3 and 9 a second one
    // half a unit on); rows with M in Text2, always middle-aligned.
    auto t1 = Atts(*b.doc, "Text1");
    std::vector<std::string> tags;
    for (auto& [tag, a] : t1) tags.push_back(tag);
    EXPECT_EQ(tags, (std::vector<std::string>{"DEPTH", "DEPTH1", "GR.EL", "INV.EL", "INV.EL1", "KM", "MHNAME"}));
    EXPECT_DOUBLE_EQ(t1["MHNAME"].InsertionPoint().x, -0.1);        // empty HSpace reads 0
    EXPECT_EQ(t1["MHNAME"].Alignment(), cad::TextAlignment::Middle); // Middle = 1
    EXPECT_DOUBLE_EQ(t1["INV.EL1"].InsertionPoint().x, t1["INV.EL"].InsertionPoint().x + 0.5);
    EXPECT_EQ(t1["INV.EL1"].TextString(), " ");
    EXPECT_NEAR(t1["INV.EL"].InsertionPoint().y, 16 - 21.5 + 0.2, 1e-6);
    EXPECT_NEAR(t1["GR.EL"].Rotation(), 90 * 3.14159 / 180, 1e-9);
    EXPECT_DOUBLE_EQ(t1["GR.EL"].Height(), 0.2);
    EXPECT_EQ(t1["GR.EL"].Layer(), "3");
    auto t2 = Atts(*b.doc, "Text2");
    EXPECT_EQ(t2.size(), 4u);   // LATERAL, DIST, DIAMETER, SLOPE
    EXPECT_EQ(t2["LATERAL"].Alignment(), cad::TextAlignment::Middle);
    EXPECT_DOUBLE_EQ(t2["LATERAL"].TextAlignmentPoint().x, 0);
    // Visible rows 1..9: a divider each in Text1, a row line each in table.
    EXPECT_EQ(CountType(*b.doc, "Text1", "LINE"), 9u);
    EXPECT_EQ(CountType(*b.doc, "table", "LINE"), 10u);
    EXPECT_EQ(CountType(*b.doc, "title", "TEXT"), 9u);
    EXPECT_EQ(Atts(*b.doc, "Kadr").size(), 10u);
    EXPECT_EQ(Atts(*b.doc, "From")["DIAS"].PromptString(), "DIA-Slope");
    EXPECT_EQ(Atts(*b.doc, "Bedblock").size(), 8u);
    // The key plan keeps the network where it lies, based at the plan corner.
    EXPECT_EQ(b.doc->Blocks().Item("Keyplan").Origin().x, 90);
    EXPECT_EQ(CountType(*b.doc, "Keyplan", "LINE"), 2u);
    // Layers: 9, the visible rows' colours, rows 21..25 of colour 0 or more.
    for (const char* l : {"9", "3", "46", "2", "50", "4", "Pview"}) EXPECT_TRUE(b.doc->Layers().Has(l)) << l;
    EXPECT_EQ(b.doc->Layers().Item("46").Color(), 46);
    EXPECT_EQ(b.doc->TextStyles().Item("ROMANS").FontFile(), "ROMANS");
}

// What the drawing's index answers at the corners of every entity's box in
// both spaces, then what an index built afresh answers.
std::pair<std::vector<std::vector<std::uint32_t>>, std::vector<std::vector<std::uint32_t>>> IndexThenFresh(
    cad::CadDoc& doc) {
    std::vector<cad::Box3> corners;
    cad::BlockBoxCache blocks(doc.drawing());
    for (const auto& e : doc.drawing().entities)
        if (auto box = cad::RecordBox(*e, blocks))
            for (const cad::Point3& p : {box->min, box->max}) corners.push_back(cad::Box3{p, p});
    std::pair<std::vector<std::vector<std::uint32_t>>, std::vector<std::vector<std::uint32_t>>> out;
    cad::SpatialIndex fresh;
    for (bool paper : {false, true}) {
        for (const cad::Box3& q : corners) out.first.push_back(doc.QueryIndex(q, paper));
        fresh.Sync(doc.drawing(), paper);
        for (const cad::Box3& q : corners) out.second.push_back(fresh.Query(q, paper));
    }
    return out;
}

// Defining the formats says which blocks it made: the index built before
// finds what a fresh one finds once they are referenced (directly and
// through another block), and a picture from before can still be made up
// to date by the entities and names that changed.
TEST(CfgPlot, TheBlocksItDefinesAreFollowedByName) {
    OutputBench b;
    b.AddLine(100, 200, 150, 200);
    b.AddLine(150, 200, 150, 260);
    b.doc->Blocks().Add({0, 0, 0}, "Mark").AddCircle({0, 0, 0}, 2);
    b.doc->ModelSpace().InsertBlock({120, 210, 0}, "Mark", 1, 1, 1, 0);
    b.doc->PaperSpace().InsertBlock({5, 5, 0}, "Mark", 2, 2, 1, 0);
    (void)b.doc->QueryIndex(cad::Box3{{0, 0, 0}, {1, 1, 0}}, false);
    (void)b.doc->QueryIndex(cad::Box3{{0, 0, 0}, {1, 1, 0}}, true);
    const picture::PlanPicture model = picture::BuildPlanPicture(b.doc->drawing());
    const picture::PlanPicture paper = picture::BuildPaperPicture(b.doc->drawing());
    const std::uint64_t before = b.doc->Revision();
    ASSERT_TRUE(CfgPlot(*b.doc, b.data, 90, 190, b.prompter).completed);
    // The pictures from before, made up to date, are those of a whole build.
    auto expectPicturesFollow = [&] {
        const std::optional<picture::PlanPicture> m = picture::UpdatePlanPicture(model, *b.doc, before);
        const std::optional<picture::PlanPicture> p = picture::UpdatePaperPicture(paper, *b.doc, before);
        ASSERT_TRUE(m && p);
        EXPECT_EQ(picture::Describe(*m), picture::Describe(picture::BuildPlanPicture(b.doc->drawing())));
        EXPECT_EQ(picture::Describe(*p), picture::Describe(picture::BuildPaperPicture(b.doc->drawing())));
    };
    expectPicturesFollow();
    cad::BlockDef frame = b.doc->Blocks().Add({0, 0, 0}, "Frame");
    frame.InsertBlock({1, 1, 0}, "Kadr", 1, 1, 1, 0);
    frame.InsertBlock({3, 0, 0}, "North", 1, 1, 1, 0.3);
    b.doc->PaperSpace().InsertBlock({0, 0, 0}, "Frame", 1, 1, 1, 0);
    b.doc->PaperSpace().InsertBlock({40, 0, 0}, "Keyplan", 0.5, 0.5, 1, 0);
    b.doc->ModelSpace().InsertBlock({0, 0, 0}, "Rl", 1, 1, 1, 0);
    expectPicturesFollow();
    const auto [followed, fresh] = IndexThenFresh(*b.doc);
    EXPECT_EQ(followed, fresh);
}

TEST(CfgPlot, NeverRedefinesABlockTheDrawingHolds) {
    OutputBench b;
    cad::BlockDef own = b.doc->Blocks().Add({0, 0, 0}, "TABLE");
    own.AddCircle({0, 0, 0}, 5);
    ASSERT_TRUE(CfgPlot(*b.doc, b.data, 0, 0, b.prompter).completed);
    EXPECT_EQ(CountType(*b.doc, "TABLE", "CIRCLE"), 1u);
    EXPECT_EQ(CountType(*b.doc, "TABLE", "LINE"), 0u);
    EXPECT_FALSE(IsBlockMade(*b.doc, "table"));
    const CfgPlotResult again = CfgPlot(*b.doc, b.data, 0, 0, b.prompter);
    EXPECT_EQ(again.blocksDefined, 0);
}

TEST(CfgPlot, RowCases) {
    OutputBench b;
    auto& rows = b.data.ProfileRows;
    rows[25].Colour = -1;                 // no layer
    rows[4].Style = "../../fonts/evil.shx";
    rows[5].Style = "/abs/path/";
    rows[10].Visible = "Y";               // "M" alone: x 0
    ASSERT_TRUE(CfgPlot(*b.doc, b.data, 0, 0, b.prompter).completed);
    EXPECT_FALSE(b.doc->Layers().Has("-1"));
    for (const cad::TextStyleEntry& s : b.doc->TextStyles().All()) {
        EXPECT_EQ(s.FontFile().find('/'), std::string::npos) << s.Name();
        EXPECT_EQ(s.FontFile().find('\\'), std::string::npos) << s.Name();
    }
    EXPECT_EQ(StyleFontName("../../fonts/evil.shx"), "evil.shx");
    EXPECT_EQ(StyleFontName("/abs/path/"), "ROMANS");
    EXPECT_EQ(StyleFontName("C:\\fonts\\x.shx"), "x.shx");
    EXPECT_DOUBLE_EQ(Atts(*b.doc, "Text2")["GR"].TextAlignmentPoint().x, 0);
}

TEST(CfgPlot, ARefusedHeightEndsTheCallAndKeepsWhatWasMade) {
    OutputBench b;
    b.data.ProfileRows[6].TextHeight = "";
    const CfgPlotResult r = CfgPlot(*b.doc, b.data, 0, 0, b.prompter);
    EXPECT_FALSE(r.completed);
    ASSERT_EQ(b.prompter.MessageTexts().size(), 1u);
    EXPECT_NE(b.prompter.MessageTexts()[0].find("profile row 6"), std::string::npos);
    EXPECT_TRUE(b.doc->Blocks().Find("title"));
    EXPECT_TRUE(b.doc->Blocks().Find("Text1"));     // made up to the failing row
    EXPECT_FALSE(b.doc->Blocks().Find("Kadr"));
}

TEST(PrepareSheetLayers, VisibleRowsAndNonNegativeColours) {
    OutputBench b;
    b.data.ProfileRows[2].Colour = 7;
    b.data.ProfileRows[3].Visible = "N";
    b.data.ProfileRows[3].Colour = 11;
    b.data.ProfileRows[24].Colour = -1;
    b.data.ProfileRows[23].Colour = 0;
    PrepareSheetLayers(*b.doc, b.data.ProfileRows);
    EXPECT_EQ(b.doc->Layers().Item("7").Color(), 7);
    EXPECT_FALSE(b.doc->Layers().Has("11"));
    EXPECT_FALSE(b.doc->Layers().Has("-1"));
    EXPECT_TRUE(b.doc->Layers().Has("0"));
}

// A paper space with drawn formats among the engineer's own content.
struct RemovalBench : OutputBench {
    RemovalBench() {
        EXPECT_TRUE(CfgPlot(*doc, data, 0, 0, prompter).completed);
        cad::Space paper = doc->PaperSpace();
        for (const char* name : {"KADR", "table", "TITLE", "Text1", "text2", "From", "Rl", "NEXT-LAST", "North"})
            paper.InsertBlock({10, 10, 0}, name, 1, 1, 1, 0);
        doc->ModelSpace().InsertBlock({0, 0, 0}, "Keyplan", 1, 1, 1, 0);
        // The engineer's own: a title block named like nothing of ours, a
        // note and a viewport of their own.
        cad::BlockDef stamp = doc->Blocks().Add({0, 0, 0}, "STAMP");
        stamp.AddLine({0, 0, 0}, {5, 0, 0});
        paper.InsertBlock({200, 0, 0}, "STAMP", 1, 1, 1, 0);
        paper.AddText("Approved", {200, 10, 0}, 2);
        paper.AddPViewport({300, 100, 0}, 50, 40);
    }
    std::size_t PaperCount(std::string_view type) {
        std::size_t n = 0;
        for (const cad::Entity& e : doc->PaperSpace().Entities()) n += e.Type() == type;
        return n;
    }
};

TEST(DelBlock, RemovesTheEightFormatsAndNothingElse) {
    RemovalBench b;
    int redraws = 0;
    const RemovalResult r = DeleteFormatBlocks(*b.doc, b.prompter, b.reporter, [&] { ++redraws; });
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(r.referencesErased, 8u);
    EXPECT_EQ(r.definitionsDeleted, 8u);
    EXPECT_FALSE(r.stopped);
    for (const char* gone : {"Kadr", "table", "title", "Text1", "Text2", "From", "Rl", "Next-Last"})
        EXPECT_FALSE(b.doc->Blocks().Find(gone)) << gone;
    for (const char* kept : {"North", "Keyplan", "DIABLOCK", "Bedblock", "STAMP"})
        EXPECT_TRUE(b.doc->Blocks().Find(kept)) << kept;
    EXPECT_EQ(b.PaperCount("INSERT"), 2u);    // North and STAMP
    EXPECT_EQ(b.PaperCount("TEXT"), 1u);
    EXPECT_EQ(b.PaperCount("VIEWPORT"), 1u);
    EXPECT_EQ(b.reporter.logLines.back(), "Del Block: 8 format block references and 8 definitions erased");
    // A second run finds its selection set left by the first, and nothing to erase.
    const RemovalResult again = DeleteFormatBlocks(*b.doc, b.prompter, b.reporter, {}, "Del Formats");
    EXPECT_EQ(again.definitionsDeleted, 0u);
    EXPECT_TRUE(b.prompter.MessageTexts().empty());
    EXPECT_EQ(b.reporter.logLines.back(),
              "Del Formats: no format block reference or definition of the profile output found; nothing erased");
}

TEST(DelBlock, KeepsABlockOfTheSameNameTheProgramDidNotMake) {
    OutputBench b;
    cad::BlockDef furniture = b.doc->Blocks().Add({0, 0, 0}, "Table");
    furniture.AddCircle({0, 0, 0}, 1);
    b.doc->PaperSpace().InsertBlock({0, 0, 0}, "Table", 1, 1, 1, 0);
    ASSERT_TRUE(CfgPlot(*b.doc, b.data, 0, 0, b.prompter).completed);
    const RemovalResult r = DeleteFormatBlocks(*b.doc, b.prompter, b.reporter, {});
    EXPECT_EQ(r.keptForeign, std::vector<std::string>{"Table"});
    EXPECT_TRUE(b.doc->Blocks().Find("TABLE"));
    EXPECT_EQ(b.doc->PaperSpace().Count(), 1u);
    EXPECT_NE(b.reporter.log.find("not made by the profile output"), std::string::npos);
}

TEST(DelBlock, AReferenceInsideAnotherBlockStopsWithTheRedefineMessage) {
    RemovalBench b;
    cad::BlockDef holder = b.doc->Blocks().Add({0, 0, 0}, "HOLDER");
    holder.InsertBlock({0, 0, 0}, "KADR", 1, 1, 1, 0);
    const RemovalResult r = DeleteFormatBlocks(*b.doc, b.prompter, b.reporter, {});
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(b.prompter.MessageTexts(), std::vector<std::string>{"Erase All Profile for Redefine"});
    EXPECT_TRUE(b.doc->Blocks().Find("KADR"));
    EXPECT_NE(b.reporter.logLines.back().find("Del Block: 8 format block references and 0 definitions erased; "
                                              "stopped at block Kadr, which another block still holds"),
              std::string::npos)
        << b.reporter.logLines.back();
}

TEST(SetBlock, DefinesTheFormatsAfreshFromChangedRows) {
    RemovalBench b;
    b.data.ProfileRows[4].HSpace = "2";   // LATERAL moves from Text2 to Text1
    RedefineFormatBlocks(*b.doc, b.prompter, b.reporter, {}, [&] { return CfgPlot(*b.doc, b.data, 0, 0, b.prompter); });
    EXPECT_TRUE(Atts(*b.doc, "Text1").contains("LATERAL"));
    EXPECT_FALSE(Atts(*b.doc, "Text2").contains("LATERAL"));
    EXPECT_TRUE(IsBlockMade(*b.doc, "Text1"));
    EXPECT_EQ(b.reporter.logLines.back(), "Set Block: 8 format block references and 8 definitions erased; "
                                          "8 format blocks defined afresh from the profile rows");
}

// What Set Block says when the definitions could not be made again: the
// log never presents the formats as defined.
TEST(SetBlock, SaysWhenTheFormatsWereNotDefined) {
    RemovalBench b;
    RedefineFormatBlocks(*b.doc, b.prompter, b.reporter, {}, [] { return CfgPlotResult{false, "Invalid text height", 0}; });
    EXPECT_EQ(b.reporter.logLines.back(), "Set Block: 8 format block references and 8 definitions erased; "
                                          "the formats were not defined afresh: Invalid text height");
}

TEST(DelRef, ErasesSheetReferencesOnlyAndDeletesItsSet) {
    OutputBench b;
    cad::Space model = b.doc->ModelSpace();
    b.doc->Layers().Add("Sheet-index");
    auto on = [&](cad::Entity e) { e.SetLayer("sheet-index"); return e; };
    on(model.AddText("Prf-13-(2)", {10, 20, 0}, 2));
    on(model.AddLine({0, 0, 0}, {10, 20, 0}));          // its leader
    cad::Entity marked = on(model.AddLine({5, 5, 0}, {7, 7, 0}));
    MarkMade(marked, kMarkSheetRef);
    on(model.AddText("A-3", {100, 100, 0}, 5));          // the plan sheet grid
    on(model.AddLine({0, 100, 0}, {500, 100, 0}));
    model.AddText("Prf-1-(1)", {50, 50, 0}, 2);            // another layer
    EXPECT_EQ(DeleteSheetReferences(*b.doc), 3u);
    EXPECT_EQ(model.Count(), 3u);
    EXPECT_FALSE(b.doc->SelectionSets().Find(kRemovalSet));
}

// One mark made ready for a whole band leaves the drawing as a MarkMade on
// each entity would: the application registered at the first mark (so the
// handles follow in the same order), a mark of another kind replaced, and no
// registration at all while nothing is marked.
TEST(Marker, LeavesTheDrawingAsMarkMadeOnEachEntity) {
    const auto dir = testing::TempDir("marker");
    auto draw = [&](const std::string& name, bool oneMarker, bool mark) {
        OutputBench b;
        cad::Space paper = b.doc->PaperSpace();
        Marker marker(kMarkPlan);
        auto markIt = [&](cad::Entity e) {
            if (!mark) return;
            if (oneMarker) marker.Mark(*b.doc, e);
            else MarkMade(e, kMarkPlan);
        };
        cad::Entity before = paper.AddLine({0, 0, 0}, {1, 1, 0});
        MarkMade(before, kMarkSheet);   // another kind of mark, to be replaced
        markIt(paper.AddText("LAT-A", {1, 2, 0}, 0.6));
        markIt(before);
        markIt(paper.AddLine({2, 2, 0}, {3, 3, 0}));
        markIt(paper.AddText("LAT-B", {4, 2, 0}, 0.6));
        b.doc->SaveAs(dir / name);
        return testing::ReadFile(dir / name);
    };
    const std::string each = draw("each.dxf", false, true);
    EXPECT_EQ(draw("one.dxf", true, true), each);
    EXPECT_NE(each.find("scrplan"), std::string::npos);
    EXPECT_EQ(draw("none.dxf", true, false), draw("none-each.dxf", false, false));
}

TEST(SheetReferenceText, Forms) {
    for (auto [text, yes] : std::vector<std::pair<std::string, bool>>{
             {"Prf-13-(2)", true}, {"prf-1-(10)", true}, {" Prf-A7-(1) ", true}, {"Prf-13-()", false},
             {"Prf-13", false}, {"A-3", false}, {"Prf-13-(x)", false}})
        EXPECT_EQ(IsSheetReferenceText(text), yes) << text;
}

}  // namespace
}  // namespace talvo::profile::output
