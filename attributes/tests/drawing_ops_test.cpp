// Several layers from one walk of the drawing answer as one whole-drawing
// selection per layer does: the same entities, in drawing order, for each.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "attributes/drawing_ops.h"
#include "test_support/attribute_fixture.h"

namespace talvo::attributes {
namespace {

using testing::Bench;

// Lines, texts, points and outlines interleaved on layers whose names
// differ in case and blanks, some erased, some in paper space.
void Fill(Bench& b) {
    const char* layers[] = {"SEWER", "sewer ", "temp", "TEMP", "Area-pline", "AREA-PLine", " other", "ERROR"};
    for (const char* layer : layers) b.doc->Layers().Add(layer);
    for (int k = 0; k < 96; ++k) {
        const std::string layer = layers[k % std::size(layers)];
        const double x = k;
        switch ((k + k / 8) % 4) {
        case 0: b.Line({x, 0, 0}, {x + 1, 1, 0}, layer); break;
        case 1: b.Text("T" + std::to_string(k), {x, 2, 0}, layer); break;
        case 2: {
            cad::PointEntity p = b.doc->ModelSpace().AddPoint({x, 3, 0});
            p.SetLayer(layer);
            break;
        }
        default: b.Outline({{x, 0}, {x + 1, 0}, {x + 1, 1}}, layer); break;
        }
        if (k % 13 == 5) {
            cad::Line gone = b.Line({x, 5, 0}, {x, 6, 0}, layer);
            gone.Erase();
        }
    }
    for (const char* layer : {"SEWER", "temp"}) {
        cad::Line paper = b.doc->PaperSpace().AddLine({0, 0, 0}, {1, 1, 0});
        paper.SetLayer(layer);
    }
}

TEST(SelectAllOnLayers, EachRequestGetsWhatItsOwnSelectionGives) {
    Bench b;
    Fill(b);
    const std::vector<std::vector<LayerRequest>> cases = {
        {{"LINE", "SEWER"}, {"LINE", "temp"}, {"TEXT", "SEWER"}},                 // Set Package's end
        {{"POINT", "Area-pline"}, {"LINE", "Area-pline"}, {"POLYLINE", "Area-pline"}, {"LWPOLYLINE", "Area-pline"}},
        {{"", "T-REGION"}, {"", "TEMP"}, {"", "ERROR"}, {"", "AREA-PLine"}},      // any type
        {{"LINE", "temp"}, {"line", " TEMP "}},                                    // one entity, two requests
        {{"LINE", "SEWER"}, {"LINE", "Area-pline"}, {"LINE", "temp"}},            // one type: Region's boundaries
        {{"TEXT", "other"}, {"", "SEWER"}},                                        // typed and untyped mixed
        {{"LINE", "SEW*"}, {"TEXT", "temp"}},                                      // a wildcard keeps its own
        {{"LINE", "no such layer"}},
        {},
    };
    int answered = 0;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const std::vector<std::vector<cad::Entity>> got = SelectAllOnLayers(*b.doc, "TEST", cases[c]);
        ASSERT_EQ(got.size(), cases[c].size()) << "case " << c;
        for (std::size_t k = 0; k < cases[c].size(); ++k) {
            const LayerRequest& r = cases[c][k];
            const cad::SelectionFilter own =
                r.type.empty() ? cad::SelectionFilter{{8, r.layer}} : TypeOn(r.type, r.layer);
            EXPECT_EQ(got[k], SelectAll(*b.doc, "TEST", own)) << "case " << c << ", " << r.type << " on " << r.layer;
            answered += !got[k].empty();
        }
    }
    EXPECT_GE(answered, 14) << "requests that found something";
}

}  // namespace
}  // namespace talvo::attributes
