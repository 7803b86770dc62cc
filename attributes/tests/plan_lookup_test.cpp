// The lookups of Region and Set Area answer as the drawing's selections
// would, in drawing order, while the command draws and edits around them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "attributes/catchment_blocks.h"
#include "attributes/drawing_ops.h"
#include "attributes/plan_lookup.h"
#include "attributes/region_command.h"
#include "attributes/set_area.h"
#include "cad/dxf/dxf_io.h"
#include "cad/record_fields.h"
#include "cad/tests/unnoted_edit.h"
#include "test_support/attribute_fixture.h"

namespace talvo::attributes {
namespace {

using testing::Bench;

std::vector<std::string> Handles(const std::vector<cad::Entity>& found) {
    std::vector<std::string> out;
    for (const cad::Entity& e : found) out.push_back(e.HandleText());
    return out;
}

// Texts on "SEWER" placed out of their drawing order, one astride the
// polygons' edge, one on another layer, one in paper space; network lines;
// a catchment block near an edge, whose attribute text can reach over it.
struct LookupDrawing : Bench {
    cad::BlockReference block;
    LookupDrawing() {
        for (double x : {50.0, 10.0, 30.0, 70.0, 20.0}) Text("t", {x, 10, 0}, "SEWER", 2);
        Text("astride", {95, 30, 0}, "SEWER", 2);
        Text("other", {40, 40, 0}, "Density", 2);
        cad::Text paper = doc->PaperSpace().AddText("paper", {40, 20, 0}, 2);
        paper.SetLayer("SEWER");
        NetworkLine({60, 5, 0}, {0, 5, 0}, 1);
        NetworkLine({5, 50, 0}, {5, 0, 0}, 2);
        Line({0, 20, 0}, {100, 20, 0}, "Density");
        block = InsertCatchmentBlock(*doc, kAreaBlock, {95, 50, 0}, 1);
    }
};

TEST(PlanLookup, AnswersAsTheDrawingsSelectionsWhileTheDrawingChanges) {
    LookupDrawing b;
    const std::vector<LookupKind> kinds{
        {model::TypeOn("TEXT", "SEWER"), "a"},
        {model::TypeOn("TEXT", " density"), "b"},
        {{{0, "INSERT"}, {2, "areablock"}}, "c"},
        {model::TypeOn("LINE", "SEWER"), "d"},
        {model::TypeOn("TEXT", "SEW*"), "e"},   // a wildcard: asked of the drawing
    };
    PlanLookup shared(*b.doc, kinds, LookupWay::Shared);
    PlanLookup plain(*b.doc, kinds, LookupWay::PerQuestion);

    using Ask = std::function<std::vector<cad::Entity>(PlanLookup&, std::size_t)>;
    const std::vector<cad::Point3> square{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
    const std::vector<cad::Point3> narrow{{0, 0, 0}, {96, 0, 0}, {96, 100, 0}, {0, 100, 0}};
    const std::vector<cad::Point3> ell{{0, 0, 0}, {60, 0, 0}, {60, 25, 0}, {25, 25, 0}, {25, 60, 0}, {0, 60, 0}};
    const std::vector<std::pair<const char*, Ask>> questions{
        {"inside the square", [&](PlanLookup& l, std::size_t k) { return l.Inside(k, square); }},
        {"inside short of the astride text", [&](PlanLookup& l, std::size_t k) { return l.Inside(k, narrow); }},
        {"inside an L", [&](PlanLookup& l, std::size_t k) { return l.Inside(k, ell); }},
        {"a two-point polygon", [&](PlanLookup& l, std::size_t k) { return l.Inside(k, {{0, 0, 0}, {9, 9, 0}}); }},
        {"along a fence", [&](PlanLookup& l, std::size_t k) { return l.Fence(k, {{0, 11, 0}, {96, 11, 0}, {96, 60, 0}}); }},
        {"a window", [&](PlanLookup& l, std::size_t k) { return l.Crossing(k, {31, 4.5, 0}, {30, 5.5, 0}); }},
        {"a window at a point", [&](PlanLookup& l, std::size_t k) { return l.Crossing(k, {5, 30, 0}, {5, 30, 0}); }},
    };
    auto compare = [&](const char* step) {
        for (const auto& [name, ask] : questions)
            for (std::size_t k = 0; k < kinds.size(); ++k)
                EXPECT_EQ(Handles(ask(shared, k)), Handles(ask(plain, k))) << step << ": " << name << ", kind " << k;
    };
    compare("as gathered");
    EXPECT_EQ(Handles(shared.Inside(0, square)).size(), 5u);

    // Drawn after the gathering: a text of the kind joins, one of another
    // layer does not; an erased text drops out; an attribute grown over
    // the edge takes its block out of the narrow polygon.
    b.Text("new", {15, 30, 0}, "SEWER", 2);
    b.Text("elsewhere", {15, 35, 0}, "ERROR", 2);
    b.NetworkLine({31, 0, 0}, {31, 9, 0}, 3);
    // Enough new texts that the lookup packs its tree anew.
    for (int i = 0; i < 100; ++i) b.Text("n", {double(i % 10) * 9.5, double(i / 10) * 9.7 + 1, 0}, "SEWER", 2);
    b.On("TEXT", "SEWER")[2].Erase();
    ASSERT_EQ(Handles(plain.Inside(2, narrow)), std::vector<std::string>{b.block.HandleText()});
    SetAttribute(b.block, "Zone", "a zone name far wider than the block");
    const cad::BlockReference added = InsertCatchmentBlock(*b.doc, kAreaBlock, {50, 70, 0}, 1);
    compare("after drawing and editing");
    EXPECT_EQ(Handles(plain.Inside(2, narrow)), std::vector<std::string>{added.HandleText()});
}

// An entity moved onto a kind's layer is in the very next answer,
// of each kind of question (the kind is then asked of the drawing).
TEST(PlanLookup, AnEntityThatBecameOfAKindIsInTheNextAnswer) {
    const std::vector<std::pair<const char*, std::function<std::vector<cad::Entity>(PlanLookup&)>>> questions{
        {"inside", [](PlanLookup& l) { return l.Inside(0, {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}); }},
        {"fence", [](PlanLookup& l) { return l.Fence(0, {{0, 11, 0}, {100, 11, 0}}); }},
        {"window", [](PlanLookup& l) { return l.Crossing(0, {0, 0, 0}, {100, 100, 0}); }},
    };
    for (const auto& [name, ask] : questions) {
        SCOPED_TRACE(name);
        LookupDrawing b;
        PlanLookup shared(*b.doc, {{model::TypeOn("TEXT", "SEWER"), "a"}}, LookupWay::Shared);
        const std::size_t before = ask(shared).size();
        cad::Text moved = b.Text("moved", {40, 10, 0}, "Density", 2);
        (void)ask(shared);
        moved.SetLayer("SEWER");
        EXPECT_EQ(ask(shared).size(), before + 1);
    }
}

// References whose attribute texts are set anew through their views:
// the lookup answers as the drawing's selections at each edge of their
// boxes, for references turned and scaled, seen from below, with a hidden
// attribute, and texts grown, shrunk, emptied and set to what they held.
TEST(PlanLookup, NewAttributeTextsLeaveTheBoxesAWholeReadingGives) {
    Bench b;
    struct Placed {
        const char* name;
        cad::Point3 at;
        double scale, rotation;
        bool down, hidden;
    };
    const std::vector<Placed> placed{
        {"plain", {0, 0, 0}, 1, 0, false, false},
        {"scaled and turned", {40, 0, 0}, 2.5, 0.7, false, false},
        {"seen from below", {80, 0, 0}, 1, 0, true, false},
        {"with its zone hidden", {120, 0, 0}, 1, 0, false, true},
    };
    std::vector<cad::BlockReference> blocks;
    for (const Placed& p : placed) {
        cad::BlockReference r = InsertCatchmentBlock(*b.doc, kAreaBlock, p.at, p.scale);
        if (p.rotation != 0) r.SetRotation(p.rotation);
        SetAttribute(r, "Zone", "*1");
        SetAttribute(r, "Area1", "1500");
        // Edits the lookups see only as read whole, made before they gather.
        using Unnoted = cad::test::UnnotedEdit;
        if (p.down) cad::SetFieldPoint(Unnoted::DrawingOf(*b.doc), Unnoted::RecordOf(r), 210, {0, 0, -1});
        if (p.hidden)
            cad::SetFieldInt(Unnoted::DrawingOf(*b.doc), Unnoted::RecordOf(FindAttribute(r, "Zone")), 70, 1);
        blocks.push_back(r);
    }
    const std::vector<LookupKind> kinds{{{{0, "INSERT"}, {2, "areablock"}}, "c"}};
    PlanLookup shared(*b.doc, kinds, LookupWay::Shared);
    PlanLookup plain(*b.doc, kinds, LookupWay::PerQuestion);

    const std::vector<std::pair<const char*, std::vector<std::pair<std::string, std::string>>>> steps{
        {"grown", {{"Zone", "a zone name far wider than the block"}, {"Den2", "12.5"}}},
        {"shrunk and emptied", {{"Zone", "z"}, {"Area1", ""}}},
        {"one other", {{"Cval1", "0.35 and then some more"}}},
        {"as they were", {{"Cval1", "0.35 and then some more"}}},
    };
    for (const auto& [step, texts] : steps) {
        for (cad::BlockReference& r : blocks) {
            for (const auto& [tag, value] : texts) SetAttribute(r, tag, value);
        }
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            SCOPED_TRACE(std::string(step) + ", " + placed[k].name);
            const cad::Box3 box = *blocks[k].BoundingBox();
            const double e = 1e-6;
            auto ring = [](double x0, double y0, double x1, double y1) {
                return std::vector<cad::Point3>{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
            };
            // Just round the box, and short of it at each side in turn.
            std::vector<std::vector<cad::Point3>> polygons{
                ring(box.min.x - e, box.min.y - e, box.max.x + e, box.max.y + e),
                ring(box.min.x + e, box.min.y - e, box.max.x + e, box.max.y + e),
                ring(box.min.x - e, box.min.y + e, box.max.x + e, box.max.y + e),
                ring(box.min.x - e, box.min.y - e, box.max.x - e, box.max.y + e),
                ring(box.min.x - e, box.min.y - e, box.max.x + e, box.max.y - e)};
            // Round the box the reference is found, short of any side not;
            // the drawing's own selections, whose index follows the edits,
            // agree.
            const std::vector<std::string> it{blocks[k].HandleText()}, none;
            for (std::size_t p = 0; p < polygons.size(); ++p) {
                const std::vector<std::string> found = Handles(shared.Inside(0, polygons[p]));
                EXPECT_EQ(found, p == 0 ? it : none) << "polygon " << p;
                EXPECT_EQ(found, Handles(plain.Inside(0, polygons[p]))) << "polygon " << p;
            }
            // Windows just inside and just outside each side.
            const double midX = (box.min.x + box.max.x) / 2, midY = (box.min.y + box.max.y) / 2;
            for (double d : {-e, e}) {
                const std::vector<std::pair<cad::Point3, cad::Point3>> windows{
                    {{box.max.x + d, midY, 0}, {box.max.x + d + 0.5, midY + 0.1, 0}},
                    {{box.min.x - d, midY, 0}, {box.min.x - d - 0.5, midY + 0.1, 0}},
                    {{midX, box.max.y + d, 0}, {midX + 0.1, box.max.y + d + 0.5, 0}},
                    {{midX, box.min.y - d, 0}, {midX + 0.1, box.min.y - d - 0.5, 0}}};
                for (const auto& [c1, c2] : windows) {
                    const std::vector<std::string> found = Handles(shared.Crossing(0, c1, c2));
                    EXPECT_EQ(found, d < 0 ? it : none) << "window at " << c1.x << ", " << c1.y;
                    EXPECT_EQ(found, Handles(plain.Crossing(0, c1, c2)));
                }
            }
        }
    }
}

// A region of a large town: hundreds of edges, zigzags and steps whose
// corners share x with the candidates, and thousands of small texts over
// its box, in it, astride it and outside; the polygon asked both ways round.
TEST(PlanLookup, ManyEdgedPolygonsAnswerAsTheDrawingsSelections) {
    Bench b;
    std::vector<cad::Point3> comb{{0, 0, 0}, {120, 0, 0}};
    for (int i = 60; i >= 0; --i) {
        const double x = 2.0 * i, y = i % 2 ? 16 : 10;
        comb.push_back({x, y, 0});
        if (i % 5 == 0 && i > 0) comb.push_back({x, y + 3, 0});   // a step straight up
    }
    for (double x = -1; x <= 121; x += 0.5)
        for (double y = -1; y <= 21; y += 1.5) b.Text("t", {x, y, 0}, "SEWER", 0.3);
    const std::vector<LookupKind> kinds{{model::TypeOn("TEXT", "SEWER"), "a"}};
    PlanLookup shared(*b.doc, kinds, LookupWay::Shared);
    PlanLookup plain(*b.doc, kinds, LookupWay::PerQuestion);
    const std::vector<cad::Point3> reversed(comb.rbegin(), comb.rend());
    const std::vector<cad::Point3> sliver{{0, 0, 0}, {120, 0.5, 0}, {120, 0.6, 0}};
    for (const std::vector<cad::Point3>* polygon : {&std::as_const(comb), &reversed, &sliver}) {
        const std::vector<std::string> found = Handles(plain.Inside(0, *polygon));
        EXPECT_EQ(Handles(shared.Inside(0, *polygon)), found) << polygon->size() << " corners";
        if (polygon != &sliver) {
            EXPECT_GT(found.size(), 1000u);
        }
        // The same corners as a fence: the texts its legs cut, not those
        // the leg from the last corner back to the first would.
        const std::vector<std::string> cut = Handles(plain.Fence(0, *polygon));
        EXPECT_EQ(Handles(shared.Fence(0, *polygon)), cut) << polygon->size() << " corners, fence";
        if (polygon != &sliver) {
            EXPECT_GT(cut.size(), 100u);
        }
    }
    // A fence whose closing leg would cut a row of texts that its own legs miss.
    const std::vector<cad::Point3> hook{{-2, 5.1, 0}, {-2, 30, 0}, {125, 30, 0}, {125, 5.1, 0}};
    const std::vector<std::string> cut = Handles(plain.Fence(0, hook));
    EXPECT_EQ(Handles(shared.Fence(0, hook)), cut);
    EXPECT_TRUE(cut.empty());
    const std::vector<cad::Point3> closingLeg{{125, 5.1, 0}, {-2, 5.1, 0}};
    EXPECT_GT(Handles(plain.Fence(0, closingLeg)).size(), 100u);
}

// Region and Set Area with their lookups give what they give when every
// region asks the drawing, on drawings where drawing order and position
// differ and each run edits what a later question finds.
struct CommandRun {
    std::string drawing;
    std::vector<std::string> log;
};

CommandRun RegionOn(LookupWay way, bool densityLine) {
    Bench b;
    auto box = [&](double x0, double y0, double x1, double y1, const std::string& layer) {
        b.Line({x0, y0, 0}, {x1, y0, 0}, layer);
        b.Line({x1, y0, 0}, {x1, y1, 0}, layer);
        b.Line({x1, y1, 0}, {x0, y1, 0}, layer);
        b.Line({x0, y1, 0}, {x0, y0, 0}, layer);
    };
    box(0, 0, 300, 100, "AREA-DENSITY");
    box(300, 0, 500, 100, "area");
    box(120, 30, 180, 70, "area");   // a catchment inside another
    // Without a density line the last pass has the linework of the first.
    if (densityLine) b.Line({200, 0, 0}, {200, 100, 0}, "Density");
    // A boundary drawn twice (the copy goes to the scratch layer), one that
    // stops short of its corner, and a leftover on the scratch layer.
    b.Line({500, 100, 0}, {300, 100, 0}, "AREA");
    b.Line({180, 70, 0}, {120.1, 70, 0}, "area");
    b.Line({10, 10, 0}, {20, 20, 0}, "Temp");
    b.Text("C=0.8", {250, 90, 0}, "Density");
    b.Text("C=0.4", {20, 90, 0}, "Density");
    b.Text("C=0.6", {150, 60, 0}, "Density");
    int address = 1;
    for (double x : {240.0, 20.0, 400.0, 130.0, 60.0, 330.0}) {
        b.NetworkLine({x, 20, 0}, {x + 15, 20, 0}, address++);
        b.NetworkLine({x + 15, 20, 0}, {x + 15, 40, 0}, address++);
    }
    b.NetworkLine({140, 50, 0}, {160, 50, 0}, address++);
    AttributeContext ctx = b.Context();
    std::string drawings;   // after each run: what one run leaves behind shows
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(AssignAreasFromRegions(ctx, way), CommandOutcome::Done);
        drawings += cad::WriteDxfText(b.doc->drawing());
    }
    return {drawings, b.reporter.logLines};
}

CommandRun SetAreaOn(LookupWay way) {
    Bench b;
    // The second outline overlaps the first: the block the first gets lies
    // in both, and the second edits it.
    b.Outline({{0, 0}, {100, 0}, {100, 50}, {0, 50}}, "Area-pline");
    b.Outline({{-10, -10}, {60, -10}, {60, 60}, {-10, 60}}, "Area-pline");
    b.Outline({{200, 0}, {300, 0}, {300, 50}, {200, 50}}, "Area-pline");
    cad::BlockReference blk = InsertCatchmentBlock(*b.doc, kAreaBlock, {280, 40, 0}, 1);
    for (auto [tag, v] : std::vector<std::pair<std::string, std::string>>{{"Area1", "3000"}, {"Area2", "5000"}})
        SetAttribute(blk, tag, v);
    b.Text("C= 0.5", {250, 45, 0}, "DENSITY");
    b.Text("D2=120", {255, 45, 0}, "DENSITY");
    b.Text("C= 0.7", {20, 45, 0}, "DENSITY");
    int address = 1;
    for (double x : {250.0, 30.0, 70.0, 5.0, 220.0})
        b.NetworkLine({x, 20, 0}, {x + 10, 20, 0}, address++);
    AttributeContext ctx = b.Context();
    for (int run = 0; run < 2; ++run) EXPECT_EQ(AssignAreasFromPolylines(ctx, way), CommandOutcome::Done);
    return {cad::WriteDxfText(b.doc->drawing()), b.reporter.logLines};
}

TEST(PlanLookup, RegionAndSetAreaGiveWhatPerQuestionSelectionsGive) {
    const std::vector<std::tuple<std::string, std::function<CommandRun(LookupWay)>, std::string>> commands{
        {"Region", [](LookupWay way) { return RegionOn(way, true); }, "line areas assigned"},
        {"Region without density lines", [](LookupWay way) { return RegionOn(way, false); }, "line areas assigned"},
        {"Set Area", &SetAreaOn, "lines got an area"},
    };
    for (const auto& [name, command, assigned] : commands) {
        SCOPED_TRACE(name);
        const CommandRun shared = command(LookupWay::Shared), plain = command(LookupWay::PerQuestion);
        EXPECT_EQ(shared.log, plain.log);
        EXPECT_TRUE(shared.drawing == plain.drawing);
        // The drawings give the runs something to share.
        EXPECT_NE(std::find_if(shared.log.begin(), shared.log.end(),
                               [&](const std::string& l) { return l.find(assigned) != std::string::npos; }),
                  shared.log.end());
    }
}

}  // namespace
}  // namespace talvo::attributes
