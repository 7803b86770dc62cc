// As-built records, the diameter comparison, and the as-built table's model.

#include <algorithm>

#include <gtest/gtest.h>

#include "plan/tools/asbuilt.h"
#include "plan/tools/asbuilt_table.h"
#include "plan/tools/tests/tool_fixture.h"

namespace talvo::plan {
namespace {

using testing::ToolBench;

TEST(AsBuiltRecord, WrittenFromTheRecordsThenComparedWithTheDesign) {
    ToolBench b;
    b.doc->Layers().Add("sewer1");
    cad::Line l1 = b.Net({0, 0, 0}, {10, 0, 0}, 1), l2 = b.Net({10, 0, 0}, {20, 0, 0}, 2),
              zero = b.Net({20, 0, 0}, {30, 0, 0}, 3), extra = b.Net({30, 0, 0}, {40, 0, 0}, 4, "", "", "EDIT");
    cad::Line other = b.Net({0, 50, 0}, {10, 50, 0}, 5, "", "", "sewer1");
    b.Records({l1, l2, zero});
    const float dias[] = {0, 300, 450, 0};
    for (int i = 1; i <= 3; ++i) {
        b.data.SewerLines[i].Dia = dias[i];
        ToolBench::SetDesign(std::vector<cad::Line>{l1, l2, zero}[i - 1], 9, dias[i]);
    }
    // An earlier record with names is replaced whole.
    l1.SetXData(model::AsBuiltFromRecord(b.data.SewerLines[1], true));
    ToolContext ctx = b.Ctx();
    ASSERT_EQ(WriteAsBuiltFromDesign(ctx), CommandOutcome::Done);
    EXPECT_EQ(l1.GetXData("ASBILT").values[1].ToText(), "0");
    EXPECT_EQ(l2.GetXData("ASBILT").values[9].AsReal(), 450);
    EXPECT_TRUE(extra.GetXData("ASBILT").Empty());   // beyond the records
    EXPECT_EQ(b.reporter.logLines.end()[-2], "As-built data: 3 lines got as-built data from the design");
    EXPECT_NE(b.reporter.logLines.back().find("1 network line(s) beyond"), std::string::npos);

    // Right after, every line with a diameter compares equal.
    ToolContext compare = b.Ctx();
    ASSERT_EQ(CompareAsBuiltDiameters(compare), CommandOutcome::Done);
    EXPECT_EQ(l1.Color(), 1);
    EXPECT_EQ(l2.Color(), 1);
    EXPECT_EQ(zero.Color(), 6);
    EXPECT_EQ(extra.Color(), 6);
    EXPECT_EQ(other.Color(), 6);   // on "sewer1": compared, no as-built record
    const std::vector<std::string> head(b.reporter.logLines.end() - 4, b.reporter.logLines.end() - 1);
    EXPECT_EQ(head, (std::vector<std::string>{"Asbuilt Dia Compare", "if Dia>asbuilt color=21 ",
                                              "if Dia<asbilt  color=151  color=6 and  No asbilt color=6  "}));
    EXPECT_EQ(b.reporter.logLines.back(),
              "Asbuilt- dia: 0 of 3 lines with as-built data differ from the diameter in their line data "
              "(0 larger as built, 0 smaller)");

    cad::XDataList larger = l1.GetXData("ASBILT");
    larger.values[9] = cad::XValue(500.0);
    l1.SetXData(larger);
    cad::XDataList smaller = l2.GetXData("ASBILT");
    smaller.values[9] = cad::XValue(250.0);
    l2.SetXData(smaller);
    ToolContext again = b.Ctx();
    ASSERT_EQ(CompareAsBuiltDiameters(again), CommandOutcome::Done);
    EXPECT_EQ(l1.Color(), 21);
    EXPECT_EQ(l2.Color(), 151);
    EXPECT_EQ(b.reporter.logLines.back(),
              "Asbuilt- dia: 2 of 3 lines with as-built data differ from the diameter in their line data "
              "(1 larger as built, 1 smaller)");

    ToolBench none;
    none.Net({0, 0, 0}, {10, 0, 0}, 1);
    const auto before = none.Signature();
    ToolContext c = none.Ctx();
    EXPECT_EQ(WriteAsBuiltFromDesign(c), CommandOutcome::Stopped);
    EXPECT_EQ(none.Signature(), before);
    // No line carries as-built data: the comparison says it compared nothing.
    ToolContext nothing = none.Ctx();
    ASSERT_EQ(CompareAsBuiltDiameters(nothing), CommandOutcome::Done);
    EXPECT_EQ(none.reporter.logLines.back().rfind("Asbuilt- dia: no line carries as-built data", 0), 0u);
    // Records loaded but no network line left in the drawing: nothing is said to be written.
    ToolBench gone;
    gone.Records({gone.Net({0, 0, 0}, {10, 0, 0}, 1, "", "", "OTHER")});
    ToolContext g = gone.Ctx();
    EXPECT_EQ(WriteAsBuiltFromDesign(g), CommandOutcome::Stopped);
    EXPECT_EQ(gone.reporter.logLines.back(), "As-built data: no network line found on SEWER or EDIT; nothing written");
}

TEST(AsBuiltTable, HeadersRowsAndProgressByColumn) {
    model::ProjectData d;
    d.AllocateLines(2, 2);
    d.LineCount = 2;
    d.SewerLines[1].St1 = "M1";
    d.SewerLines[1].St2 = "M2";
    d.SewerLines[1].GrUp = 130.5f;
    d.SewerLines[1].InvUp = 123.45f;
    d.SewerLines[1].Dia = 300;
    d.SewerLines[1].Slope = 0.0045f;
    d.LineResults[2].Qd = 12.34f;
    d.LineResults[2].Vd = 1.234f;
    d.DesignSinceLoad = true;
    cad::MemoryReporter rep;
    const AsBuiltTable t = BuildAsBuiltTable(d, &rep);
    ASSERT_EQ(t.Rows(), 4);
    EXPECT_EQ(t.Cell(0, 1), "Up       ");
    EXPECT_EQ(t.Cell(1, 1), "Manhole  ");
    EXPECT_EQ(t.Cell(2, 1), "M1");
    EXPECT_EQ(t.Cell(2, 3), "130.50");
    EXPECT_EQ(t.Cell(2, 6), "123.45");
    EXPECT_EQ(t.Cell(2, 8), "300");
    EXPECT_EQ(t.Cell(2, 9), "0.0045");
    EXPECT_EQ(t.Cell(3, 10), "12.3");
    EXPECT_EQ(t.Cell(3, 11), "1.23");
    EXPECT_EQ(t.Cell(2, 0), "");
    EXPECT_EQ(rep.progressHistory.front(), 9);
    EXPECT_EQ(rep.progressHistory[rep.progressHistory.size() - 2], 100);
    EXPECT_EQ(rep.progress, 0);

    model::ProjectData empty;
    EXPECT_EQ(BuildAsBuiltTable(empty, nullptr).Rows(), 2);

    // Flows a load cleared are not shown as a design without flow.
    d.DesignSinceLoad = false;
    const AsBuiltTable loaded = BuildAsBuiltTable(d, nullptr);
    EXPECT_EQ(loaded.Cell(3, 10), "");
    EXPECT_EQ(loaded.Cell(3, 11), "");
    EXPECT_EQ(loaded.Cell(2, 8), "300");
}

AsBuiltTable OneRow(std::vector<std::string> cells) {
    AsBuiltTable t;
    t.cells.resize(3);
    for (std::size_t c = 0; c < cells.size(); ++c) t.cells[2][c + 1] = cells[c];
    return t;
}

TEST(AsBuiltSketch, WorkedExampleScaleAndVerticals) {
    // up, down, ground up, ground down, length, invert up, invert down, diameter, slope
    const Sketch s = DrawLinePreview(OneRow({"M1", "M2", "126", "125", "40", "123.45", "122.2", "300", "0.03"}), 2);
    ASSERT_FALSE(s.lines.empty());
    // B = 123: Y0 = 504.5; n = 3 * trunc(12.5) = 36: scale lines at i = -60, -40, -20, 0, 20.
    EXPECT_EQ(s.lines[0].y1, 560);
    EXPECT_EQ(s.texts[0].text, "129");
    EXPECT_EQ(s.texts[1].text, "127");
    EXPECT_EQ(s.texts[3].text, "123");
    EXPECT_EQ(s.lines[0].x2, 2 * 40 + 50);
    const SketchLine& upstream = s.lines[5];
    EXPECT_EQ(upstream.x1, 30);
    EXPECT_EQ(upstream.y2, 480 - 36);
    const SketchLine& invert = s.lines[7];
    EXPECT_NEAR(invert.y1, 504.5, 1e-9);
    EXPECT_NEAR(invert.y2, 492, 1e-9);
    EXPECT_NEAR(s.lines[9].y1, 504.5 + 3, 1e-9);   // crown: the diameter / 100
    std::vector<std::string> texts;
    for (const SketchText& t : s.texts) texts.push_back(t.text);
    for (const char* t : {"D=300", "L=40", "S=0.03", " 123.45", " 122.2", " 126", "2"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;

    // Equal inverts: four scale lines and verticals to 480; length 0 puts both at 30.
    const Sketch flat = DrawLinePreview(OneRow({"a", "b", "1", "1", "0", "0", "0", "0", "0"}), 2);
    EXPECT_EQ(flat.lines.size(), 4u + 5u);
    EXPECT_EQ(flat.lines[4].y2, 480);
    EXPECT_EQ(flat.lines[5].x1, 30);
    // A cell that is not a number leaves the sketch empty; so does a huge drop, bounded.
    EXPECT_TRUE(DrawLinePreview(OneRow({"a", "b", "x", "1", "0", "0", "0", "0", "0"}), 2).lines.empty());
    const Sketch deep = DrawLinePreview(OneRow({"a", "b", "1", "1", "1", "1e9", "0", "0", "0"}), 2);
    EXPECT_LE(deep.lines.size(), static_cast<std::size_t>(kMaxScaleLines) + 5);
    EXPECT_TRUE(DrawLinePreview(OneRow({}), 7).lines.empty());
}

// The upright texts at the manholes (names and the four levels) as boxes in
// plot units for texts of the given size.
struct Box {
    double left, right, bottom, top;
};
std::vector<Box> UprightBoxes(const Sketch& s, SketchTextSize size) {
    std::vector<Box> boxes;
    for (const SketchText& t : s.texts) {
        if (t.rotation != 90) continue;
        const double left = t.x - 4.0 / 3 * t.height;
        boxes.push_back({left, left + t.height * size.across, t.y,
                         t.y + t.height * size.along * static_cast<double>(t.text.size())});
    }
    return boxes;
}

TEST(AsBuiltSketch, LevelTextsAtCloseManholesAreStaggered) {
    const AsBuiltTable row40 = OneRow({"M1", "M2", "126.25", "125.5", "40", "123.45", "122.2", "300", "0.03"});
    // Texts as large as their height: nothing collides, every text stays
    // where the worked example puts it.
    const Sketch plain = DrawLinePreview(row40, 2);
    const std::size_t n = plain.texts.size();
    ASSERT_GE(n, 6u);
    const double yb = 480 - 36;
    // names up and down, inverts up and down, ground levels up and down
    const double wantX[] = {24, 64, 30, 70, 24, 64}, wantY[] = {570, 570, yb, yb, yb, yb};
    const std::size_t at[] = {n - 10, n - 9, n - 4, n - 3, n - 2, n - 1};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(plain.texts[at[k]].x, wantX[k]) << plain.texts[at[k]].text;
        EXPECT_EQ(plain.texts[at[k]].y, wantY[k]) << plain.texts[at[k]].text;
    }

    struct Case {
        const char* length;
        SketchTextSize size;
    } cases[] = {
        {"0", {}},          // both manholes at one place
        {"0.3", {}},
        {"40", {24, 8}},    // texts as a narrow viewer shows them: 12 units across
        {"9", {24, 8}},     // manholes close: the texts of both ends meet
        {"2", {24, 8}},
        {"0", {24, 8}},
    };
    for (const Case& c : cases) {
        const Sketch s = DrawLinePreview(OneRow({"M1", "M2", "126.25", "125.5", c.length, "123.45", "122.2", "300", "0.03"}), 2);
        const Sketch fitted =
            DrawLinePreview(OneRow({"M1", "M2", "126.25", "125.5", c.length, "123.45", "122.2", "300", "0.03"}), 2, c.size);
        ASSERT_EQ(fitted.texts.size(), s.texts.size());
        const std::vector<Box> boxes = UprightBoxes(fitted, c.size);
        ASSERT_EQ(boxes.size(), 6u);
        for (std::size_t a = 0; a < boxes.size(); ++a)
            for (std::size_t b = a + 1; b < boxes.size(); ++b) {
                const bool apart = boxes[a].right <= boxes[b].left || boxes[b].right <= boxes[a].left ||
                                   boxes[a].top <= boxes[b].bottom || boxes[b].top <= boxes[a].bottom;
                EXPECT_TRUE(apart) << "L=" << c.length << ": texts " << a << " and " << b << " overlap";
            }
        // Each text stays at its manhole; levels go below the feet, names above.
        for (std::size_t i = 0; i < s.texts.size(); ++i) {
            EXPECT_EQ(fitted.texts[i].x, s.texts[i].x);
            EXPECT_EQ(fitted.texts[i].text, s.texts[i].text);
            if (fitted.texts[i].rotation != 90) EXPECT_EQ(fitted.texts[i].y, s.texts[i].y);
            else if (i < n - 4) EXPECT_GE(fitted.texts[i].y, 570);
            else EXPECT_LE(fitted.texts[i].y, yb);
        }
    }
    // At one manhole alone the ground level keeps its place, left of the vertical.
    const Sketch wide = DrawLinePreview(row40, 2, {24, 8});
    EXPECT_EQ(wide.texts[n - 2].y, yb);
    EXPECT_LT(wide.texts[n - 4].y, yb);
}

TEST(AsBuiltLayout, HeightsFollowTheWindowAboveSixHundredTwips) {
    const AsBuiltLayout big = LayOutAsBuilt(7755, 6000, 1000, 1000);
    EXPECT_EQ(big.gridTop, 350);
    EXPECT_EQ(big.gridHeight, 5150);
    EXPECT_EQ(big.viewHeight, 4000);
    EXPECT_EQ(big.gridWidth, (7755 - 400) * 3 / 4);
    EXPECT_EQ(big.viewLeft, big.gridWidth);
    EXPECT_EQ(big.viewWidth, (7755 - 400) / 4);
    const AsBuiltLayout small = LayOutAsBuilt(3000, 600, 123, 456);
    EXPECT_EQ(small.gridHeight, 123);
    EXPECT_EQ(small.viewHeight, 456);
}

}  // namespace
}  // namespace talvo::plan
