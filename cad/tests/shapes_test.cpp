// Shapes of the entities base maps carry: formatted note text, bulges,
// splines, hatch boundaries, and the boxes zoom and selection take from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cad/dxf/dxf_io.h"
#include "cad/geometry.h"
#include "cad/record_fields.h"
#include "cad/shapes.h"

namespace talvo::cad {
namespace {

std::string Dxf(std::initializer_list<std::pair<int, const char*>> tags) {
    std::string out = "0\nSECTION\n2\nENTITIES\n";
    for (const auto& [code, value] : tags) out += std::to_string(code) + "\n" + value + "\n";
    return out + "0\nENDSEC\n0\nEOF\n";
}

TEST(MTextLines, FormattingCodesAreNotShown) {
    struct Case {
        const char* raw;
        std::vector<std::string> lines;
    };
    for (const Case& c : {
             Case{R"(Catchment A\PC=0.45)", {"Catchment A", "C=0.45"}},
             Case{R"({\fArial|b1|i0;Bold} text)", {"Bold text"}},
             Case{R"(\H2.5x;big\Psmall)", {"big", "small"}},
             Case{R"(1\S1/2; in)", {"1 1/2 in"}},
             Case{R"(\S+0.1^-0.2;)", {"+0.1/-0.2"}},
             Case{R"(a\~b \Lunder\l)", {"a b under"}},
             Case{R"(\\path\{x\})", {R"(\path{x})"}},
             Case{R"(20\U+00B0C %%c300)", {"20\xC2\xB0" "C \xC3\x98" "300"}},
             Case{R"(cut\S1/2)", {"cut1/2"}},
             Case{R"(trailing\)", {"trailing\\"}},
             Case{R"(\A1;\pxqc;centred)", {"centred"}},
         })
        EXPECT_EQ(MTextLines(c.raw, 1, 0), c.lines) << c.raw;
    // Wrapped at spaces to the reference width (7 characters of 0.8 here).
    EXPECT_EQ(MTextLines("aaa bbb ccc", 1, 7 * kCharWidth), (std::vector<std::string>{"aaa bbb", "ccc"}));
    EXPECT_EQ(MTextLines("abcdefghij", 1, 2 * kCharWidth), (std::vector<std::string>{"abcdefghij"}));
}

TEST(Shapes, BulgesSplinesAndEllipsesPassWhereTheyShould) {
    // A half circle: positive bulges turn counter-clockwise, so it dips below.
    for (double bulge : {1.0, -1.0}) {
        const auto pts = BulgePoints({0, 0, 0}, {10, 0, 0}, bulge);
        ASSERT_GT(pts.size(), 8u);
        EXPECT_NEAR(pts[pts.size() / 2].x, 5, 1e-9);
        EXPECT_NEAR(pts[pts.size() / 2].y, bulge > 0 ? -5 : 5, 1e-9);
        EXPECT_DOUBLE_EQ(pts.back().x, 10);
    }
    // A clamped cubic starts and ends at its end control points; bad knots
    // fall back to a clamped uniform vector rather than reading past the end.
    const std::vector<Point3> ctrl{{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
    for (const std::vector<double>& knots : {std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}, std::vector<double>{1, 0}}) {
        const auto pts = BSplinePoints(3, knots, ctrl, {}, 32);
        ASSERT_EQ(pts.size(), 33u);
        EXPECT_NEAR(pts.front().x, 0, 1e-9);
        EXPECT_NEAR(pts.back().x, 4, 1e-9);
        EXPECT_NEAR(pts[16].x, 2, 1e-9);
        EXPECT_NEAR(pts[16].y, 1.5, 1e-9);
    }
    const Drawing d = ReadDxfText(Dxf({{0, "ELLIPSE"}, {8, "0"}, {10, "10"}, {20, "0"}, {30, "0"}, {11, "4"},
                                       {21, "0"}, {31, "0"}, {40, "0.5"}, {41, "0"}, {42, "6.283185307179586"}}),
                                  "e.dxf");
    BlockBoxCache blocks(d);
    const auto box = RecordBox(*d.entities[0], blocks);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->min.x, 6, 1e-9);
    EXPECT_NEAR(box->max.y, 2, 1e-3);
}

TEST(Shapes, BoxesOfNotesAndHatches) {
    // A middle-centred note of two lines, 2 high: 3.2 wide, 2 + 5/3 * 2 tall.
    const Drawing d = ReadDxfText(
        Dxf({{0, "MTEXT"}, {8, "0"}, {10, "10"}, {20, "10"}, {30, "0"}, {40, "2"}, {71, "5"}, {1, R"(AB\PCD)"},
             // A hatch bounded by a line and a counter-clockwise half circle,
             // then a path whose count runs past its data.
             {0, "HATCH"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {2, "SOLID"}, {70, "1"}, {71, "0"},
             {91, "2"}, {92, "1"}, {93, "2"},
             {72, "1"}, {10, "-5"}, {20, "0"}, {11, "5"}, {21, "0"},
             {72, "2"}, {10, "0"}, {20, "0"}, {40, "5"}, {50, "0"}, {51, "180"}, {73, "1"},
             {97, "0"},
             {92, "2"}, {72, "0"}, {73, "1"}, {93, "999999"}, {10, "0"}, {20, "0"},
             {75, "0"}, {76, "1"}, {98, "0"}}),
        "n.dxf");
    BlockBoxCache blocks(d);
    const auto note = RecordBox(*d.entities[0], blocks);
    ASSERT_TRUE(note);
    EXPECT_NEAR(note->min.x, 8.4, 1e-9);
    EXPECT_NEAR(note->max.x, 11.6, 1e-9);
    EXPECT_NEAR(note->max.y - note->min.y, 2 + 10.0 / 3, 1e-9);
    EXPECT_NEAR((note->max.y + note->min.y) / 2, 10, 1e-9);

    const HatchData h = ReadHatch(*d.entities[1]);
    EXPECT_TRUE(h.solid);
    ASSERT_EQ(h.loops.size(), 1u);   // the broken path has one point: no loop
    const auto hatch = RecordBox(*d.entities[1], blocks);
    ASSERT_TRUE(hatch);
    EXPECT_NEAR(hatch->max.y, 5, 1e-9);
    EXPECT_NEAR(hatch->min.y, 0, 1e-9);
}

TEST(Fields, ReadWhatTheFieldReadersReadFromOnePass) {
    // y before x, a first tag that wins over a second, a number that is no
    // number, blanks, an integer written as a real, a code nobody indexes,
    // a coordinate whose y is elsewhere, and fields after XData that belong to it.
    const Drawing d = ReadDxfText(
        Dxf({{0, "LINE"}, {8, "0"}, {20, "2"}, {10, "1"}, {11, "3"}, {21, "4"}, {31, "5"}, {40, " 7.5 "},
             {40, "8"}, {41, "abc"}, {70, "1.0"}, {90, "12"}, {999, "note"}, {230, "-1"},
             {1001, "APP"}, {1040, "9"}, {42, "6"},
             {0, "TEXT"}, {8, "0"}, {10, "1e3"}, {1, "%%c300"}, {7, "Narrow"}, {72, "x"}}),
        "f.dxf");
    const std::vector<int> codes = {1, 7, 8, 10, 11, 20, 21, 30, 31, 40, 41, 42, 43, 70, 72, 90, 230, 999, 1040, 5000};
    for (const auto& e : d.entities) {
        std::vector<Tag> room;
        const Fields split(*e), peeked(*e, room);
        for (const Fields* f : {&split, &peeked})
            for (int code : codes) {
                SCOPED_TRACE(std::string(e->Type()) + " code " + std::to_string(code));
                EXPECT_EQ(f->Find(code) ? f->Find(code)->value() : "-", e->Find(code) ? e->Find(code)->value() : "-");
                EXPECT_EQ(f->Real(code), FieldReal(*e, code));
                EXPECT_EQ(f->Real(code), FieldReal(*e, code));   // read once, given again
                EXPECT_EQ(f->Int(code), FieldInt(*e, code));
                EXPECT_EQ(f->Text(code), FieldText(*e, code));
                EXPECT_EQ(f->Point(code), FieldPoint(*e, code));
            }
        EXPECT_EQ(peeked.OwnEnd() - peeked.begin(), std::ptrdiff_t(e->XDataStart()));
        EXPECT_EQ(ExtrusionDown(peeked), ExtrusionDown(*e));
    }
}

TEST(Fields, ReadingFromRoomLeavesARecordAsRead) {
    const Drawing d = ReadDxfText(Dxf({{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}}), "f.dxf");
    const Record& line = *d.entities[0];
    ASSERT_TRUE(line.tags.IsText());
    std::vector<Tag> room;
    const Fields f(line, room);
    EXPECT_EQ(f.Point(11), (Point3{3, 4, 0}));
    EXPECT_TRUE(line.tags.IsText());
}

// The box of a block reference takes its visible attributes' texts; reading
// them leaves the attributes as read, as it leaves the reference.
TEST(Fields, BoxOfAReferenceLeavesItsAttributesAsRead) {
    const Drawing d = ReadDxfText(Dxf({{0, "INSERT"}, {8, "0"}, {2, "NOBLOCK"}, {10, "0"}, {20, "0"}, {66, "1"},
                                       {0, "ATTRIB"}, {8, "0"}, {10, "10"}, {20, "10"}, {40, "2"}, {1, "MH-1"},
                                       {2, "NAME"}, {70, "0"},
                                       {0, "ATTRIB"}, {8, "0"}, {10, "500"}, {20, "500"}, {40, "2"}, {1, "HIDDEN"},
                                       {2, "NOTE"}, {70, "1"},
                                       {0, "SEQEND"}, {8, "0"}}),
                                  "a.dxf");
    const Record& insert = *d.entities[0];
    ASSERT_EQ(insert.subs.size(), 3u);
    BlockBoxCache blocks(d);
    const auto box = RecordBox(insert, blocks);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->min.x, 0);
    EXPECT_EQ(box->min.y, 0);
    EXPECT_NEAR(box->max.y, 12, 1e-9);   // the visible text's top; the invisible one is left out
    EXPECT_GT(box->max.x, 10);
    EXPECT_LT(box->max.x, 500);
    EXPECT_TRUE(insert.tags.IsText());
    for (const Record& a : insert.subs) EXPECT_TRUE(a.tags.IsText()) << a.Type();
}

TEST(BlockBoxCache, BlocksAndStylesByNameWithoutCaseOrBlanks) {
    std::string text = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n0\nSTYLE\n2\nNarrow\n41\n0.5\n0\nENDTAB\n0\nENDSEC\n"
                       "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nMh\n10\n1\n20\n2\n"
                       "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n2\n0\nENDBLK\n8\n0\n0\nENDSEC\n0\nEOF\n";
    const Drawing d = ReadDxfText(text, "b.dxf");
    BlockBoxCache blocks(d);
    for (const char* name : {"MH", " mh ", "Mh"}) {
        const auto box = blocks.Get(name);
        ASSERT_TRUE(box) << name;
        EXPECT_EQ(box->max.x, 2);
        EXPECT_EQ(blocks.Base(name), (Point3{1, 2, 0}));
    }
    EXPECT_FALSE(blocks.Get("MH2"));
    EXPECT_EQ(blocks.Base("MH2"), Point3{});
    EXPECT_EQ(blocks.StyleWidth("NARROW"), 0.5);
    EXPECT_EQ(blocks.StyleWidth("narrow"), 0.5);
    EXPECT_EQ(blocks.StyleWidth("Standard"), 1.0);
}

// A placed block's box against every corner of every copy added one by
// one, bit for bit: a single copy must give what its four spans gave, signed
// zeros and turns that flip the axes included.
TEST(PlacedBox, ASingleCopyGivesWhatEveryCornerOfEveryCopyGives) {
    const auto plain = [](Box3& box, const Box3& inner, const InsertPlacement& t, double dc, double dr) {
        const double c = t.Cos(), s = t.Sin();
        for (int i = 0; i < 8; ++i) {
            const Point3 q = t.ToDrawing({i & 1 ? inner.max.x : inner.min.x, i & 2 ? inner.max.y : inner.min.y,
                                          i & 4 ? inner.max.z : inner.min.z});
            for (auto [u, v] : {std::pair{0.0, 0.0}, {dc, 0.0}, {0.0, dr}, {dc, dr}})
                box.Add(Point3{q.x + u * c - v * s, q.y + u * s + v * c, q.z});
        }
    };
    const auto bits = [](double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    struct Case {
        const char* name;
        Box3 inner;
        Point3 base, at;
        double sx, sy, rotation, dc, dr;
    };
    const Box3 unit{{0, 0, 0}, {1, 1, 0}};
    const Box3 signedZeros{{-0.0, -1, -0.0}, {0.0, 0.0, 0.0}};
    const double pi = std::acos(-1.0);
    const Case cases[] = {
        {"plain", unit, {0, 0, 0}, {10, 20, 0}, 1, 1, 0, 0, 0},
        {"half turn", unit, {0.5, 0.5, 0}, {-3, 4, 1}, 2, 0.5, pi, 0, 0},
        {"quarter turn back", unit, {1, 1, 0}, {0, 0, 0}, -1, 1, -pi / 2, 0, 0},
        {"signed zeros at the origin", signedZeros, {0, 0, 0}, {-0.0, -0.0, -0.0}, 1, 1, 3 * pi / 4, 0, 0},
        {"negative zero spans", signedZeros, {0, 0, 0}, {-0.0, 0, 0}, 1, -1, pi / 3, -0.0, -0.0},
        {"an array", unit, {0, 0, 0}, {5, 5, 0}, 1, 1, 0.3, 12, -4},
        {"one row", unit, {0, 0, 0}, {5, 5, 0}, 1, 1, 2.5, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InsertPlacement t(c.base, c.at, c.sx, c.sy, 1, c.rotation);
        Box3 want, got;
        plain(want, c.inner, t, c.dc, c.dr);
        AddPlacedBox(got, c.inner, t, c.dc, c.dr);
        for (const auto& [w, g] : {std::pair{want.min, got.min}, {want.max, got.max}}) {
            EXPECT_EQ(bits(g.x), bits(w.x));
            EXPECT_EQ(bits(g.y), bits(w.y));
            EXPECT_EQ(bits(g.z), bits(w.z));
        }
    }
}

}  // namespace
}  // namespace talvo::cad
