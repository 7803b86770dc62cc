// A picture made up to date from the one before (only the runs whose
// entities changed built anew) is the picture a whole build makes.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "cad/cad.h"
#include "cad/dxf/dxf_io.h"
#include "plan/picture/plan_items.h"
#include "test_support/plan_picture_text.h"

namespace talvo::picture {
namespace {

void Tag(std::string& out, int code, const std::string& value) { out += std::to_string(code) + "\n" + value + "\n"; }

// Groups of a line, a text, a reference to a block that holds an entity the
// picture cannot draw, and a paper-space polyline; every seventh on a layer
// that is off. Thousands of entities: the picture is built in several runs.
// `middle` (entities as DXF text) comes after the first half of the groups.
std::string Town(int groups, const std::string& middle = {}, bool undrawable = true) {
    std::string d;
    for (auto [c, v] : {std::pair{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "0"},
                        {70, "0"}, {62, "7"}, {0, "LAYER"}, {2, "OFF"}, {70, "0"}, {62, "-3"}, {0, "ENDTAB"},
                        {0, "ENDSEC"}, {0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {8, "0"}, {2, "MH"}, {70, "0"},
                        {10, "0"}, {20, "0"}, {0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}})
        Tag(d, c, v);
    if (undrawable) Tag(d, 0, "MLINE"), Tag(d, 8, "0"), Tag(d, 10, "0"), Tag(d, 20, "0");
    for (auto [c, v] : {std::pair{0, "ENDBLK"}, {8, "0"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}}) Tag(d, c, v);
    for (int i = 0; i < groups; ++i) {
        if (i == groups / 2) d += middle;
        const std::string x = std::to_string(i % 60 * 10), y = std::to_string(i / 60 * 10);
        const std::string layer = i % 7 == 6 ? "OFF" : "0";
        Tag(d, 0, "LINE"), Tag(d, 8, layer), Tag(d, 10, x), Tag(d, 20, y), Tag(d, 11, x + ".5"), Tag(d, 21, y + ".5");
        Tag(d, 0, "TEXT"), Tag(d, 8, "0"), Tag(d, 10, x), Tag(d, 20, y), Tag(d, 40, "2"), Tag(d, 1, "MH" + x);
        Tag(d, 0, "INSERT"), Tag(d, 8, "0"), Tag(d, 2, "MH"), Tag(d, 10, x), Tag(d, 20, y);
        Tag(d, 0, "LWPOLYLINE"), Tag(d, 8, "0"), Tag(d, 67, "1"), Tag(d, 90, "2"), Tag(d, 10, x), Tag(d, 20, "0"),
            Tag(d, 10, "5"), Tag(d, 20, y);
    }
    Tag(d, 0, "ENDSEC");
    Tag(d, 0, "EOF");
    return d;
}

class UpdatePicture : public ::testing::Test {
protected:
    UpdatePicture() : doc(cad::ReadDxfText(Town(1500), "town.dxf"), "town.dxf") {
        picture = BuildPlanPicture(doc.drawing());
        revision = doc.Revision();
    }
    // Makes the picture up to date as the drawing window does; false when
    // the drawing cannot say which entities changed.
    bool Update() {
        const auto changed = doc.EntitiesChangedSince(revision, picture.runs.back().end);
        if (!changed) return false;
        previous = picture;
        picture = UpdatePlanPicture(previous, doc.drawing(), *changed, doc.NamesAddedSince(revision));
        revision = doc.Revision();
        return true;
    }
    // Runs of the picture taken over from the one before, not built anew.
    std::size_t RunsTakenOver() const {
        std::size_t same = 0;
        for (std::size_t k = 0; k < picture.items.RunCount(); ++k)
            for (std::size_t j = 0; j < previous.items.RunCount(); ++j)
                if (picture.items.RunAt(k) == previous.items.RunAt(j) && !picture.items.RunAt(k)->empty()) ++same;
        return same;
    }
    cad::Entity At(std::size_t ordinal) { return doc.ObjectOf(doc.drawing().entities[ordinal].get()); }

    cad::CadDoc doc;
    PlanPicture picture, previous;
    std::uint64_t revision = 0;
};

TEST_F(UpdatePicture, EachEditGivesThePictureOfAWholeBuild) {
    ASSERT_GT(picture.runs.size(), 2u);
    ASSERT_EQ(picture.notShown, 1u);
    struct Step {
        const char* name;
        std::function<void()> edit;
        bool fewRunsBuilt;   // the edit touches one or two runs
    };
    const Step steps[] = {
        {"recolour", [&] { At(4004).SetColor(1); }, true},
        {"move a line", [&] { cad::Line(At(8)).SetEndPoint({-500, -70, 0}); }, true},
        {"edit a text", [&] { cad::Text(At(5001)).SetTextString("renamed\\Pnote"); }, true},
        {"move to another layer", [&] { At(2).SetLayer("OFF"); }, true},
        {"erase", [&] { At(5997).Erase(); }, true},
        {"erase references at both ends",
         [&] {
             At(6).Erase();
             At(doc.drawing().entities.size() - 2).Erase();
         },
         true},
        {"add a few", [&] { doc.ModelSpace().AddCircle({-40, -40, 0}, 3); }, true},
        {"add thousands, colour some",
         [&] {
             for (int i = 0; i < 5000; ++i) {
                 cad::Line l = doc.ModelSpace().AddLine({i * 1.0, -100, 0}, {i * 1.0, -90, 0});
                 if (i % 100 == 0) l.SetColor(3);
             }
         },
         false},
        {"edit the new and the old", [&] {
             At(10).SetColor(5);
             cad::Line(At(doc.drawing().entities.size() - 1)).SetStartPoint({9000, 9000, 0});
         },
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.edit();
        ASSERT_TRUE(Update());
        // (Compared as a whole: the texts are too long to print.)
        EXPECT_TRUE(Describe(picture) == Describe(BuildPlanPicture(doc.drawing())));
        if (step.fewRunsBuilt) {
            EXPECT_GE(RunsTakenOver() + 2, picture.runs.size());
        }
    }
    // Nothing changed: every run is taken over.
    ASSERT_TRUE(Update());
    EXPECT_EQ(RunsTakenOver(), picture.runs.size());
    EXPECT_TRUE(Describe(picture) == Describe(previous));
}

TEST_F(UpdatePicture, TakingOverAnUnchangedRunMissesItsEdit) {
    // The comparison sees an edit that the update was not told of: the
    // equality above is not reached by building everything anew.
    At(4004).SetColor(1);
    const PlanPicture stale = UpdatePlanPicture(picture, doc.drawing(), {}, {});
    EXPECT_FALSE(Describe(stale) == Describe(BuildPlanPicture(doc.drawing())));
}

TEST_F(UpdatePicture, ChangesThatNameNoEntityGiveNoList) {
    struct Case {
        const char* name;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"layer turned on", [&] { doc.Layers().Find("OFF")->SetLayerOn(true); }},
        {"block changed", [&] { doc.Blocks().Item("MH").AddCircle({0, 0, 0}, 2); }},
        {"active space switched", [&] { doc.SetActiveSpace(cad::ActiveSpaceKind::PaperSpace); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.edit();
        EXPECT_FALSE(Update());
        picture = BuildPlanPicture(doc.drawing());
        revision = doc.Revision();
    }
    // However often a few entities changed, a reader gets each of them once.
    // Asked for moves alone, an entity moved once among colourings that
    // outnumber the list is still named, and a colouring alone is not.
    const std::uint64_t longAgo = doc.Revision();
    At(12).Erase();
    for (int i = 0; i < 300000; ++i) At(std::size_t(i % 5) * 4).SetColor(i % 200 + 1);
    std::uint64_t lately = doc.Revision();
    At(8).SetColor(2);
    At(4004).SetLayer("OFF");
    EXPECT_EQ(doc.EntitiesChangedSince(longAgo, 6000), (std::vector<std::size_t>{0, 4, 8, 12, 16, 4004}));
    EXPECT_EQ(doc.EntitiesChangedSince(longAgo, 6000, cad::Change::Geometry), (std::vector<std::size_t>{12}));
    EXPECT_EQ(doc.EntitiesChangedSince(lately, 6000, cad::Change::Geometry), (std::vector<std::size_t>{}));
    EXPECT_EQ(doc.EntitiesChangedSince(lately, 6000), (std::vector<std::size_t>{8, 4004}));
    EXPECT_EQ(doc.EntitiesChangedSince(lately, 4000), (std::vector<std::size_t>{8}));
    // A reader so far behind that more entities changed than are kept gets
    // no list; one that read since still gets its own, whole.
    const std::size_t count = doc.drawing().entities.size();
    {
        cad::EntityBatch batch(doc.ModelSpace());
        for (int i = 0; i < 300000; ++i) batch.AddLine({i * 1.0, -100, 0}, {i * 1.0, -90, 0}, "0", cad::kColorByLayer);
    }
    for (std::size_t i = count; i < doc.drawing().entities.size(); ++i) At(i).SetColor(3);
    lately = doc.Revision();
    At(8).SetColor(2);
    At(count + 5).SetColor(4);
    EXPECT_FALSE(doc.EntitiesChangedSince(longAgo, 6000));
    EXPECT_EQ(doc.EntitiesChangedSince(lately, count + 6), (std::vector<std::size_t>{8, count + 5}));
    // A revision of another drawing says nothing of this one.
    cad::CadDoc other(cad::ReadDxfText(Town(3), "other.dxf"), "other.dxf");
    EXPECT_FALSE(doc.EntitiesChangedSince(other.Revision(), 0));
    EXPECT_FALSE(other.EntitiesChangedSince(doc.Revision(), 0));
}

std::string Unfound();

// The town seen in paper space through two viewports, one turned; a line
// of the sheet is on a layer the drawing lacks.
std::string TownOnASheet() {
    std::string d = Town(1500, Unfound());
    d.resize(d.size() - std::string("0\nENDSEC\n0\nEOF\n").size());
    for (auto [c, v] : {std::pair{0, "LINE"}, {8, "SHEETLATE"}, {67, "1"}, {10, "0"}, {20, "0"}, {11, "50"}, {21, "50"},
                        {0, "VIEWPORT"}, {8, "0"}, {67, "1"}, {10, "100"}, {20, "100"}, {40, "80"},
                        {41, "60"}, {68, "1"}, {69, "2"}, {17, "200"}, {27, "100"}, {45, "120"}, {0, "VIEWPORT"},
                        {8, "0"}, {67, "1"}, {10, "300"}, {20, "100"}, {40, "60"}, {41, "60"}, {68, "1"}, {69, "3"},
                        {17, "400"}, {27, "50"}, {12, "5"}, {22, "-3"}, {45, "70"}, {51, "30"}, {0, "ENDSEC"},
                        {0, "EOF"}})
        Tag(d, c, v);
    return d;
}

// Entities in the middle of the town that name a layer, a block and a text
// style the drawing lacks, and a reference whose attribute the host indexes
// by handle.
std::string Unfound() {
    std::string d;
    for (auto [c, v] : {std::pair{0, "LINE"}, {5, "A01"}, {8, "LATE"}, {10, "-50"}, {20, "0"}, {11, "-60"}, {21, "5"},
                        {0, "INSERT"}, {5, "A02"}, {8, "0"}, {2, "LATEBLOCK"}, {10, "-50"}, {20, "20"},
                        {0, "TEXT"}, {5, "A03"}, {8, "0"}, {7, "LATESTYLE"}, {10, "-50"}, {20, "40"}, {40, "3"},
                        {1, "later"}, {0, "INSERT"}, {5, "A04"}, {8, "0"}, {66, "1"}, {2, "MH"}, {10, "-50"},
                        {20, "60"}, {0, "ATTRIB"}, {5, "A05"}, {8, "0"}, {10, "-50"}, {20, "60"}, {40, "2"},
                        {1, "tagged"}, {2, "NAME"}, {70, "0"}, {0, "SEQEND"}, {5, "A06"}, {8, "0"}})
        Tag(d, c, v);
    return d;
}

// Everything a paper picture shows, the viewports' items laid out.
std::string Shows(const PlanPicture& picture) { return Describe(FlattenInstances(picture)); }

TEST(UpdatePaperPicture, EachEditGivesThePictureOfAWholeBuild) {
    cad::CadDoc doc(cad::ReadDxfText(TownOnASheet(), "sheet.dxf"), "sheet.dxf");
    auto at = [&](std::size_t ordinal) { return doc.ObjectOf(doc.drawing().entities[ordinal].get()); };
    const std::size_t viewport = doc.drawing().entities.size() - 1;
    ASSERT_EQ(at(viewport).Type(), "VIEWPORT");
    PlanPicture shown = BuildPlanPicture(doc.drawing());
    std::uint64_t revision = doc.Revision();
    // Made as the drawing window makes it: the space shown, from the picture shown.
    auto update = [&](bool paper) {
        std::optional<PlanPicture> next =
            paper ? UpdatePaperPicture(shown, doc, revision) : UpdatePlanPicture(shown, doc, revision);
        ASSERT_TRUE(next);
        shown = std::move(*next);
        revision = doc.Revision();
    };
    // Into paper space: the viewports show the model picture shown until now.
    const PlanPicture model = shown;
    update(true);
    ASSERT_TRUE(shown.model);
    EXPECT_EQ(shown.model->items.RunAt(1), model.items.RunAt(1));
    EXPECT_TRUE(Shows(shown) == Shows(BuildPaperPicture(doc.drawing())));
    struct Step {
        const char* name;
        std::function<void()> edit;
    };
    const Step steps[] = {
        {"recolour a line in view", [&] { at(4 * 80).SetColor(1); }},
        {"bend a sheet's polyline", [&] { cad::LWPolyline(at(4 * 9 + 3)).SetBulge(0, 0.5); }},
        {"erase a text in view", [&] { at(4 * 81 + 1).Erase(); }},
        {"add to both spaces",
         [&] {
             doc.ModelSpace().AddLine({150, 60, 0}, {260, 140, 0});
             doc.PaperSpace().AddLine({0, 0, 0}, {400, 200, 0});
         }},
        {"scale a view", [&] { cad::Viewport(at(viewport)).SetViewHeight(50); }},
        {"the layer a sheet's line was on without it", [&] { doc.Layers().Add("SheetLate").SetColor(1); }},
        {"the layer a model line was on without it", [&] { doc.Layers().Add("late").SetColor(2); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.edit();
        update(true);
        EXPECT_TRUE(Shows(shown) == Shows(BuildPaperPicture(doc.drawing())));
        EXPECT_TRUE(Describe(shown) == Describe(BuildPaperPicture(doc.drawing())));
    }
    // Back to model space, from the model picture the viewports showed.
    at(4 * 200).SetColor(3);
    update(false);
    EXPECT_TRUE(Describe(shown) == Describe(BuildPlanPicture(doc.drawing())));
}

class UpdatePictureTables : public ::testing::Test {
protected:
    UpdatePictureTables() : doc(cad::ReadDxfText(Town(1500, Unfound()), "town.dxf"), "town.dxf") {
        picture = BuildPlanPicture(doc.drawing());
        revision = doc.Revision();
    }
    // As the drawing window does: made up to date where the drawing can
    // say what changed, else built whole (false).
    bool Update() {
        previous = picture;
        std::optional<PlanPicture> updated = UpdatePlanPicture(previous, doc, revision);
        const bool known = updated.has_value();
        picture = known ? std::move(*updated) : BuildPlanPicture(doc.drawing());
        revision = doc.Revision();
        return known;
    }
    std::size_t RunsBuilt() const {
        std::size_t built = 0;
        for (std::size_t k = 0; k < picture.items.RunCount(); ++k) {
            bool kept = false;
            for (std::size_t j = 0; j < previous.items.RunCount(); ++j)
                kept = kept || picture.items.RunAt(k) == previous.items.RunAt(j);
            if (!kept) ++built;
        }
        return built;
    }
    std::size_t OrdinalOfHandle(const char* handle) {
        return doc.OrdinalOf(doc.HandleToObject(cad::ParseHandle(handle)).record());
    }

    cad::CadDoc doc;
    PlanPicture picture, previous;
    std::uint64_t revision = 0;
};

TEST_F(UpdatePictureTables, EachTableEditGivesThePictureOfAWholeBuild) {
    ASSERT_GT(picture.runs.size(), 2u);
    const std::size_t middle = OrdinalOfHandle("A01");
    ASSERT_GT(middle, picture.runs[0].end);
    enum class Expect { NoRun, OneRun, Whole };
    struct Step {
        const char* name;
        std::function<void()> edit;
        Expect expect;
        bool namesAnUnfoundEntry;   // an update told nothing would miss it
    };
    const Step steps[] = {
        {"a block no entity names",
         [&] {
             cad::BlockDef def = doc.Blocks().Add({0, 0, 0}, "NEWBLOCK");
             def.AddCircle({0, 0, 0}, 1);
             def.AddAttribute(1, cad::kAttributeNormal, "Name", {0, 0, 0}, "NAME", "");
         },
         Expect::NoRun, false},
        {"a layer no entity is on, coloured", [&] { doc.Layers().Add("NEWLAYER").SetColor(3); }, Expect::NoRun, false},
        {"a text style no text has", [&] { doc.TextStyles().Add("NEWSTYLE").SetWidth(2); }, Expect::NoRun, false},
        {"a block set up entity by entity",
         [&] {
             cad::BlockDef def = doc.Blocks().Add({0, 0, 0}, "SETUP");
             cad::Line line = def.AddLine({0, 0, 0}, {3, 3, 0});
             line.SetLayer("NEWLAYER");
             line.SetColor(5);
             line.SetEndPoint({4, 4, 0});
         },
         Expect::NoRun, false},
        {"that block referenced", [&] { doc.ModelSpace().InsertBlock({-70, 0, 0}, "SETUP", 1, 1, 1, 0); },
         Expect::OneRun, false},
        {"the current layer", [&] { doc.SetActiveLayer("NEWLAYER"); }, Expect::NoRun, false},
        {"an attribute edited",
         [&] {
             cad::BlockReference(doc.HandleToObject(cad::ParseHandle("A04"))).GetAttributes()[0].SetTextString("renamed");
             // Listed as the reference holding it.
             EXPECT_EQ(doc.EntitiesChangedSince(revision, picture.runs.back().end),
                       std::vector<std::size_t>{OrdinalOfHandle("A04")});
         },
         Expect::OneRun, false},
        {"the layer an entity was on without it", [&] { doc.Layers().Add("late").SetColor(2); }, Expect::OneRun, true},
        {"the block a reference named without it",
         [&] { doc.Blocks().Add({0, 0, 0}, "LateBlock").AddLine({0, 0, 0}, {9, 9, 0}); }, Expect::OneRun, true},
        {"the style a text named without it", [&] { doc.TextStyles().Add("LATESTYLE").SetWidth(3); }, Expect::OneRun,
         true},
        {"a block added and referenced",
         [&] {
             doc.Blocks().Add({0, 0, 0}, "LATER");
             doc.ModelSpace().InsertBlock({-80, 0, 0}, "LATER", 1, 1, 1, 0);
         },
         Expect::OneRun, false},
        {"a layer recoloured as it was", [&] { doc.Layers().Item("LATE").SetColor(2); }, Expect::NoRun, false},
        {"a layer in use recoloured", [&] { doc.Layers().Item("LATE").SetColor(4); }, Expect::Whole, false},
        {"a block the picture shows empty filled", [&] { doc.Blocks().Item("LATER").AddLine({0, 0, 0}, {5, 0, 0}); },
         Expect::Whole, false},
        {"a block in use redefined", [&] { doc.Blocks().Item("LATEBLOCK").AddCircle({0, 0, 0}, 4); }, Expect::Whole,
         false},
        {"a block the drawing came with redefined", [&] { doc.Blocks().Item("MH").AddCircle({0, 0, 0}, 2); },
         Expect::Whole, false},
        {"a layer the drawing came with turned off", [&] { doc.Layers().Item("0").SetLayerOn(false); }, Expect::Whole,
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.edit();
        if (step.namesAnUnfoundEntry) {
            const auto changed = doc.EntitiesChangedSince(revision, picture.runs.back().end);
            ASSERT_TRUE(changed);
            EXPECT_FALSE(Describe(UpdatePlanPicture(picture, doc.drawing(), *changed, {})) ==
                         Describe(BuildPlanPicture(doc.drawing())));
        }
        EXPECT_EQ(Update(), step.expect != Expect::Whole);
        EXPECT_TRUE(Describe(picture) == Describe(BuildPlanPicture(doc.drawing())));
        if (step.expect == Expect::NoRun) {
            EXPECT_EQ(RunsBuilt(), 0u);
        }
        if (step.expect == Expect::OneRun) {
            EXPECT_EQ(RunsBuilt(), 1u);
        }
    }
}

TEST(UpdatePicturePatches, FewEditsOfARunGiveThePictureOfAWholeBuild) {
    // Every entity drawable: a run where few entities changed gets the new
    // items of those alone, unless its extents could move.
    cad::CadDoc doc(cad::ReadDxfText(Town(1500, {}, false), "town.dxf"), "town.dxf");
    PlanPicture picture = BuildPlanPicture(doc.drawing());
    ASSERT_EQ(picture.runs.size(), 3u);
    ASSERT_EQ(picture.notShown, 0u);
    std::uint64_t revision = doc.Revision();
    auto at = [&](std::size_t ordinal) { return doc.ObjectOf(doc.drawing().entities[ordinal].get()); };
    struct Step {
        const char* name;
        std::function<void()> edit;
        std::size_t patched;   // runs
    };
    const Step steps[] = {
        {"recolour two of a run",
         [&] {
             at(2004).SetColor(1);
             at(2010).SetColor(1);
         },
         1},
        {"recolour in two runs",
         [&] {
             at(100).SetColor(2);
             at(3000).SetColor(3);
         },
         2},
        {"move a line within the extents", [&] { cad::Line(at(2056)).SetEndPoint({345, 100, 0}); }, 1},
        {"move a line beyond them", [&] { cad::Line(at(2060)).SetEndPoint({-900, 90, 0}); }, 0},
        {"erase the line reaching them", [&] { at(2060).Erase(); }, 0},
        {"rename a text", [&] { cad::Text(at(4001)).SetTextString("renamed"); }, 1},
        {"erase a reference, recolour its neighbour",
         [&] {
             at(2402).Erase();
             at(2401).SetColor(4);
         },
         1},
        {"recolour a good part of a run",
         [&] {
             for (std::size_t i = 4096; i < 5096; ++i) at(i).SetColor(5);
         },
         0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.edit();
        std::optional<PlanPicture> updated = UpdatePlanPicture(picture, doc, revision);
        ASSERT_TRUE(updated);
        picture = std::move(*updated);
        revision = doc.Revision();
        EXPECT_EQ(picture.runsPatched, step.patched);
        EXPECT_TRUE(Describe(picture) == Describe(BuildPlanPicture(doc.drawing())));
    }
}

}  // namespace
}  // namespace talvo::picture
