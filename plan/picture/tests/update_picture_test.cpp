// A picture made up to date from the one before (only the runs whose
// entities changed built anew) is the picture a whole build makes.
#include <gtest/gtest.h>

#include <functional>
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
std::string Town(int groups) {
    std::string d;
    for (auto [c, v] : {std::pair{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "0"},
                        {70, "0"}, {62, "7"}, {0, "LAYER"}, {2, "OFF"}, {70, "0"}, {62, "-3"}, {0, "ENDTAB"},
                        {0, "ENDSEC"}, {0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {8, "0"}, {2, "MH"}, {70, "0"},
                        {10, "0"}, {20, "0"}, {0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {0, "MLINE"},
                        {8, "0"}, {10, "0"}, {20, "0"}, {0, "ENDBLK"}, {8, "0"}, {0, "ENDSEC"}, {0, "SECTION"},
                        {2, "ENTITIES"}})
        Tag(d, c, v);
    for (int i = 0; i < groups; ++i) {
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
        picture = UpdatePlanPicture(previous, doc.drawing(), *changed);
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
    const PlanPicture stale = UpdatePlanPicture(picture, doc.drawing(), {});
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
        {"edited in place", [&] { doc.MarkModified(); }},
        {"index made stale", [&] { doc.InvalidateSpatialIndex(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.edit();
        EXPECT_FALSE(Update());
        picture = BuildPlanPicture(doc.drawing());
        revision = doc.Revision();
    }
    // A reader so far behind that the oldest changes were let go gets no
    // list; one that read since still gets its own, whole.
    const std::uint64_t longAgo = doc.Revision();
    for (int i = 0; i < 100000; ++i) At(std::size_t(i % 5) * 4).SetColor(i % 200 + 1);
    const std::uint64_t lately = doc.Revision();
    At(8).SetColor(2);
    At(4004).SetLayer("OFF");
    EXPECT_FALSE(doc.EntitiesChangedSince(longAgo, 6000));
    EXPECT_EQ(doc.EntitiesChangedSince(lately, 6000), (std::vector<std::size_t>{8, 4004}));
    EXPECT_EQ(doc.EntitiesChangedSince(lately, 4000), (std::vector<std::size_t>{8}));
    // A revision of another drawing says nothing of this one.
    cad::CadDoc other(cad::ReadDxfText(Town(3), "other.dxf"), "other.dxf");
    EXPECT_FALSE(doc.EntitiesChangedSince(other.Revision(), 0));
    EXPECT_FALSE(other.EntitiesChangedSince(doc.Revision(), 0));
}

}  // namespace
}  // namespace talvo::picture
