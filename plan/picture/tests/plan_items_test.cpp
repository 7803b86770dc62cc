// What the plan window draws of a drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cad/dxf/dxf_io.h"
#include "plan/picture/plan_items.h"

namespace talvo::picture {
namespace {

std::string Dxf(std::initializer_list<std::pair<int, const char*>> tags) {
    std::string out;
    for (const auto& [code, value] : tags) out += std::to_string(code) + "\n" + value + "\n";
    return out;
}

// Layers SEWER (red), OFF (switched off) and FROZEN; block "B" with its base at
// (1, 1): a circle of radius 1 there and a by-block line on layer 0; block
// "LOOP" that holds a reference to itself.
const std::string kDrawing = Dxf({
    {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"},
    {0, "LAYER"}, {2, "0"}, {70, "0"}, {62, "7"},
    {0, "LAYER"}, {2, "SEWER"}, {70, "0"}, {62, "1"},
    {0, "LAYER"}, {2, "OFF"}, {70, "0"}, {62, "-3"},
    {0, "LAYER"}, {2, "FROZEN"}, {70, "1"}, {62, "3"},
    {0, "ENDTAB"}, {0, "ENDSEC"},
    {0, "SECTION"}, {2, "BLOCKS"},
    {0, "BLOCK"}, {8, "0"}, {2, "B"}, {70, "0"}, {10, "1"}, {20, "1"}, {30, "0"},
    {0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "1"}, {40, "1"},
    {0, "LINE"}, {8, "0"}, {62, "0"}, {10, "1"}, {20, "1"}, {11, "2"}, {21, "1"},
    {0, "ENDBLK"}, {8, "0"},
    {0, "BLOCK"}, {8, "0"}, {2, "LOOP"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"},
    {0, "INSERT"}, {8, "0"}, {2, "LOOP"}, {10, "1"}, {20, "0"},
    {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "0"}, {21, "1"},
    {0, "ENDBLK"}, {8, "0"},
    {0, "ENDSEC"},
    {0, "SECTION"}, {2, "ENTITIES"},
    {0, "LINE"}, {5, "A1"}, {8, "sewer"}, {10, "0"}, {20, "0"}, {11, "100"}, {21, "50"},
    {0, "LWPOLYLINE"}, {5, "A2"}, {8, "SEWER"}, {62, "3"}, {90, "3"}, {70, "1"},
    {10, "0"}, {20, "0"}, {10, "10"}, {20, "0"}, {10, "10"}, {20, "10"},
    {0, "INSERT"}, {5, "A3"}, {8, "SEWER"}, {62, "5"}, {66, "1"}, {2, "b"}, {10, "10"}, {20, "0"},
    {41, "2"}, {42, "2"}, {50, "90"},
    {0, "ATTRIB"}, {8, "SEWER"}, {10, "10"}, {20, "5"}, {40, "2"}, {1, "MH-1"}, {2, "NAME"}, {70, "0"},
    {0, "ATTRIB"}, {8, "SEWER"}, {10, "10"}, {20, "5"}, {40, "2"}, {1, "hidden"}, {2, "H"}, {70, "1"},
    {0, "SEQEND"}, {8, "SEWER"},
    {0, "TEXT"}, {5, "A4"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "50"}, {21, "60"}, {40, "3"},
    {1, "BRIMA"}, {72, "4"},
    {0, "LINE"}, {5, "A5"}, {8, "OFF"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
    {0, "LINE"}, {5, "A6"}, {8, "FROZEN"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
    {0, "LINE"}, {5, "A7"}, {8, "SEWER"}, {67, "1"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
    {0, "INSERT"}, {5, "A8"}, {8, "0"}, {2, "LOOP"}, {10, "500"}, {20, "0"},
    {0, "INSERT"}, {5, "A9"}, {8, "0"}, {2, "NO-SUCH-BLOCK"}, {10, "0"}, {20, "0"},
    {0, "ENDSEC"}, {0, "EOF"},
});

TEST(PlanPicture, ModelSpaceEntitiesInTheirColoursAndPlaces) {
    const cad::Drawing drawing = cad::ReadDxfText(kDrawing, "plan.dxf");
    const PlanPicture picture = BuildPlanPicture(drawing);

    auto of = [&](std::uint64_t handle) {
        std::vector<const PlanItem*> found;
        for (const PlanItem& item : picture.items)
            if (item.handle == handle) found.push_back(&item);
        return found;
    };

    // A by-layer line takes its layer's colour; layer names ignore case.
    ASSERT_EQ(of(0xA1).size(), 1u);
    EXPECT_EQ(of(0xA1)[0]->rgb, 0xFF0000u);
    ASSERT_EQ(of(0xA2).size(), 1u);
    EXPECT_TRUE(of(0xA2)[0]->closed);
    EXPECT_EQ(of(0xA2)[0]->points.size(), 3u);
    EXPECT_EQ(of(0xA2)[0]->rgb, 0x00FF00u);

    // The block reference: its base point (1, 1) lands on (10, 0), scaled by 2
    // and turned by 90 degrees; the by-block line takes the reference's blue;
    // the visible attribute shows, the invisible one does not.
    const auto insert = of(0xA3);
    ASSERT_EQ(insert.size(), 3u);
    const PlanItem& circle = *insert[0];
    EXPECT_EQ(circle.kind, PlanItem::Kind::Circle);
    EXPECT_NEAR(circle.points[0].x, 10, 1e-9);
    EXPECT_NEAR(circle.points[0].y, 0, 1e-9);
    EXPECT_NEAR(circle.Radius(), 2, 1e-9);
    EXPECT_EQ(circle.rgb, 0xFF0000u);  // on layer 0 inside the block: the reference's layer
    const PlanItem& line = *insert[1];
    EXPECT_NEAR(line.points[1].x, 10, 1e-9);
    EXPECT_NEAR(line.points[1].y, 2, 1e-9);
    EXPECT_EQ(line.rgb, 0x0000FFu);
    EXPECT_EQ(insert[2]->Text(), "MH-1");

    // A middle-aligned text stands at its alignment point.
    ASSERT_EQ(of(0xA4).size(), 1u);
    EXPECT_EQ(of(0xA4)[0]->HAlign(), 1);
    EXPECT_EQ(of(0xA4)[0]->VAlign(), 2);
    EXPECT_NEAR(of(0xA4)[0]->points[0].x, 50, 1e-9);

    // Layers off or frozen, paper space: not drawn. A block that holds itself
    // is expanded to a bounded depth; a missing block draws nothing.
    EXPECT_TRUE(of(0xA5).empty());
    EXPECT_TRUE(of(0xA6).empty());
    EXPECT_TRUE(of(0xA7).empty());
    EXPECT_FALSE(of(0xA8).empty());
    EXPECT_LT(of(0xA8).size(), 100u);
    EXPECT_TRUE(of(0xA9).empty());

    EXPECT_FALSE(picture.bounds.empty);
    EXPECT_NEAR(picture.bounds.minX, 0, 1e-9);
    EXPECT_GE(picture.bounds.maxX, 500);
}

TEST(PlanPicture, BuildingLeavesTheEntitiesAsRead) {
    // A drawing read from a file keeps each record as its text until a
    // command changes it; the picture reads them without splitting them.
    const cad::Drawing drawing = cad::ReadDxfText(kDrawing, "plan.dxf");
    const PlanPicture picture = BuildPlanPicture(drawing);
    EXPECT_FALSE(picture.items.empty());
    for (const auto& e : drawing.entities) {
        EXPECT_TRUE(e->tags.IsText()) << e->Type();
        for (const cad::Record& sub : e->subs) {
            if (sub.Type() == "ATTRIB") {
                EXPECT_TRUE(sub.tags.IsText());
            }
        }
    }
}

TEST(PlanPicture, BlocksThatReferToThemselvesManyTimesEndQuickly) {
    // Each level doubles ten times over: unbounded, 10^16 copies.
    std::string loop = Dxf({{0, "SECTION"}, {2, "BLOCKS"},
                            {0, "BLOCK"}, {8, "0"}, {2, "TEN"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"},
                            {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}});
    for (int i = 0; i < 10; ++i)
        loop += Dxf({{0, "INSERT"}, {8, "0"}, {2, "TEN"}, {10, "1"}, {20, "1"}, {41, "0.5"}, {42, "0.5"}});
    loop += Dxf({{0, "ENDBLK"}, {8, "0"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"},
                 {0, "INSERT"}, {5, "B1"}, {8, "0"}, {2, "TEN"}, {10, "0"}, {20, "0"},
                 {0, "LINE"}, {5, "B2"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "5"}, {21, "5"},
                 {0, "ENDSEC"}, {0, "EOF"}});
    const PlanPicture picture = BuildPlanPicture(cad::ReadDxfText(loop, "loop.dxf"));
    EXPECT_EQ(picture.notShown, 1u);
    EXPECT_LE(picture.items.size(), 200'001u);
    EXPECT_EQ(picture.items[picture.items.size() - 1].handle, 0xB2u);   // what follows is still drawn
}

TEST(PlanPicture, ArraysOfABlockStopAtTheCapOverTheWholeArray) {
    // A block of one short line, repeated by the reference's columns (70)
    // and rows (71) one unit apart; copies are taken row by row.
    struct Case {
        const char* cols;
        const char* rows;
        std::size_t copies;
        std::size_t notShown;
        double lastX, lastY;   // where the last copy drawn starts
    };
    for (const Case& c : {Case{"3", "2", 6, 0, 2, 1}, Case{"100", "100", 10'000, 0, 99, 99},
                          Case{"10001", "1", 10'000, 1, 9'999, 0}, Case{"1", "1000000000000", 10'000, 1, 0, 9'999},
                          Case{"7", "1000000000000", 10'000, 1, 3, 1'428},
                          Case{"1000000000000", "1000000000000", 10'000, 1, 9'999, 0}}) {
        SCOPED_TRACE(std::string(c.cols) + " x " + c.rows);
        const std::string dxf = Dxf({{0, "SECTION"}, {2, "BLOCKS"},
                                     {0, "BLOCK"}, {8, "0"}, {2, "DASH"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"},
                                     {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "0.5"}, {21, "0"},
                                     {0, "ENDBLK"}, {8, "0"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"},
                                     {0, "INSERT"}, {5, "C1"}, {8, "0"}, {2, "DASH"}, {10, "0"}, {20, "0"},
                                     {70, c.cols}, {71, c.rows}, {44, "1"}, {45, "1"},
                                     {0, "LINE"}, {5, "C2"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "5"}, {21, "5"},
                                     {0, "ENDSEC"}, {0, "EOF"}});
        const PlanPicture picture = BuildPlanPicture(cad::ReadDxfText(dxf, "array.dxf"));
        ASSERT_EQ(picture.items.size(), c.copies + 1);
        EXPECT_EQ(picture.notShown, c.notShown);
        const PlanItem& last = picture.items[c.copies - 1];
        ASSERT_FALSE(last.points.empty());
        EXPECT_NEAR(last.points[0].x, c.lastX, 1e-9);
        EXPECT_NEAR(last.points[0].y, c.lastY, 1e-9);
        EXPECT_EQ(picture.items[c.copies].handle, 0xC2u);   // what follows is still drawn
    }
}

TEST(PlanPicture, DistanceToItemsForPicks) {
    PlanItem line;
    line.points = {{0, 0}, {10, 0}};
    PlanItem circle;
    circle.kind = PlanItem::Kind::Circle;
    circle.points = {{0, 0}};
    circle.SetRadius(5);
    struct Case {
        const PlanItem* item;
        double x, y, expected;
    };
    for (const Case& c : {Case{&line, 5, 3, 3}, Case{&line, -4, 3, 5}, Case{&line, 13, -4, 5},
                          Case{&circle, 0, 0, 5}, Case{&circle, 8, 0, 3}})
        EXPECT_NEAR(DistanceToItem(*c.item, c.x, c.y), c.expected, 1e-9);
}

}  // namespace
}  // namespace talvo::picture
