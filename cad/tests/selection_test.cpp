// Named selection sets: filters, the geometric modes, drawing order, and
// the R-tree staying in step with the drawing.

#include <gtest/gtest.h>

#include <boost/geometry.hpp>

#include <cmath>
#include <functional>
#include <random>
#include <set>

#include "cad/geometry.h"
#include "cad/tests/api_test_util.h"
#include "cad/tests/unnoted_edit.h"

namespace talvo::cad {
namespace {

using test::NewDoc;

// A small plan: names say what each entity is, drawing order is this order.
struct Plan {
    std::unique_ptr<CadDoc> doc = NewDoc();
    std::map<std::string, Entity> byName;
    std::map<const Record*, std::string> names;

    Plan() {
        for (const char* l : {"SEWER", "EDIT", "area", "ERROR"}) doc->Layers().Add(l);
        BlockDef end = doc->Blocks().Add({0, 0, 0}, "Endblock");
        end.AddCircle({0, 0, 0}, 1);
        Space ms = doc->ModelSpace();
        Add("l1", ms.AddLine({0, 0, 0}, {10, 0, 0}), "sewer");
        Add("l2", ms.AddLine({10, 0, 0}, {10, 10, 0}), "SEWER");
        Add("l3", ms.AddLine({20, 20, 0}, {30, 20, 0}), "EDIT");
        Add("c1", ms.AddCircle({5, 5, 0}, 2), "ERROR");
        Add("t1", ms.AddText("12.50", {2, 2, 0}, 0.5), "area");
        Add("b1", ms.InsertBlock({30, 0, 0}, "Endblock", 1, 1, 1, 0), "0");
        const double xy[] = {0, 12, 8, 12, 8, 18};
        Add("p1", ms.AddLightWeightPolyline(xy), "area");
        Add("l4", ms.AddLine({0, 0, 0}, {-5, -5, 0}), "sewer");
        Add("ps", doc->PaperSpace().AddLine({0, 0, 0}, {10, 0, 0}), "sewer");
    }
    void Add(const std::string& name, Entity e, const char* layer) {
        e.SetLayer(layer);
        byName[name] = e;
        names[e.record()] = name;
    }
    std::string Names(const SelectionSet& s) const {
        std::string out;
        for (const Entity& e : s.Entities()) out += (out.empty() ? "" : " ") + names.at(e.record());
        return out;
    }
};

TEST(SelectionFilters, TypeLayerAndBlockNameWithoutCase) {
    Plan plan;
    struct Case {
        SelectionFilter filter;
        const char* expected;
    };
    const Case cases[] = {
        {{{0, "LINE"}}, "l1 l2 l3 l4"},
        {{{0, "line"}, {8, "Sewer"}}, "l1 l2 l4"},
        {{{0, "LINE"}, {8, "edit"}}, "l3"},
        {{{0, "CIRCLE"}, {8, "error"}}, "c1"},
        {{{0, "INSERT"}, {2, "ENDBLOCK"}}, "b1"},
        {{{0, "INSERT"}, {2, "Latblock"}}, ""},
        {{{8, "AREA"}}, "t1 p1"},
        {{{0, "LINE,CIRCLE"}, {8, "S*"}}, "l1 l2 l4"},
        {{{0, "LINE"}, {67, "1"}}, "ps"},
        {{}, "l1 l2 l3 c1 t1 b1 p1 l4"},
        // A single name is the whole name, blanks around it aside.
        {{{0, " Line "}, {8, "\tsewer "}}, "l1 l2 l4"},
        {{{0, "LIN"}}, ""},
        {{{8, "sewers"}}, ""},
        {{{8, ""}}, ""},
        {{{2, "endblock"}}, "b1"},
        // The space: model space unless a 67 pair asks; pairs that disagree pass nothing.
        {{{67, "1"}}, "ps"},
        {{{67, "1"}, {67, "1.0"}}, "ps"},
        {{{0, "LINE"}, {67, "0"}}, "l1 l2 l3 l4"},
        {{{67, "0"}, {67, "1"}}, ""},
        {{{0, "line"}, {67, "2"}}, ""},
        // Types the drawing lacks, common or not, and a long one.
        {{{0, "ARC"}}, ""},
        {{{0, "ACAD_PROXY_ENTITY_OF_SOME_KIND"}}, ""},
        {{{0, "LwPolyline"}, {0, "*"}}, "p1"},
    };
    for (const Case& c : cases) {
        SelectionSet s = plan.doc->SelectionSets().Add("TEST3");
        s.Select(SelectMode::All, c.filter);
        EXPECT_EQ(plan.Names(s), c.expected) << "filter of " << c.filter.size();
        s.Delete();
    }
}

// A drawing read from a file keeps its records as text, and packed records
// stay packed: the filter searches them without splitting them, on any
// group, and selects just what it selects on tags.
TEST(SelectionFilters, RecordsAsReadSelectAsTheirTags) {
    Plan plan;
    const auto path = test::ApiScratch("select-as-read") / "plan.dxf";
    WriteDxfFile(plan.doc->drawing(), path);
    const auto read = std::make_unique<CadDoc>(ReadDxfFile(path), path, "plan.dxf");
    Plan packed;
    Drawing& kept = test::UnnotedEdit::DrawingOf(*packed.doc);   // packed, as a batch keeps records
    for (RecordPtr& r : kept.entities) ASSERT_TRUE(r->tags.Pack(kept.Packed()));
    const SelectionFilter filters[] = {
        {{0, "LINE"}, {8, "sewer"}}, {{8, "AREA,EDIT"}}, {{8, "0"}},  {{0, "LINE"}, {67, "1"}}, {{8, "S*"}, {67, "0"}},
        {{62, "256"}},               {{8, "*"}, {2, "ENDBLOCK"}},     {{0, "TEXT"}, {1, "12.5"}}, {{}},
        {{0, "INSERT"}, {2, "end*"}}, {{0, "INSERT"}, {2, "Latblock"}}, {{1, "12.50"}}, {{40, "0.5"}},
        {{40, "0.50"}, {0, "TEXT"}}, {{41, "1"}}, {{10, "30"}}, {{11, "10"}}, {{1, "12.?0"}}, {{2, ""}},
        {{0, "LINE"}, {0, "TEXT"}}, {{0, " text "}, {8, "area"}}, {{0, "LwPolyline"}, {0, "L*"}}, {{0, "line"}, {67, "1"}},
        {{0, "CIRCLE"}, {62, "256"}}, {{0, "INSERT"}, {2, " endblock"}, {67, "0"}},
    };
    // Record by record, as a test of one entity takes the filter.
    auto oneByOne = [](CadDoc& doc, const SelectionFilter& f) {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < doc.drawing().entities.size(); ++i)
            if (PassesFilter(*doc.drawing().entities[i], f)) out.push_back(i);
        return out;
    };
    auto ordinals = [](CadDoc& doc, const SelectionFilter& f) {
        SelectionSet s = doc.SelectionSets().Add("TEXT_OR_TAGS");
        s.Select(SelectMode::All, f);
        std::vector<std::size_t> out;
        for (const Entity& e : s.Entities()) out.push_back(doc.OrdinalOf(e.record()));
        s.Delete();
        return out;
    };
    for (const RecordPtr& r : read->drawing().entities) ASSERT_TRUE(r->tags.IsText());
    for (std::size_t i = 0; i < std::size(filters); ++i) {
        const std::vector<std::size_t> onTags = ordinals(*plan.doc, filters[i]);
        EXPECT_EQ(onTags, oneByOne(*plan.doc, filters[i])) << "filter " << i;
        EXPECT_EQ(ordinals(*read, filters[i]), onTags) << "filter " << i;
        EXPECT_EQ(ordinals(*packed.doc, filters[i]), onTags) << "filter " << i;
    }
    for (const RecordPtr& r : read->drawing().entities) EXPECT_TRUE(r->tags.IsText()) << r->Type();
    for (const RecordPtr& r : packed.doc->drawing().entities) EXPECT_TRUE(r->tags.IsPacked()) << r->Type();
}

// Boxes and outlines are worked out without splitting the records: a
// drawing read from a file stays as lean as read after its index is built
// over both spaces and every entity was tested against a window.
TEST(SelectionModes, RecordsAsReadStayAsReadThroughGeometricSelections) {
    Plan plan;
    const auto path = test::ApiScratch("select-stays-read") / "plan.dxf";
    WriteDxfFile(plan.doc->drawing(), path);
    const auto read = std::make_unique<CadDoc>(ReadDxfFile(path), path, "plan.dxf");
    std::vector<std::size_t> found;
    for (const SelectionFilter& f : {SelectionFilter{}, SelectionFilter{{67, "1"}}}) {
        SelectionSet s = read->SelectionSets().Add("LEAN");
        s.Select(SelectMode::Crossing, {-100, -100, 0}, {100, 100, 0}, f);
        s.SelectByPolygon(SelectMode::Fence, {{-100, -100, 0}, {100, 100, 0}}, f);
        found.push_back(s.Count());
        s.Delete();
    }
    EXPECT_EQ(found, (std::vector<std::size_t>{8, 1}));
    for (const RecordPtr& r : read->drawing().entities) EXPECT_TRUE(r->tags.IsText()) << r->Type();
}

// The network-line selection: sewer lines, then EDIT lines into the same
// set; the result is in drawing order, without duplicates.
TEST(SelectionSets, ASecondSelectAddsInDrawingOrder) {
    Plan plan;
    SelectionSet s = plan.doc->SelectionSets().Add("ss4");
    s.Select(SelectMode::All, {{0, "LINE"}, {8, "EDIT"}});
    s.Select(SelectMode::All, {{0, "LINE"}, {8, "SEWER"}});
    s.Select(SelectMode::All, {{0, "LINE"}, {8, "SEWER"}});
    EXPECT_EQ(plan.Names(s), "l1 l2 l3 l4");
    EXPECT_EQ(s.Count(), 4u);
    EXPECT_EQ(s.Item(2), plan.byName["l3"]);
    EXPECT_THROW(s.Item(4), InvalidInput);
    s.Clear();
    EXPECT_EQ(s.Count(), 0u);
}

TEST(SelectionSets, TakenNameRaisesTheErrorTheRuleHandles) {
    Plan plan;
    SelectionSet first = plan.doc->SelectionSets().Add("ss4");
    try {
        plan.doc->SelectionSets().Add("SS4");
        FAIL() << "no error";
    } catch (const SelectionSetNameTaken& e) {
        EXPECT_EQ(e.code(), 0x8021006Du);
    }
    // The rule: delete the set of that name and add again.
    plan.doc->SelectionSets().Item("ss4").Delete();
    EXPECT_TRUE(first.Deleted());
    EXPECT_THROW(first.Count(), InvalidInput);
    SelectionSet second = plan.doc->SelectionSets().Add("ss4");
    EXPECT_EQ(second.Count(), 0u);
    EXPECT_THROW(plan.doc->SelectionSets().Item("nothere"), KeyNotFound);
}

TEST(SelectionModes, EachModeOnASmallPlan) {
    Plan plan;
    struct Case {
        const char* what;
        SelectMode mode;
        std::vector<Point3> points;
        const char* expected;
    };
    const Case cases[] = {
        {"crossing window", SelectMode::Crossing, {{9, -1, 0}, {11, 1, 0}}, "l1 l2"},
        {"window", SelectMode::Window, {{-1, -1, 0}, {11, 11, 0}}, "l1 l2 c1 t1"},
        {"crossing inside a circle misses it", SelectMode::Crossing, {{4.5, 4.5, 0}, {5.5, 5.5, 0}}, ""},
        {"window shrunk to a line end", SelectMode::Crossing, {{10, 0, 0}, {10, 0, 0}}, "l1 l2"},
        {"window shrunk to the shared start", SelectMode::Crossing, {{0, 0, 0}, {0, 0, 0}}, "l1 l4"},
        {"crossing a text box", SelectMode::Crossing, {{2.1, 2.1, 0}, {2.2, 2.2, 0}}, "t1"},
        {"crossing a block's geometry", SelectMode::Crossing, {{29.5, -0.5, 0}, {30.5, 0.5, 0}}, "b1"},
        {"fence", SelectMode::Fence, {{5, -1, 0}, {5, 20, 0}}, "l1 c1 p1"},
        {"fence along a bend", SelectMode::Fence, {{9, 5, 0}, {11, 5, 0}, {11, 30, 0}, {25, 30, 0}, {25, 15, 0}}, "l2 l3"},
        {"window polygon", SelectMode::WindowPolygon, {{-1, -1, 0}, {12, -1, 0}, {12, 12, 0}, {-1, 12, 0}}, "l1 l2 c1 t1"},
        {"window polygon, concave", SelectMode::WindowPolygon, {{-1, -1, 0}, {12, -1, 0}, {12, 12, 0}, {6, 4, 0}, {-1, 12, 0}}, "l1 t1"},
        {"crossing polygon", SelectMode::CrossingPolygon, {{6, 11, 0}, {40, 11, 0}, {40, 30, 0}, {6, 30, 0}}, "l3 p1"},
    };
    for (const Case& c : cases) {
        SelectionSet s = plan.doc->SelectionSets().Add("TEST_SS1");
        if (c.mode == SelectMode::Window || c.mode == SelectMode::Crossing)
            s.Select(c.mode, c.points[0], c.points[1]);
        else
            s.SelectByPolygon(c.mode, c.points);
        EXPECT_EQ(plan.Names(s), c.expected) << c.what;
        s.Delete();
    }
}

// Paper space lies over model space in plan: a geometric selection finds
// the entities of the space its filter lets through, and only those.
TEST(SelectionModes, EachSpaceAnswersForItself) {
    Plan plan;
    struct Case {
        const char* what;
        SelectMode mode;
        SelectionFilter filter;
        const char* expected;
    };
    const Case cases[] = {
        {"crossing, no filter", SelectMode::Crossing, {}, "l1 l2"},
        {"crossing, paper space", SelectMode::Crossing, {{67, "1"}}, "ps"},
        {"crossing, model space asked", SelectMode::Crossing, {{0, "LINE"}, {67, "0"}}, "l1 l2"},
        {"crossing, spaces that disagree", SelectMode::Crossing, {{67, "0"}, {67, "1"}}, ""},
        {"window, paper space", SelectMode::Window, {{67, "1"}}, ""},
        {"fence, paper space", SelectMode::Fence, {{67, "1"}, {8, "SEWER"}}, "ps"},
        {"fence, model space", SelectMode::Fence, {{8, "SEWER"}}, "l1 l2"},
    };
    for (const Case& c : cases) {
        SelectionSet s = plan.doc->SelectionSets().Add("TEST_SS1");
        if (c.mode == SelectMode::Fence)
            s.SelectByPolygon(c.mode, {{9, -1, 0}, {11, 1, 0}}, c.filter);
        else
            s.Select(c.mode, {9, -1, 0}, {11, 1, 0}, c.filter);
        EXPECT_EQ(plan.Names(s), c.expected) << c.what;
        s.Delete();
    }
}

// Each space's tree is built when a query first asks for that space and
// takes in what was added to the drawing since, in either space, at its
// next query; an entity erased or moved drops out of its own space only.
TEST(SelectionModes, EachSpaceFollowsTheDrawingOnItsOwn) {
    Plan plan;
    auto crossing = [&](Point3 a, Point3 b, SelectionFilter filter) {
        SelectionSet s = plan.doc->SelectionSets().Add("w");
        s.Select(SelectMode::Crossing, a, b, filter);
        std::string names = plan.Names(s);
        s.Delete();
        return names;
    };
    const SelectionFilter paper{{67, "1"}};
    EXPECT_EQ(crossing({9, -1, 0}, {11, 1, 0}, {}), "l1 l2");   // model space only
    Space ps = plan.doc->PaperSpace();
    for (int i = 0; i < 50; ++i) plan.Add("q" + std::to_string(i), ps.AddLine({9.5, -1.0 * i, 0}, {9.5, 1, 0}), "0");
    plan.Add("m1", plan.doc->ModelSpace().AddLine({9.8, -2, 0}, {9.8, 2, 0}), "0");
    EXPECT_EQ(crossing({9, -1, 0}, {11, 1, 0}, {}), "l1 l2 m1");
    EXPECT_EQ(crossing({9, -1.5, 0}, {11, -0.5, 0}, paper),
              "q1 q2 q3 q4 q5 q6 q7 q8 q9 q10 q11 q12 q13 q14 q15 q16 q17 q18 q19 q20 q21 q22 q23 q24 q25 q26 q27 "
              "q28 q29 q30 q31 q32 q33 q34 q35 q36 q37 q38 q39 q40 q41 q42 q43 q44 q45 q46 q47 q48 q49");
    plan.byName["q3"].Erase();
    Line(plan.byName["q4"]).SetStartPoint({50, 50, 0});
    Line(plan.byName["ps"]).SetEndPoint({5, 0, 0});
    plan.Add("q50", ps.AddLine({10, -1.2, 0}, {10, -1.3, 0}), "0");
    EXPECT_EQ(crossing({9, -1.5, 0}, {11, -1.1, 0}, paper),
              "q2 q5 q6 q7 q8 q9 q10 q11 q12 q13 q14 q15 q16 q17 q18 q19 q20 q21 q22 q23 q24 q25 q26 q27 q28 q29 q30 "
              "q31 q32 q33 q34 q35 q36 q37 q38 q39 q40 q41 q42 q43 q44 q45 q46 q47 q48 q49 q50");
    EXPECT_EQ(crossing({9, -1, 0}, {11, 1, 0}, {}), "l1 l2 m1");
    EXPECT_EQ(crossing({40, 40, 0}, {60, 60, 0}, paper), "q4");
    EXPECT_EQ(crossing({40, 40, 0}, {60, 60, 0}, {}), "");

    // Whole-drawing selections see the additions too, in drawing order.
    SelectionSet all = plan.doc->SelectionSets().Add("all");
    all.Select(SelectMode::All, {{0, "LINE"}, {67, "1"}, {8, "0"}});
    EXPECT_EQ(all.Count(), 50u);   // q0 to q50 but the erased q3
    EXPECT_EQ(all.Item(0), plan.byName["q0"]);
    EXPECT_EQ(all.Item(49), plan.byName["q50"]);
    all.Clear();
    all.Select(SelectMode::All, {{0, "LINE"}, {8, "0"}});
    EXPECT_EQ(plan.Names(all), "m1");
    EXPECT_EQ(plan.doc->PaperSpace().Count(), 51u);
    EXPECT_EQ(plan.doc->ModelSpace().Count(), 9u);
}

TEST(SelectionModes, TheIndexFollowsEditsAdditionsAndErasures) {
    Plan plan;
    auto crossing = [&](Point3 a, Point3 b) {
        SelectionSet s = plan.doc->SelectionSets().Add("w");
        s.Select(SelectMode::Crossing, a, b, {{0, "LINE"}});
        std::string names = plan.Names(s);
        s.Delete();
        return names;
    };
    EXPECT_EQ(crossing({9, -1, 0}, {11, 1, 0}), "l1 l2");      // builds the index
    Line(plan.byName["l1"]).SetEndPoint({10, 0, 7.5});         // a level only: the same plan box
    plan.byName["l2"].SetLayer("sewer");
    EXPECT_EQ(crossing({9, -1, 0}, {11, 1, 0}), "l1 l2");
    Line(plan.byName["l1"]).SetEndPoint({8, 0, 0});            // moved out of the window
    plan.Add("l5", plan.doc->ModelSpace().AddLine({9.5, -3, 0}, {9.5, 3, 0}), "EDIT");
    plan.byName["l2"].Erase();
    EXPECT_EQ(crossing({9, -1, 0}, {11, 1, 0}), "l5");

    // A block grown after its reference was indexed: the reference reaches further.
    auto crossingAll = [&](Point3 a, Point3 b) {
        SelectionSet s = plan.doc->SelectionSets().Add("w");
        s.Select(SelectMode::Crossing, a, b);
        std::string names = plan.Names(s);
        s.Delete();
        return names;
    };
    // So does a reference to a block that holds the grown one, while the
    // other entities keep their boxes.
    plan.doc->Blocks().Add({0, 0, 0}, "Outer").InsertBlock({0, 0, 0}, "Endblock", 1, 1, 1, 0);
    plan.Add("b2", plan.doc->ModelSpace().InsertBlock({50, 0, 0}, "Outer", 1, 1, 1, 0), "0");
    EXPECT_EQ(crossingAll({29.9, 4, 0}, {30.1, 4.5, 0}), "");
    EXPECT_EQ(crossingAll({49.9, 4, 0}, {50.1, 4.5, 0}), "");
    plan.doc->Blocks().Item("Endblock").AddLine({0, 0, 0}, {0, 5, 0});
    EXPECT_EQ(crossingAll({29.9, 4, 0}, {30.1, 4.5, 0}), "b1");
    EXPECT_EQ(crossingAll({49.9, 4, 0}, {50.1, 4.5, 0}), "b2");
    EXPECT_EQ(crossingAll({-1, -1, 0}, {40, 40, 0}), "l1 l3 c1 t1 b1 p1 l4 l5");
    plan.byName["b2"].Erase();

    SelectionSet held = plan.doc->SelectionSets().Add("held");
    held.Select(SelectMode::All, {{0, "LINE"}});
    plan.byName["l3"].Erase();
    EXPECT_EQ(plan.Names(held), "l1 l4 l5");    // erased members drop out
    held.Erase();
    EXPECT_EQ(plan.doc->ModelSpace().Count(), 4u);   // c1 t1 b1 p1 left
}

// A drawing made mostly of block references: a change of their blocks moves
// most boxes at once (the trees are packed anew), nested blocks follow, and a
// polyline moved in between is found where it is now. Each selection is
// checked against a scan of every entity.
TEST(SelectionModes, TheIndexFollowsBlocksOfManyReferences) {
    auto doc = NewDoc();
    BlockDef dot = doc->Blocks().Add({0, 0, 0}, "Dot");
    dot.AddCircle({0, 0, 0}, 0.5);
    doc->Blocks().Add({0, 0, 0}, "Pair").InsertBlock({3, 0, 0}, "Dot", 1, 1, 1, 0);
    Space ms = doc->ModelSpace();
    for (int i = 0; i < 60; ++i) {
        ms.InsertBlock({10.0 * i, 0, 0}, i % 3 == 0 ? "Pair" : "Dot", 1, 1, 1, 0);
        if (i % 10 == 0) ms.AddLine({10.0 * i, 20, 0}, {10.0 * i + 5, 25, 0});
    }
    Polyline poly = ms.AddPolyline(std::vector<Point3>{{0, 40, 0}, {5, 45, 0}, {10, 40, 0}});
    auto check = [&](const char* when) {
        BlockBoxCache blocks(doc->drawing());
        for (const Box3& win : {Box3{{-1, 1, -1e300}, {700, 9, 1e300}}, Box3{{-1, 105, -1e300}, {700, 120, 1e300}},
                                Box3{{2, -1, -1e300}, {4, 1, 1e300}}}) {
            SelectionSet s = doc->SelectionSets().Add("w");
            s.Select(SelectMode::Crossing, win.min, win.max);
            std::vector<Entity> scan;
            for (Entity e : ms.Entities())
                if (OutlineCrossesBox(RecordOutline(*e.record(), blocks), win)) scan.push_back(e);
            EXPECT_EQ(s.Entities(), scan) << when;
            s.Delete();
        }
    };
    check("built");
    dot.AddLine({0, 0, 0}, {0, 8, 0});    // every reference reaches up
    check("the block grew");
    dot.AddLine({0, 0, 0}, {0, 100, 0});  // and the nested ones with it
    check("the block grew again");
    poly.SetCoordinate(1, {5, 110, 0});
    doc->Blocks().Item("Pair").AddCircle({0, 0, 0}, 0.1);
    check("a polyline moved, then a block changed");
}

// After blocks change, the index boxes anew only the references that show
// one of them (nested to any depth); it then finds what an index built
// afresh from the records finds, at each corner of each box and just
// outside it.
TEST(SelectionModes, TheIndexFollowsOnlyTheBlocksThatChanged) {
    struct Change {
        const char* what;
        std::function<void(CadDoc&)> apply;
    };
    const std::vector<Change> changes = {
        {"a block of many references grew", [](CadDoc& d) { d.Blocks().Item("Dot").AddLine({0, 0, 0}, {0, 8, 0}); }},
        {"a block three deep grew", [](CadDoc& d) { d.Blocks().Item("Inner").AddLine({0, 0, 0}, {90, 0, 0}); }},
        {"a block no reference shows grew", [](CadDoc& d) { d.Blocks().Item("Spare").AddLine({0, 0, 0}, {50, 50, 0}); }},
        {"an empty block filled", [](CadDoc& d) { d.Blocks().Item("later").AddCircle({0, 0, 0}, 7); }},
        {"two blocks grew, one after the other",
         [](CadDoc& d) {
             d.Blocks().Item("Spare").AddLine({0, 0, 0}, {50, 50, 0});
             d.Blocks().Item("Pair").AddCircle({0, 0, 0}, 30);
             d.Blocks().Item("Spare").AddLine({0, 0, 0}, {-50, 50, 0});
         }},
        {"a block's new entity set up setter after setter",
         [](CadDoc& d) {
             Line l = d.Blocks().Item("Dot").AddLine({0, 0, 0}, {1, 0, 0});
             l.SetEndPoint({0, -40, 0});
             l.SetLayer("0");
         }},
        {"a new entity three deep set up after its addition",
         [](CadDoc& d) {
             Line l = d.Blocks().Item("Inner").AddLine({0, 0, 0}, {1, 0, 0});
             l.SetStartPoint({-60, 25, 0});
         }},
        {"a block's entity set up after another block grew",
         [](CadDoc& d) {
             Line l = d.Blocks().Item("Inner").AddLine({0, 0, 0}, {1, 0, 0});
             d.Blocks().Item("Spare").AddLine({0, 0, 0}, {2, 2, 0});
             l.SetEndPoint({0, 95, 0});
         }},
        {"a block's new entity set up after a layer was added",
         [](CadDoc& d) {
             Line l = d.Blocks().Item("Dot").AddLine({0, 0, 0}, {1, 0, 0});
             d.Layers().Add("NEW");
             l.SetEndPoint({33, 0, 0});
         }},
        {"a block's entity moved (no name said)",
         [](CadDoc& d) {
             Line(d.ObjectOf(d.drawing().FindBlock("Spare")->entities.front().get())).SetEndPoint({0, 70, 0});
             Line(d.ObjectOf(d.drawing().FindBlock("Inner")->entities.front().get())).SetEndPoint({0, -70, 0});
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        auto doc = NewDoc();
        doc->Blocks().Add({0, 0, 0}, "Inner").AddLine({0, 0, 0}, {1, 0, 0});
        doc->Blocks().Add({0, 0, 0}, "Middle").InsertBlock({2, 0, 0}, "inner", 1, 1, 1, 0);
        doc->Blocks().Add({0, 0, 0}, "Outer").InsertBlock({0, 2, 0}, "MIDDLE", 2, 2, 1, 0.5);
        doc->Blocks().Add({0, 0, 0}, "Dot").AddCircle({0, 0, 0}, 0.5);
        doc->Blocks().Add({0, 0, 0}, "Pair").InsertBlock({3, 0, 0}, "Dot", 1, 1, 1, 0);
        doc->Blocks().Add({0, 0, 0}, "Spare").AddLine({0, 0, 0}, {1, 1, 0});
        doc->Blocks().Add({1, 1, 0}, "Later");
        Space ms = doc->ModelSpace();
        for (int i = 0; i < 12; ++i) {
            const char* names[] = {"Dot", "pair", "Outer", "Middle", "Later"};
            ms.InsertBlock({10.0 * i, 5.0 * i, 0}, names[i % 5], 1, 1, 1, 0.1 * i);
            ms.AddLine({10.0 * i, 0, 0}, {10.0 * i + 5, 3, 0});
        }
        doc->PaperSpace().InsertBlock({4, 4, 0}, "Outer", 1, 1, 1, 0);
        (void)doc->QueryIndex(Box3{{0, 0, 0}, {1, 1, 0}}, false);
        (void)doc->QueryIndex(Box3{{0, 0, 0}, {1, 1, 0}}, true);
        c.apply(*doc);
        const auto [followed, fresh] = test::AnswersThenFresh(*doc, test::CornerQueries(*doc), {false, true});
        EXPECT_EQ(followed, fresh);
    }
}

// A reference's attribute texts set anew through the attribute's own
// setters, and a polyline's vertex moved and noted on its own record: the
// index follows the box they give their holder (a hidden attribute gives
// none), and finds what an index built afresh finds at each corner of each
// box and just outside it.
TEST(SelectionModes, TheIndexFollowsAttributesAndVerticesSetAnew) {
    using Refs = std::vector<BlockReference>;
    auto setText = [](Refs& refs, const char* tag, const char* text) {
        for (BlockReference& r : refs)
            for (Attribute a : r.GetAttributes())
                if (a.TagString() == tag) a.SetTextString(text);
    };
    struct Edit {
        const char* what;
        std::function<void(CadDoc&, Refs&, Polyline&)> apply;
    };
    const std::vector<Edit> edits = {
        {"a shown text grown", [&](CadDoc&, Refs& r, Polyline&) { setText(r, "NAME", "a name far wider than the block"); }},
        {"a hidden text grown",
         [&](CadDoc&, Refs& r, Polyline&) { setText(r, "NOTE", "a note far wider than the block, never shown"); }},
        {"a shown text shrunk", [&](CadDoc&, Refs& r, Polyline&) { setText(r, "NAME", "n"); }},
        {"a shown text emptied", [&](CadDoc&, Refs& r, Polyline&) { setText(r, "NAME", ""); }},
        {"a shown text set as it was", [&](CadDoc&, Refs& r, Polyline&) { setText(r, "NAME", "MH1"); }},
        {"grown, asked, then shrunk",
         [&](CadDoc& d, Refs& r, Polyline&) {
             setText(r, "NAME", "a name far wider than the block");
             (void)d.QueryIndex(Box3{{0, 0, 0}, {1, 1, 0}}, false);
             setText(r, "NAME", "n");
         }},
        {"an attribute moved and made taller",
         [&](CadDoc&, Refs& refs, Polyline&) {
             for (BlockReference& r : refs) {
                 Attribute a = r.GetAttributes()[0];
                 a.SetInsertionPoint({a.InsertionPoint().x, a.InsertionPoint().y - 12, 0});
                 a.SetHeight(4);
             }
         }},
        {"a vertex moved", [&](CadDoc&, Refs&, Polyline& p) { p.SetCoordinate(1, {5, -40, 0}); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        auto doc = NewDoc();
        BlockDef mark = doc->Blocks().Add({0, 0, 0}, "Mark");
        mark.AddCircle({0, 0, 0}, 0.5);
        mark.AddAttribute(1, kAttributeNormal, "name", {1, 0, 0}, "NAME", "MH1");
        mark.AddAttribute(1, kAttributeInvisible, "note", {1, -2, 0}, "NOTE", "x");
        Space ms = doc->ModelSpace();
        Refs refs;
        for (int i = 0; i < 8; ++i) {
            refs.push_back(ms.InsertBlock({30.0 * i, 10.0 * (i % 3), 0}, "Mark", 1 + 0.5 * (i % 2), 1, 1, 0.3 * i));
            ms.AddLine({30.0 * i, -5, 0}, {30.0 * i + 4, -3, 0});
        }
        Polyline poly = ms.AddPolyline(std::vector<Point3>{{0, 40, 0}, {5, 45, 0}, {10, 40, 0}});
        (void)doc->QueryIndex(Box3{{0, 0, 0}, {1, 1, 0}}, false);
        edit.apply(*doc, refs, poly);
        const auto [followed, fresh] = test::AnswersThenFresh(*doc, test::CornerQueries(*doc));
        EXPECT_EQ(followed, fresh);
    }
}

// An edit that leaves a line's box as it was (turned round) keeps its place
// in the tree; one that moves a corner by the least a double can, which a
// comparison with a tolerance would call the same, is followed.
TEST(SelectionModes, TheIndexFollowsTheSmallestMoves) {
    Plan plan;
    auto crossing = [&](Point3 a, Point3 b) {
        SelectionSet s = plan.doc->SelectionSets().Add("w");
        s.Select(SelectMode::Crossing, a, b, {{0, "LINE"}});
        std::string names = plan.Names(s);
        s.Delete();
        return names;
    };
    Line l1(plan.byName["l1"]);
    const double shy = std::nextafter(10.0, 0.0);
    l1.SetEndPoint({shy, 0, 0});
    EXPECT_EQ(crossing({10, -1, 0}, {11, 1, 0}), "l2");  // builds the index; l1 stops short
    l1.SetStartPoint({shy, 0, 0});                       // turned round: the same box
    l1.SetEndPoint({0, 0, 0});
    EXPECT_EQ(crossing({10, -1, 0}, {11, 1, 0}), "l2");
    EXPECT_EQ(crossing({-1, -1, 0}, {0, 1, 0}), "l1 l4");
    l1.SetStartPoint({10, 0, 0});  // now it reaches the window
    EXPECT_EQ(crossing({10, -1, 0}, {11, 1, 0}), "l1 l2");
    l1.SetStartPoint({shy, 0, 0});
    EXPECT_EQ(crossing({10, -1, 0}, {11, 1, 0}), "l2");
}

// The index answers as a scan of every entity would, on a random plan
// edited between the selections.
TEST(SelectionModes, IndexedResultsEqualAFullScan) {
    auto doc = NewDoc();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1000), d(-20, 20);
    Space ms = doc->ModelSpace();
    Space ps = doc->PaperSpace();
    std::vector<Line> lines;
    for (int i = 0; i < 1500; ++i) {
        const double x = u(rng), y = u(rng);
        lines.push_back(ms.AddLine({x, y, 0}, {x + d(rng), y + d(rng), 0}));
        if (i % 10 == 0) ms.AddCircle({u(rng), u(rng), 0}, 1 + std::fabs(d(rng)));
        // Paper space over the same ground, which a model-space query never returns.
        if (i % 3 == 0) lines.push_back(ps.AddLine({x, y, 0}, {x + d(rng), y + d(rng), 0}));
    }
    for (int round = 0; round < 4; ++round) {
        const double x = u(rng), y = u(rng);
        const Box3 win{{x, y, -1e300}, {x + 150, y + 100, 1e300}};
        const std::vector<Point3> fence{{x, y, 0}, {x + 200, y + 120, 0}, {x + 50, y + 300, 0}};
        SelectionSet s = doc->SelectionSets().Add("a");
        s.Select(SelectMode::Crossing, win.min, win.max);
        SelectionSet f = doc->SelectionSets().Add("f");
        f.SelectByPolygon(SelectMode::Fence, fence);
        SelectionSet p = doc->SelectionSets().Add("p");
        p.Select(SelectMode::Crossing, win.min, win.max, {{67, "1"}});
        std::vector<Entity> scanCross, scanFence, scanPaper;
        BlockBoxCache blocks(doc->drawing());
        for (Entity e : ms.Entities()) {
            const Outline o = RecordOutline(*e.record(), blocks);
            if (OutlineCrossesBox(o, win)) scanCross.push_back(e);
            if (OutlineCrossesFence(o, fence)) scanFence.push_back(e);
        }
        for (Entity e : ps.Entities())
            if (OutlineCrossesBox(RecordOutline(*e.record(), blocks), win)) scanPaper.push_back(e);
        EXPECT_EQ(s.Entities(), scanCross) << "round " << round;
        EXPECT_EQ(f.Entities(), scanFence) << "round " << round;
        EXPECT_EQ(p.Entities(), scanPaper) << "round " << round;
        EXPECT_FALSE(scanCross.empty());
        s.Delete();
        f.Delete();
        p.Delete();
        for (int k = 0; k < 100; ++k) {     // new levels, which the moves below may meet
            Line& l = lines[std::size_t(rng() % lines.size())];
            if (l.Erased()) continue;
            const Point3 p = l.StartPoint();
            l.SetStartPoint({p.x, p.y, p.z + 2.5});
        }
        for (int k = 0; k < 200; ++k) {     // move and erase some, add more
            Line& l = lines[std::size_t(rng() % lines.size())];
            if (l.Erased()) continue;
            if (k % 5 == 0) l.Erase();
            else l.SetStartPoint({u(rng), u(rng), 0});
        }
        // A few new lines go into the tree one by one; a batch as large as
        // a tenth of the plan has the tree packed anew.
        const int added = round % 2 == 0 ? 100 : 400;
        for (int k = 0; k < added; ++k) lines.push_back(ms.AddLine({u(rng), u(rng), 0}, {u(rng), u(rng), 0}));
    }
}

// A line against a one-leg fence answers as the general linestring test:
// crossing, touching at an end, lying along, apart, and points doubled, on
// a coarse grid where such cases are common and far from the origin.
TEST(Selection, ALineAgainstALegMeetsAsTheGeneralTest) {
    namespace bg = boost::geometry;
    using BgPoint = bg::model::d2::point_xy<double>;
    using BgLine = bg::model::linestring<BgPoint>;
    std::mt19937_64 random(7);
    for (const auto& [step, offset] : {std::pair{1.0, 0.0}, std::pair{0.0137, 1e5}}) {
        std::uniform_int_distribution<int> at(0, 3);
        for (int i = 0; i < 20000; ++i) {
            double v[8];
            for (double& x : v) x = offset + step * at(random);
            Outline line;
            line.kind = Outline::Kind::Lines;
            line.paths = {{{v[0], v[1], 0}, {v[2], v[3], 0}}};
            const std::vector<Point3> fence{{v[4], v[5], 0}, {v[6], v[7], 0}};
            const BgLine a{BgPoint(v[0], v[1]), BgPoint(v[2], v[3])}, b{BgPoint(v[4], v[5]), BgPoint(v[6], v[7])};
            ASSERT_EQ(OutlineCrossesFence(line, fence), bg::intersects(a, b))
                << v[0] << "," << v[1] << " " << v[2] << "," << v[3] << " / " << v[4] << "," << v[5] << " " << v[6] << "," << v[7];
        }
    }
}

}  // namespace
}  // namespace talvo::cad
