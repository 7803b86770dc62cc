// The plot primitives on each target: the DXF entity lines byte for byte,
// the modes that draw nothing, the drawing's paper space (layers by colour,
// insertion point, solids, attributes), and that plotting leaves the
// profile rows as they were.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "cad/cad_app.h"
#include "cad/cad_errors.h"
#include "cad/dxf/dxf_io.h"
#include "common/print_form.h"
#include "profile/plotter/dxf_target.h"
#include "profile/plotter/paper_space_target.h"
#include "profile/plotter/primitives.h"
#include "profile/plotter/tests/plot_fixture.h"

namespace talvo::profile::plotter {
namespace {

using testing::Profile;

struct DxfProfile : Profile {
    DxfProfile() {
        ctx.targets.byMode[kPlotDxf] = &dxf;
        v.PlotMode = kPlotDxf;
    }
    std::string Lines() const {
        std::string s = out.str();
        return s;
    }
    std::ostringstream out;
    DxfTarget dxf{out, v, "\n"};
};

TEST(DxfPrimitives, LineEntityLinesAsWritten) {
    struct Case {
        int colour;
        std::string lty;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {3, "", " 0 \nLINE\n 8 \n3\n 62 \n 3\n 10 \n 10 \n 20 \n 20 \n 30 \n 0 \n 11 \n 30 \n 21 \n 40 \n 31 \n 0 \n"},
        // Colour 0: no colour group. Line type "dot ": layer S, type DOT.
        {0, "dot ", " 0 \nLINE\n 8 \nS\n 6 \nDOT\n 10 \n 10 \n 20 \n 20 \n 30 \n 0 \n 11 \n 30 \n 21 \n 40 \n 31 \n 0 \n"},
        // Colour 4 lies on layer "4" and is written as 30.
        {4, "", " 0 \nLINE\n 8 \n4\n 62 \n 30\n 10 \n 10 \n 20 \n 20 \n 30 \n 0 \n 11 \n 30 \n 21 \n 40 \n 31 \n 0 \n"},
    };
    for (const Case& c : cases) {
        DxfProfile p;
        LinePlot(p.ctx, 1, 2, 3, 4, kPlotDxf, c.colour, c.lty);
        EXPECT_EQ(p.Lines(), c.expected) << "colour " << c.colour;
    }
}

TEST(DxfPrimitives, OffsetsAndNegativeCoordinates) {
    DxfProfile p;
    p.v.DxfOffsetX = 100;
    p.v.DxfOffsetY = 800;
    LinePlot(p.ctx, -1.5, 0.25, 0, -90, kPlotDxf, 7, "");
    EXPECT_NE(p.Lines().find(" 10 \n 85 \n 20 \n 802.5 \n"), std::string::npos) << p.Lines();
    EXPECT_NE(p.Lines().find(" 11 \n 100 \n 21 \n-100 \n"), std::string::npos) << p.Lines();
    // An end that repeats a coordinate of the start, up and across.
    DxfProfile q;
    q.v.DxfOffsetX = 100;
    q.v.DxfOffsetY = 800;
    LinePlot(q.ctx, -1.5, 0.25, -1.5, -90, kPlotDxf, 7, "");
    LinePlot(q.ctx, 0, -0.25, 3, -0.25, kPlotDxf, 7, "");
    EXPECT_NE(q.Lines().find(" 10 \n 85 \n 20 \n 802.5 \n 30 \n 0 \n 11 \n 85 \n 21 \n-100 \n"), std::string::npos)
        << q.Lines();
    EXPECT_NE(q.Lines().find(" 10 \n 100 \n 20 \n 797.5 \n 30 \n 0 \n 11 \n 130 \n 21 \n 797.5 \n"), std::string::npos)
        << q.Lines();
}

TEST(DxfPrimitives, NumbersInThePrintForm) {
    for (double x : {0.0057, -0.0057, 12345.678901234567, 1e14, 1e15, -3e-6, 1.0 / 3, 2.5e-5, 7.0}) {
        DxfProfile p;
        LinePlot(p.ctx, x, 0, 0, 0, kPlotDxf, 1, "");
        const std::string expected = " 10 \n" + common::PrintNumberText(10 * x, common::Precision::Double) + "\n";
        EXPECT_NE(p.Lines().find(expected), std::string::npos) << x << "\n" << p.Lines();
    }
}

TEST(DxfPrimitives, TextEntityLinesAsWritten) {
    DxfProfile p;
    TxtPlot(p.ctx, 1, 2, 0, 0.3, 90, "romans", "  FROM MH12", kPlotDxf);
    EXPECT_EQ(p.Lines(),
              " 0 \nTEXT\n 8 \n0\n 10 \n 10 \n 20 \n 20 \n 30 \n 0 \n 50 \n 90 \n 7 \nSTANDARD\n 40 \n 3 \n 1 \nFROM MH12\n");
    DxfProfile q;
    TxtPlot(q.ctx, 0, 0, 3, 0.25, 0, "", "x", kPlotDxf);
    EXPECT_NE(q.Lines().find(" 8 \n3\n 62 \n 3 \n"), std::string::npos) << q.Lines();
}

TEST(DxfPrimitives, TextNeverBreaksTheGroupStructure) {
    DxfProfile p;
    TxtPlot(p.ctx, 0, 0, 3, 0.3, 0, "", "A\r\n0\nLINE\tB", kPlotDxf);
    const std::string s = p.Lines();
    EXPECT_NE(s.find(" 1 \nA  0 LINE B\n"), std::string::npos) << s;
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 20);   // ten groups, two lines each
}

TEST(Primitives, ModesThatDrawNothing) {
    Profile p;
    for (int mode : {0, 5, -1}) {
        LinePlot(p.ctx, 0, 0, 1, 1, mode, 3, "");
        TxtPlot(p.ctx, 0, 0, 3, 0.3, 0, "", "t", mode);
        SolidPlot(p.ctx, 0, 0, 1, 1, 0, 1, 1, 0, mode);
    }
    TxtPlot(p.ctx, 0, 0, 3, 0.3, 0, "", "t", kPlotBlockAttrib);   // texts: modes 1 to 3 only
    for (int mode : {1, 2}) SolidPlot(p.ctx, 0, 0, 1, 1, 0, 1, 1, 0, mode);   // solids: drawing only
    EXPECT_TRUE(p.rec.calls.empty());
}

TEST(Primitives, RowStyleAndColourStayAsConfigured) {
    Profile p;
    p.Row(20).Style = "dot ";
    p.Row(20).Colour = 4;
    const model::ProfileRows before = p.d.ProfileRows;
    LinePlot(p.ctx, 0, 0, 1, 1, kPlotPicture, RowColour(p.d, 20), p.Row(20).Style.Str());
    ASSERT_EQ(p.rec.calls.size(), 1u);
    EXPECT_EQ(p.rec.calls[0].text, "DOT");   // the target gets the normalised type
    EXPECT_EQ(p.d.ProfileRows, before);      // the row keeps its own
}

class PaperSpace : public ::testing::Test {
protected:
    PaperSpace() {
        p.v.InsertPoint = {100, 200, 0};
        p.ctx.targets.byMode[kPlotLineText] = &paper;
        p.ctx.targets.byMode[kPlotBlockAttrib] = &paper;
    }
    std::vector<cad::Entity> Paper() { return doc.PaperSpace().Entities(); }
    cad::CadApp app;
    cad::CadDoc& doc = app.NewDocument();
    Profile p;
    PaperSpaceTarget paper{doc, p.v};
};

TEST_F(PaperSpace, LinesAndTextsOnTheLayerOfTheirColour) {
    LinePlot(p.ctx, 1, 2, 3, 4, kPlotLineText, 7, "DOT");
    TxtPlot(p.ctx, 5, 6, 3, 0.3, 90, "", "  I.E. 98.00", kPlotLineText);
    const auto e = Paper();
    ASSERT_EQ(e.size(), 2u);
    cad::Line l(e[0]);
    EXPECT_EQ(l.Layer(), "7");
    EXPECT_EQ(l.Color(), cad::kColorByLayer);
    EXPECT_EQ(l.StartPoint(), (cad::Point3{101, 202, 0}));
    EXPECT_EQ(l.EndPoint(), (cad::Point3{103, 204, 0}));
    EXPECT_EQ(doc.Layers().Item("7").Color(), 7);
    cad::Text t(e[1]);
    EXPECT_EQ(t.TextString(), "  I.E. 98.00");   // leading blanks kept in the drawing
    EXPECT_NEAR(t.Rotation(), 1.570795, 1e-9);
    EXPECT_EQ(t.Layer(), "3");
    EXPECT_EQ(t.Color(), cad::kColorByLayer);
    EXPECT_DOUBLE_EQ(t.Height(), 0.3);
    EXPECT_EQ(t.InsertionPoint(), (cad::Point3{105, 206, 0}));
}

TEST_F(PaperSpace, SolidCornersInTenthsOnTheLayerOfRow21) {
    p.Row(21).Colour = 3.6f;
    SolidPlot(p.ctx, 250, 250, 260, 260, 40, 30, 20, 20, kPlotBlockAttrib);
    const auto e = Paper();
    ASSERT_EQ(e.size(), 1u);
    cad::Solid s(e[0]);
    EXPECT_EQ(s.Layer(), "4");
    EXPECT_EQ(s.Coordinate(0), (cad::Point3{125, 204, 0}));
    EXPECT_EQ(s.Coordinate(3), (cad::Point3{126, 202, 0}));
}

TEST_F(PaperSpace, AttributesFilledByTagOrExplodedOverThem) {
    cad::BlockDef def = doc.Blocks().Add({0, 0, 0}, "DIABLOCK");
    def.AddLine({0, 0, 0}, {1, 0, 0});
    def.AddAttribute(0.2, 0, "Dia", {0, 0, 0}, "DIA", "");
    def.AddAttribute(0.2, 0, "Dia", {0, 1, 0}, "dia", "");
    def.AddAttribute(0.2, 0, "Q", {0, 2, 0}, "Q", "");
    for (bool explode : {false, true}) {
        p.v.ExplodeAttrib = explode;
        const PlotBlock b = paper.InsertBlock("DIABLOCK", 10, 20, 1, 1, 0);
        AttPlot(p.ctx, b, "dia ", "D=300");
        AttPlot(p.ctx, b, "NOSUCH", "x");
        cad::BlockReference ref(doc.HandleToObject(b.id));
        const auto atts = ref.GetAttributes();
        ASSERT_EQ(atts.size(), 3u);
        EXPECT_EQ(atts[0].TextString(), explode ? "" : "D=300");
        EXPECT_EQ(atts[1].TextString(), explode ? "" : "D=300");
        EXPECT_EQ(atts[2].TextString(), "");
    }
    // The exploded pass laid one text over each of the two attributes.
    int texts = 0;
    for (const cad::Entity& e : Paper())
        if (e.Type() == "TEXT" && cad::Text(e).TextString() == "D=300") ++texts;
    EXPECT_EQ(texts, 2);
}

// The target skips asking the drawing again for a layer it just made or
// coloured; another name or another colour must still reach the drawing.
TEST_F(PaperSpace, LayersColouredAndMadeForThePlanByNameAndColour) {
    paper.SetLayerColour("21", 3);
    EXPECT_EQ(doc.Layers().Item("21").Color(), 3);
    paper.SetLayerColour("21", 3);
    paper.SetLayerColour("21", 5);
    EXPECT_EQ(doc.Layers().Item("21").Color(), 5);
    paper.SetLayerColour("22", 5);
    paper.SetLayerColour("21", 6);
    EXPECT_EQ(doc.Layers().Item("21").Color(), 6);
    EXPECT_EQ(doc.Layers().Item("22").Color(), 5);

    const std::vector<std::string> layers = {"sheet-index", "sheet-index", "notes", "sheet-index"};
    for (const std::string& layer : layers) {
        paper.PlanText({1, 2, 0}, "Prf-1", 2, 0, layer);
        paper.PlanLine({1, 2, 0}, {3, 4, 0}, layer);
    }
    const auto model = doc.ModelSpace().Entities();
    ASSERT_EQ(model.size(), 2 * layers.size());
    for (std::size_t i = 0; i < model.size(); ++i) EXPECT_EQ(model[i].Layer(), layers[i / 2]) << i;
    EXPECT_TRUE(doc.Layers().Find("notes"));
}

// The target learns the order in which a block's tags are filled, the
// spelling each was passed in and the tags a block lacks; insertions that
// fill in another order, skip a tag, spell it otherwise or fill another
// block's tags must still lay each text over its own attribute.
TEST_F(PaperSpace, ExplodedTextsFollowTheirTagWhateverTheFillOrder) {
    const std::map<std::string, std::vector<std::string>> blocks = {
        {"TEXT2", {"LINE#", "SLOPE", "DIST", "AREA2"}},
        {"TEXT1", {"KM", "DIST"}},
        {"TEXT3", {"CORDINATE1", "CORDINATE2", "CORDINATE", "DROPLEN1"}}};   // alike in their first eight
    for (const auto& [name, tags] : blocks) {
        cad::BlockDef def = doc.Blocks().Add({0, 0, 0}, name);
        for (std::size_t k = 0; k < tags.size(); ++k) def.AddAttribute(0.2, 0, "x", {double(k), 0, 0}, tags[k], "");
    }
    p.v.ExplodeAttrib = true;
    struct Fill {
        std::string block;
        std::vector<std::string> tags;
    };
    const std::vector<Fill> fills = {
        {"TEXT2", {"LINE#", "SLOPE", "DIST", "AREA2", "KM"}},   // learnt
        {"TEXT1", {"LINE#", "KM", "DIST", "AREA2"}},            // the other block's tags
        {"TEXT2", {"LINE#", "SLOPE", "DIST", "AREA2", "KM"}},   // as learnt
        {"TEXT2", {"LINE#", "DIST", "AREA2"}},                  // one skipped
        {"TEXT1", {"AREA2", "DIST", "KM"}},
        {"TEXT2", {"AREA2", "DIST", "SLOPE", "LINE#"}},         // reversed
        {"TEXT2", {"line#", " Slope ", "DIST", "area2"}},       // spelt otherwise
        {"TEXT2", {"DIST", "DIST", "NOSUCH", "LINE#", "NOSUCH"}},   // one twice, one unknown
        {"TEXT1", {"km", "NOSUCH", "Dist"}},
        {"TEXT3", {"CORDINATE1", "CORDINATE2", "CORDINATE", "DROPLEN1"}},
        {"TEXT3", {"CORDINATE2", "CORDINATE1", "DROPLEN", "CORDINATE"}},
        {"TEXT3", {"CORDINATE", "CORDINATE2", "CORDINATE1", "DROPLEN1", "CORDINATE3"}},
    };
    for (std::size_t i = 0; i < fills.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string>& tags = blocks.at(fills[i].block);
        const std::size_t start = Paper().size();
        const PlotBlock b = paper.InsertBlock(fills[i].block, 0, 10.0 * double(i), 1, 1, 0);
        for (const std::string& tag : fills[i].tags) AttPlot(p.ctx, b, tag, "t:" + tag);
        std::vector<std::string> got, want;
        const auto all = Paper();
        for (std::size_t e = start; e < all.size(); ++e)
            if (all[e].Type() == "TEXT") {
                const cad::Text t(all[e]);
                got.push_back(t.TextString() + "@" + std::to_string(int(t.InsertionPoint().x - 100)));
            }
        for (const std::string& tag : fills[i].tags) {
            std::string upper;
            for (char c : tag)
                if (c != ' ') upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (std::size_t k = 0; k < tags.size(); ++k)
                if (upper == tags[k]) want.push_back("t:" + tag + "@" + std::to_string(k));
        }
        EXPECT_EQ(got, want);
    }
}

// The target keeps the look of the block it inserted last at hand; a block
// filled after another was inserted is looked up and must come out the same.
TEST_F(PaperSpace, AnEarlierBlockIsFilledAsTheLastOne) {
    cad::BlockDef def = doc.Blocks().Add({0, 0, 0}, "TEXT1");
    def.AddAttribute(0.25, 0, "Station", {1, 2, 0}, "STATION", "");
    def.AddAttribute(0.25, 0, "Depth", {1, 3, 0}, "DEPTH", "");
    p.v.ExplodeAttrib = true;
    const PlotBlock first = paper.InsertBlock("TEXT1", 10, 20, 1, 1, 0);
    const PlotBlock last = paper.InsertBlock("TEXT1", 30, 20, 1, 1, 0);
    AttPlot(p.ctx, last, "station", "MH-7");
    AttPlot(p.ctx, first, "STATION ", "MH-7");
    std::vector<cad::Text> laid;
    for (const cad::Entity& e : Paper())
        if (e.Type() == "TEXT") laid.emplace_back(e);
    ASSERT_EQ(laid.size(), 2u);
    EXPECT_EQ(laid[0].InsertionPoint(), (cad::Point3{131, 222, 0}));
    EXPECT_EQ(laid[1].InsertionPoint(), (cad::Point3{111, 222, 0}));
    for (const cad::Text& t : laid) {
        EXPECT_EQ(t.TextString(), "MH-7");
        EXPECT_EQ(t.Layer(), laid[0].Layer());
        EXPECT_DOUBLE_EQ(t.Height(), 0.25);
        EXPECT_EQ(t.Rotation(), 0);
        EXPECT_EQ(t.StyleName(), laid[0].StyleName());
    }

    p.v.ExplodeAttrib = false;
    const PlotBlock kept = paper.InsertBlock("TEXT1", 50, 20, 1, 1, 0);
    paper.InsertBlock("TEXT1", 70, 20, 1, 1, 0);
    AttPlot(p.ctx, kept, "DEPTH", "1.85");
    const auto atts = cad::BlockReference(doc.HandleToObject(kept.id)).GetAttributes();
    ASSERT_EQ(atts.size(), 2u);
    EXPECT_EQ(atts[0].TextString(), "");
    EXPECT_EQ(atts[1].TextString(), "1.85");
}

// Two definitions whose attributes share a tag but not their look: each
// text laid over an attribute takes the look of the block it was filled in,
// however the insertions alternate (the target keeps each definition's look).
TEST_F(PaperSpace, ExplodedTextsTakeTheLookOfTheirOwnBlock) {
    doc.Layers().Add("grid");
    doc.Layers().Add("notes");
    doc.TextStyles().Add("ROMANS");
    struct Look {
        const char* block;
        const char* layer;
        int colour;
        const char* style;
        cad::TextAlignment alignment;
        double height;
    };
    const Look looks[] = {{"Text1", "grid", 3, "ROMANS", cad::TextAlignment::Center, 0.25},
                          {"Text2", "notes", cad::kColorByLayer, "Standard", cad::TextAlignment::Left, 0.4}};
    for (const Look& l : looks) {
        cad::BlockDef def = doc.Blocks().Add({0, 0, 0}, l.block);
        def.AddAttribute(0.3, 0, "Other", {0, 0, 0}, "OTHER", "");
        cad::AttributeDefinition a = def.AddAttribute(l.height, 0, "Station", {1, 2, 0}, "Station ", "");
        a.SetLayer(l.layer);
        a.SetColor(l.colour);
        a.SetStyleName(l.style);
        a.SetAlignment(l.alignment);
    }
    p.v.ExplodeAttrib = true;
    const int order[] = {0, 1, 0, 0, 1};
    for (int i : order) {
        const PlotBlock b = paper.InsertBlock(looks[i].block, 10.0 * i, 20, 1, 1, 0);
        AttPlot(p.ctx, b, i == 0 ? "station" : " STATION", looks[i].block);
    }
    std::size_t n = 0;
    for (const cad::Entity& e : Paper()) {
        if (e.Type() != "TEXT") continue;
        ASSERT_LT(n, std::size(order));
        const cad::Text t(e);
        const Look& l = looks[order[n++]];
        SCOPED_TRACE(n);
        EXPECT_EQ(t.TextString(), l.block);
        EXPECT_EQ(t.Layer(), l.layer);
        EXPECT_EQ(t.Color(), l.colour);
        EXPECT_EQ(t.StyleName(), l.style);
        EXPECT_EQ(t.Alignment(), l.alignment);
        EXPECT_DOUBLE_EQ(t.Height(), l.height);
    }
    EXPECT_EQ(n, std::size(order));

    // Tags filled out of the definition's order, one of them twice in it:
    // each fill lays a text over every attribute with its tag, in order.
    cad::BlockDef mixed = doc.Blocks().Add({0, 0, 0}, "Mixed");
    const char* tags[] = {"A", "B", "a"};
    for (int k = 0; k < 3; ++k) mixed.AddAttribute(0.2, 0, "x", {0, double(k), 0}, tags[k], "");
    const std::size_t start = Paper().size();
    const PlotBlock m = paper.InsertBlock("Mixed", 0, 0, 1, 1, 0);
    for (const char* fill : {"B", "A", "B"}) AttPlot(p.ctx, m, fill, fill);
    std::vector<std::pair<std::string, double>> laidOver;
    const auto all = Paper();
    for (std::size_t i = start; i < all.size(); ++i)
        if (all[i].Type() == "TEXT")
            laidOver.emplace_back(cad::Text(all[i]).TextString(), cad::Text(all[i]).InsertionPoint().y - 200);
    const std::vector<std::pair<std::string, double>> expected{{"B", 1}, {"A", 0}, {"A", 2}, {"B", 1}};
    EXPECT_EQ(laidOver, expected);

    // A text with a line break cannot be laid: refused where it would fill
    // an attribute, nothing where it fills none.
    const std::size_t before = doc.PaperSpace().Count();
    const PlotBlock b = paper.InsertBlock("Text1", 0, 0, 1, 1, 0);
    EXPECT_NO_THROW(AttPlot(p.ctx, b, "NOSUCH", "a\nb"));
    EXPECT_THROW(AttPlot(p.ctx, b, "STATION", "a\nb"), cad::InvalidInput);
    EXPECT_EQ(doc.PaperSpace().Count(), before + 1);   // the reference only
}

// References of one definition at other scales and turns: the target keeps
// a look per attribute of the definition, which must follow each
// reference's height, rotation and alignment point rather than the last.
TEST_F(PaperSpace, ExplodedTextsFollowEachReferencesScaleAndTurn) {
    cad::BlockDef def = doc.Blocks().Add({0, 0, 0}, "Rl");
    def.AddAttribute(0.2, 0, "Mh", {1, 0, 0}, "MH", "");
    cad::AttributeDefinition mid = def.AddAttribute(0.3, 0, "Dia", {0, 1, 0}, "DIA", "");
    mid.SetAlignment(cad::TextAlignment::Middle);
    mid.SetTextAlignmentPoint({0, 1, 0});
    p.v.ExplodeAttrib = true;
    struct Ref {
        double scale, radians;
    };
    const Ref refs[] = {{1, 0}, {2, 0}, {2, 0}, {1, 0.5}, {1, 0}, {-1, 0}};
    for (std::size_t i = 0; i < std::size(refs); ++i) {
        SCOPED_TRACE(i);
        const std::size_t start = Paper().size();
        const PlotBlock b = paper.InsertBlock("Rl", 10.0 * double(i), 0, refs[i].scale, refs[i].scale,
                                              refs[i].radians);
        AttPlot(p.ctx, b, "MH", "m");
        AttPlot(p.ctx, b, "DIA", "d");
        const auto atts = cad::BlockReference(doc.HandleToObject(b.id)).GetAttributes();
        ASSERT_EQ(atts.size(), 2u);
        const auto all = Paper();
        std::vector<cad::Text> laid;
        for (std::size_t e = start; e < all.size(); ++e)
            if (all[e].Type() == "TEXT") laid.emplace_back(all[e]);
        ASSERT_EQ(laid.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(laid[k].InsertionPoint(), atts[k].InsertionPoint()) << k;
            EXPECT_EQ(laid[k].Height(), atts[k].Height()) << k;
            EXPECT_EQ(laid[k].Rotation(), atts[k].Rotation()) << k;
            EXPECT_EQ(laid[k].Alignment(), atts[k].Alignment()) << k;
        }
        EXPECT_EQ(laid[1].TextAlignmentPoint(), atts[1].InsertionPoint());
    }
}

}  // namespace
}  // namespace talvo::profile::plotter
