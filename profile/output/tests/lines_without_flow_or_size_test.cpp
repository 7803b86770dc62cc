// Lines whose design gives some values no meaning (no flow, no size, a pipe
// running full, no length, a canal without water) through every output of
// the profile window: the window with its hydraulic information texts, DXF
// and DXF All, Draw and Draw All in both modes. Each draws its sheet whole
// with sensible texts and raises no box.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cad/entities/block_reference.h"
#include "common/text.h"
#include "profile/output/tests/output_window_bench.h"

namespace talvo::profile::output {
namespace {

using testing::WindowBench;

// A line of `d` whose upstream end is no line's downstream end: a head line.
std::int32_t FirstHeadLine(const model::ProjectData& d) {
    std::set<std::pair<float, float>> downstreamEnds;
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
        downstreamEnds.insert({s.X2, s.Y2});
    }
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
        if (s.Len > 10 && !downstreamEnds.count({s.X1, s.Y1})) return i;
    }
    return 0;
}

// The hydraulic information texts of the selected line in the picture.
std::vector<std::string> HydraulicTexts(const plotter::RecordingTarget& picture) {
    std::vector<std::string> out;
    for (const plotter::RecordedCall& c : picture.calls) {
        if (c.kind != plotter::RecordedCall::Kind::Text) continue;
        for (const char* prefix : {"Qd=", "Vd=", "h=", "Froud="})
            if (c.text.rfind(prefix, 0) == 0) out.push_back(c.text);
    }
    return out;
}

// The texts by tag of the pipe or canal section block whose flow reads `q`.
std::vector<std::map<std::string, std::string>> SectionBlocks(cad::CadDoc& doc, const std::string& q) {
    std::vector<std::map<std::string, std::string>> out;
    for (const cad::Entity& e : doc.PaperSpace().Entities()) {
        if (e.Type() != "INSERT") continue;
        const cad::BlockReference ref(e);
        const std::string name = common::ToUpper(ref.Name());
        if (name != "DIABLOCK" && name != "BEDBLOCK") continue;
        std::map<std::string, std::string> texts;
        for (const cad::Attribute& a : ref.GetAttributes()) texts[common::ToUpper(a.TagString())] = a.TextString();
        if (texts["Q"] == q) out.push_back(texts);
    }
    return out;
}

// DXF All and Draw All in both modes write and draw every sheet whole, and
// nothing the window did before raised a box.
void ExpectEverySheetWhole(WindowBench& b) {
    const std::string n = std::to_string(b.data.SheetCount);
    b.prompter.files.push_back((b.dir / "all.dxf").string());
    b.c->RunOutput(b.c->output.exportDxfAll, "DXF All");
    EXPECT_EQ(b.reporter.logLines.back().find("not whole"), std::string::npos) << b.reporter.logLines.back();
    EXPECT_NE(b.reporter.logLines.back().find("DXF All: " + n + " sheets written to "), std::string::npos);
    for (const bool lineText : {true, false}) {
        b.c->view.LineTextDraw = lineText;
        b.prompter.points.push_back(cad::Point3{0, 1000, 0});
        b.c->RunOutput(b.c->output.drawAll, "Draw All");
        // A deep trunk may still be left off by "Out of Range", which the log names.
        const std::string& closing = b.reporter.logLines.back();
        EXPECT_EQ(closing.rfind("Draw All: " + n + " sheets of " + n + " drawn", 0), 0u) << closing;
        EXPECT_EQ(closing.find("not whole"), std::string::npos) << closing;
    }
    EXPECT_TRUE(b.prompter.MessageTexts().empty()) << b.prompter.MessageTexts().front();
}

// What a case makes of its line, and what the outputs show of it.
struct Case {
    const char* what;
    // Changes the line as a command before Solve, or as the design left it.
    std::function<void(model::SewerLine&, model::LineResult&)> beforeSolve, designed;
    const char* q;                                  // "Q=" text of its section block
    std::map<std::string, std::string> block;       // the block's texts by tag; empty: no block
    std::vector<std::string> hydraulic;             // its hydraulic information texts
};

void Design(model::SewerLine& s, model::LineResult& r, float dia, float qd, float vd, float depth) {
    s.Dia = dia;
    s.WaterDepth = depth;
    r.Qd = qd;
    r.Vd = vd;
}

