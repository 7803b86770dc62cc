// Reading single items straight from a line's group, against the list
// form it stands in for.

#include <gtest/gtest.h>

#include "cad/dxf/dxf_io.h"
#include "capture/drawing_access.h"
#include "model/xdata_formats.h"
#include "test_support/drawing_fixture.h"

namespace talvo::capture {
namespace {

// A line whose link group holds every kind of item a file written
// elsewhere may give: texts that are numbers and that are not, reals and
// integers, digits that read as no finite number, a point, and too large.
constexpr const char* kOddLine =
    "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nsewer\n10\n0\n20\n0\n11\n1\n21\n0\n"
    "1001\nDOR\n1000\n12.5\n1040\n2.5\n1070\n-3\n1000\nMH 4\n1040\nnan\n1040\n1e999\n"
    "1000\n12abc\n1010\n1\n1020\n2\n1030\n3\n1040\n3.5\n1071\n70000\n1040\n9e12\n1000\n\n"
    "1001\ntalvo\n1000\nMH1\n"
    "0\nENDSEC\n0\nEOF\n";

TEST(GroupItems, ReadAsTheListGivesThem) {
    cad::CadDoc doc(cad::ReadDxfText(kOddLine, "t"), {}, "t.dxf");
    const cad::Entity line = doc.ModelSpace().Item(0);
    for (const char* app : {"DOR", "dor", "talvo", "missing"}) {
        const cad::XDataList list = line.GetXData(app);
        const cad::XDataView view = GroupOf(line, app);
        ASSERT_EQ(view.Size(), list.Size()) << app;
        for (int k = -1; k <= static_cast<int>(list.Size()) + 1; ++k) {
            EXPECT_EQ(ItemInt(view, k), ItemInt(list, k)) << app << " item " << k;
            EXPECT_EQ(ItemString(view, k), ItemString(list, k)) << app << " item " << k;
        }
    }
    // The cases the table above holds, spelled out.
    const cad::XDataView dor = GroupOf(line, "DOR");
    EXPECT_EQ(ItemInt(dor, 1), 12);    // a text that is a number, halves to even
    EXPECT_EQ(ItemInt(dor, 2), 2);
    EXPECT_EQ(ItemInt(dor, 3), -3);
    EXPECT_EQ(ItemInt(dor, 5), 0);     // nan
    EXPECT_EQ(ItemInt(dor, 6), 0);     // beyond a double
    EXPECT_EQ(ItemInt(dor, 10), 70000);
    EXPECT_EQ(ItemInt(dor, 11), 0);    // beyond 32 bits
    EXPECT_EQ(ItemInt(dor, 12), 0);    // empty
    EXPECT_EQ(ItemString(dor, 4), "MH 4");
}

// By Len writes a line's changed link data straight onto its copy, where it
// once wrote it on the line and copied what it read back: both must leave
// the same data.
TEST(GroupItems, DataWrittenOnceOrCopiedFromAReadBackAgree) {
    // The odd line without the items no write accepts (nan, 1e999).
    std::string text = kOddLine;
    for (const char* item : {"1040\nnan\n", "1040\n1e999\n"}) text.erase(text.find(item), std::string(item).size());
    cad::CadDoc doc(cad::ReadDxfText(text, "t"), {}, "t.dxf");
    cad::Entity line = doc.ModelSpace().Item(0);
    cad::Space space = doc.ModelSpace();
    for (const char* app : {"DOR", "talvo"}) {
        cad::XDataList data = line.GetXData(app);
        SetItemNumber(data, 1, 7);
        SetItemNumber(data, 2, 2.5);
        SetItemText(data, 8, "0102");
        SetItemNumber(data, 9, 12);
        SetItemNumber(data, 14, -1);
        cad::Line viaReadBack = space.AddLine({0, 0, 0}, {1, 0, 0});
        cad::Line direct = space.AddLine({0, 0, 0}, {1, 0, 0});
        cad::Line first = space.AddLine({0, 0, 0}, {1, 0, 0});
        first.SetXData(data);
        viaReadBack.SetXData(first.GetXData(app));
        direct.SetXData(data);
        const cad::XDataList a = viaReadBack.GetXData(app), b = direct.GetXData(app);
        ASSERT_EQ(a.Size(), b.Size()) << app;
        for (std::size_t k = 0; k < a.Size(); ++k) {
            EXPECT_EQ(a.codes[k], b.codes[k]) << app << " item " << k;
            EXPECT_EQ(a.values[k].ToText(), b.values[k].ToText()) << app << " item " << k;
            EXPECT_EQ(a.values[k].IsText(), b.values[k].IsText()) << app << " item " << k;
        }
    }
}

// The re-match skips a write where the item already holds the number: that
// is, where setting it would leave the list as it is.
TEST(GroupItems, ItemHoldsWhereSettingChangesNothing) {
    cad::CadDoc doc(cad::ReadDxfText(kOddLine, "t"), {}, "t.dxf");
    const cad::Entity line = doc.ModelSpace().Item(0);
    const cad::XDataList list = line.GetXData("DOR");
    const cad::XDataView view = GroupOf(line, "DOR");
    for (int k = 0; k <= static_cast<int>(list.Size()) + 1; ++k) {
        for (double v : {12.5, 12.0, 2.5, -3.0, 0.0, 3.5, 70000.0, 9e12}) {
            cad::XDataList set = list;
            SetItemNumber(set, k, v);
            const bool unchanged = k >= 1 && set.codes == list.codes && set.values == list.values;
            EXPECT_EQ(ItemHolds(view, k, v), unchanged) << "item " << k << " value " << v;
        }
    }
}

TEST(DefaultData, RenumberedAsMadeAfresh) {
    DefaultData defaults;
    for (std::int64_t k : std::vector<std::int64_t>{1, 7, 9, 10, 4096, 32767, 2147483648LL}) {
        for (const auto& [kept, fresh] : {std::pair{defaults.Design(k), model::DefaultLineXData(k)},
                                          std::pair{defaults.Link(k), DefaultLinkXData(k)}}) {
            ASSERT_EQ(kept.codes, fresh.codes) << k;
            ASSERT_EQ(kept.values.size(), fresh.values.size()) << k;
            for (std::size_t i = 0; i < kept.values.size(); ++i) {
                EXPECT_EQ(kept.values[i].ToText(), fresh.values[i].ToText()) << k << " item " << i;
                EXPECT_EQ(kept.values[i].IsText(), fresh.values[i].IsText()) << k << " item " << i;
            }
        }
    }
}

// The look-up among the network lines finds what the crossing selection of
// the point finds, in its order.
TEST(LinesThroughPoint, FindsWhatTheCrossingSelectionFinds) {
    testing::DrawingBench b;
    b.Line({0, 0, 0}, {10, 0, 0});
    b.Line({10, 0, 0}, {10, 10, 0});
    b.Line({10, 10, 5}, {0, 0, 2});                // diagonal, with levels
    b.Line({10, 0, 0}, {20, 0, 0}, "EDIT");        // of the network, not of the layer
    b.Line({5, -5, 0}, {5, 5, 0});                 // crosses the first mid-way
    b.Line({3, 3, 0}, {3, 3, 0});                  // no length
    b.Line({10.0000001, 0, 0}, {30, 0, 0}, "sewer ");  // the layer's other spelling
    std::vector<cad::Line> lines(1);
    for (const cad::Entity& e : model::SelectAll(*b.doc, "t", {{0, "LINE"}})) lines.emplace_back(e);
    LinesThroughPoint through(*b.doc, lines, "SEWER");
    const cad::Point3 points[] = {{0, 0, 0},  {10, 0, 0}, {5, 0, 0},  {5, 5, 0}, {3, 3, 0},  {10, 10, 0},
                                  {20, 0, 0}, {15, 0, 0}, {7, 7, 9}, {5, 0.5, 0}, {30, 0, 0}, {-1, 0, 0},
                                  {10.00000005, 0, 0}};
    for (const cad::Point3& p : points) {
        const std::vector<cad::Entity> plain = model::SelectCrossing(*b.doc, "t", p, p, LinesOn("SEWER"));
        const std::vector<cad::Entity> found = through.At(p, "t");
        ASSERT_EQ(found.size(), plain.size()) << p.x << "," << p.y;
        for (std::size_t k = 0; k < found.size(); ++k) EXPECT_EQ(found[k].record(), plain[k].record()) << p.x;
    }
}

}  // namespace
}  // namespace talvo::capture