TEST(LinesWithoutFlowOrSize, EveryOutputDrawsTheirSheetsWholeWithSensibleTexts) {
    const std::string blank = " ";   // what a format block's attribute holds until it is filled
    const std::vector<Case> cases = {
        {"a head line that Set Area left without area (no flow)",
         [](model::SewerLine& s, model::LineResult&) { s.AreaSub = 0; }, {}, "Q=0",
         {{"DIA", "D=200"}, {"Q", "Q=0"}, {"V", "v=0"}, {"H/D", "H/D=0"}, {"FR", "F=0"}},
         {"Qd=0.00", "Vd=0.00", "h=0.00", "Froud=0.00"}},
        {"a line the design left without a size", {},
         [](model::SewerLine& s, model::LineResult& r) { Design(s, r, 0, 77.7f, 0, 0); }, "Q=77.7",
         {{"DIA", "D=0"}, {"Q", "Q=77.7"}, {"V", blank}, {"H/D", blank}, {"FR", blank}},
         {"Qd=77.70"}},
        {"a line without flow or size", {},
         [](model::SewerLine& s, model::LineResult& r) { Design(s, r, 0, 0, 0, 0); }, "Q=0",
         {{"DIA", "D=0"}, {"Q", "Q=0"}, {"V", blank}, {"H/D", blank}, {"FR", blank}},
         {"Qd=0.00"}},
        {"a pipe running full (no water surface)", {},
         [](model::SewerLine& s, model::LineResult& r) { Design(s, r, 300, 66.6f, 1.2f, 0.3f); }, "Q=66.6",
         {{"DIA", "D=300"}, {"Q", "Q=66.6"}, {"V", "v=1.2"}, {"H/D", "H/D=1"}, {"FR", "F=.7"}},
         {"Qd=66.60", "Vd=1.20", "h=0.30"}},
        {"a line of no length", {},
         [](model::SewerLine& s, model::LineResult& r) {
             Design(s, r, 300, 55.5f, 1, 0.15f);
             s.Len = 0;
         },
         "Q=55.5", {}, {"Qd=55.50", "Vd=1.00", "h=0.15", "Froud=0.58"}},
        {"a canal without water", {},
         [](model::SewerLine& s, model::LineResult& r) {
             Design(s, r, 2, 0, 0, 0);
             s.Conduit = "R";
         },
         "Q=0",
         {{"BED", "B=2"}, {"Q", "Q=0"}, {"V", "v=0"}, {"H", "H=0"}, {"FR", "F=0"}, {"DROP", blank},
          {"DROPLEN1", blank}, {"DROPLEN", blank}},
         {"Qd=0.00", "Vd=0.00", "h=0.00", "Froud=0.00"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::int32_t line = 0;
        auto change = [&line](model::ProjectData& d, const auto& how) {
            if (how) how(d.SewerLines[static_cast<std::size_t>(line)], d.LineResults[static_cast<std::size_t>(line)]);
        };
        WindowBench b(
            {60, 2024},
            [&](model::ProjectData& d) {
                line = FirstHeadLine(d);
                change(d, k.beforeSolve);
            },
            [&](model::ProjectData& d) { change(d, k.designed); });
        ASSERT_GT(line, 0);
        ASSERT_GE(b.data.SheetCount, 2);

        // The window: the line's sheet, the line selected, Alt+I.
        b.c->FindSheet(line);
        ASSERT_EQ(b.c->SelectedLine(), line);
        b.picture.calls.clear();
        ASSERT_TRUE(b.c->KeyDown(editor::kKeyI, editor::kAlt));
        EXPECT_EQ(HydraulicTexts(b.picture), k.hydraulic);

        // DXF and Draw of that sheet, then every sheet.
        b.c->view.ExplodeAttrib = false;
        b.prompter.files.push_back((b.dir / "sheet.dxf").string());
        b.c->RunOutput(b.c->output.exportDxf, "DXF");
        EXPECT_NE(b.reporter.logLines.back().find("DXF: 1 sheet written to "), std::string::npos)
            << b.reporter.logLines.back();
        for (const bool lineText : {true, false}) {
            b.c->view.LineTextDraw = lineText;
            b.prompter.points.push_back(cad::Point3{0, 0, 0});
            b.c->RunOutput(b.c->output.draw, "Draw");
            EXPECT_EQ(b.reporter.logLines.back(), "Draw: 1 sheet drawn into paper space");
        }
        const std::vector<std::map<std::string, std::string>> blocks = SectionBlocks(*b.doc, k.q);
        if (k.block.empty()) {
            EXPECT_TRUE(blocks.empty());
        } else {
            ASSERT_EQ(blocks.size(), 1u);
            EXPECT_EQ(blocks[0], k.block);
        }
        ExpectEverySheetWhole(b);
    }
}

// A generated town whose design leaves head lines without flow and trunk
// lines without a size, as the road benchmark's largest towns do: every
// sheet is drawn whole, in the window with every line's hydraulic texts
// and by DXF All and Draw All.
TEST(LinesWithoutFlowOrSize, AGeneratedTownDrawsEverySheetWhole) {
    engine::testing::TreeOptions town{600, 2024, false, 40};
    town.headsWithoutArea = 0.3;
    WindowBench b(town);
    int withoutFlow = 0, withoutSize = 0;
    for (std::int32_t i = 1; i <= b.data.LineCount; ++i) {
        withoutFlow += b.data.LineResults[static_cast<std::size_t>(i)].Qd == 0;
        withoutSize += b.data.SewerLines[static_cast<std::size_t>(i)].Dia == 0;
    }
    ASSERT_GT(withoutFlow, 0);
    ASSERT_GT(withoutSize, 0);
    b.data.ProfileRows[21].Visible = "Y";   // every line's hydraulic texts, not the selected one's only
    ASSERT_TRUE(b.c->KeyDown(editor::kKeyI, editor::kAlt));
    for (int sheet = 0; sheet < b.data.SheetCount; ++sheet) b.c->ChooseSheet(sheet);
    ExpectEverySheetWhole(b);
}

}  // namespace
}  // namespace talvo::profile::output
