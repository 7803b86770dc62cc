// The texts of a layer near a point, from the layer's own index, are
// exactly those a crossing selection gives: same texts, same order, also
// while the drawing changes.

#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

#include "cad/cad_errors.h"
#include "cad/entity_batch.h"
#include "cad/record_fields.h"
#include "cad/tests/unnoted_edit.h"
#include "plan/tools/layer_crossings.h"
#include "plan/tools/tests/tool_fixture.h"
#include "test_support/scratch_dir.h"

namespace talvo::plan {
namespace {

namespace fs = std::filesystem;
using testing::ToolBench;

// Checks `windows` random squares of half-side `half` against a crossing
// selection of the texts on MH-TEXT; gives how many found any text.
int CompareWindowsWithASelection(LayerCrossings& near, ToolBench& b, std::mt19937& rng,
                                 std::uniform_real_distribution<double>& at, int windows, double half) {
    const cad::SelectionFilter filter = model::TypeOn("TEXT", "MH-TEXT");
    int nonEmpty = 0;
    for (int k = 0; k < windows; ++k) {
        const double x = at(rng), y = at(rng);
        const cad::Point3 c1{x - half, y - half, 0}, c2{x + half, y + half, 0};
        const std::vector<cad::Entity> expected = model::SelectCrossing(*b.doc, "TEST2", c1, c2, filter);
        EXPECT_EQ(near.Crossing(c1, c2), expected) << x << ", " << y;
        nonEmpty += !expected.empty();
    }
    return nonEmpty;
}

TEST(LayerTexts, SameAsACrossingSelectionPerWindow) {
    ToolBench b;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> at(0, 60), turn(0, 6.3);
    for (int k = 0; k < 400; ++k) {
        cad::Text t = b.Text("T" + std::to_string(k), {at(rng), at(rng), 0}, k % 5 == 0 ? "other" : "MH-TEXT");
        if (k % 3 == 0) t.SetRotation(turn(rng));
        if (k % 7 == 0) t.SetHeight(0.2);
        if (k % 11 == 0) cad::Entity(t).Erase();
    }
    for (int k = 0; k < 50; ++k) b.Line({at(rng), at(rng), 0}, {at(rng), at(rng), 0}, "MH-TEXT");
    b.Text("upper case layer", {30, 30, 0}, "mh-text");
    LayerCrossings near(*b.doc, "NEAR_TEXTS", "TEXT", "MH-TEXT");
    EXPECT_GT(CompareWindowsWithASelection(near, b, rng, at, 300, 1), 50);
    EXPECT_THROW(near.Crossing({std::nan(""), 0, 0}, {1, 1, 0}), cad::InvalidInput);
}

// Get Mh colours the texts it takes, marks the lines it finds none for and
// writes the lines' data while it asks; the texts kept aside must still
// answer as a fresh crossing selection does. Paper space texts and texts
// of a layer named with blanks around it are told apart as the selection
// tells them.
TEST(LayerTexts, SameAsACrossingSelectionWhileTheDrawingChanges) {
    ToolBench b;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> at(0, 40);
    std::vector<cad::Text> texts;
    for (int k = 0; k < 300; ++k) texts.push_back(b.Text("M" + std::to_string(k), {at(rng), at(rng), 0}, "MH-TEXT"));
    b.Text("blanks", {20, 20, 0}, " MH-TEXT ");
    cad::Text paper = b.doc->PaperSpace().AddText("paper", {20, 20, 0}, 1);
    paper.SetLayer("MH-TEXT");
    LayerCrossings near(*b.doc, "NEAR_TEXTS", "TEXT", "MH-TEXT");
    const cad::SelectionFilter filter = model::TypeOn("TEXT", "MH-TEXT");
    struct Change {
        const char* what;
        std::function<void(int)> apply;
    };
    const Change changes[] = {
        {"coloured", [&](int k) { texts[k % texts.size()].SetColor(120); }},
        {"erased", [&](int k) { cad::Entity(texts[(7 * k) % texts.size()]).Erase(); }},
        {"marker added", [&](int) { b.Text("marker", {at(rng), at(rng), 0}, "ERROR"); }},
        {"line added", [&](int) { b.Line({at(rng), at(rng), 0}, {at(rng), at(rng), 0}, "SEWER"); }},
    };
    int nonEmpty = 0;
    for (int k = 0; k < 200; ++k) {
        const Change& c = changes[k % std::size(changes)];
        c.apply(k);
        const double x = at(rng), y = at(rng);
        const cad::Point3 c1{x - 1.5, y - 1.5, 0}, c2{x + 1.5, y + 1.5, 0};
        const std::vector<cad::Entity> expected = model::SelectCrossing(*b.doc, "TEST2", c1, c2, filter);
        EXPECT_EQ(near.Crossing(c1, c2), expected) << "after a text " << c.what << " at " << x << ", " << y;
        nonEmpty += !expected.empty();
    }
    EXPECT_GT(nonEmpty, 50);
    const cad::Point3 middle1{19, 19, 0}, middle2{21, 21, 0};
    EXPECT_EQ(near.Crossing(middle1, middle2), model::SelectCrossing(*b.doc, "TEST3", middle1, middle2, filter));
}

// The outlines are kept from the gathering: texts of every shape the
// outline reads (own width, style, alignment, turn, seen from below, a
// point that is not a number) answer as a crossing selection does, also
// after they are coloured.
TEST(LayerTexts, KeptOutlinesOfTextsOfEveryShapeAnswerAsACrossingSelection) {
    struct Shape {
        const char* what;
        std::function<void(cad::Drawing&, cad::Record&)> apply;
    };
    const Shape shapes[] = {
        {"plain", [](cad::Drawing&, cad::Record&) {}},
        {"own width", [](cad::Drawing& d, cad::Record& r) { cad::SetFieldReal(d, r, 41, 3.5); }},
        {"style without a table entry", [](cad::Drawing& d, cad::Record& r) { cad::SetFieldText(d, r, 7, "NOSUCH"); }},
        {"aligned right and up", [](cad::Drawing& d, cad::Record& r) {
             cad::SetFieldInt(d, r, 72, 2);
             cad::SetFieldInt(d, r, 73, 3);
             const cad::Point3 at = cad::FieldPoint(r, 10).value_or(cad::Point3{});
             cad::SetFieldPoint(d, r, 11, {at.x + 2, at.y + 1, 0});
         }},
        {"turned", [](cad::Drawing& d, cad::Record& r) { cad::SetFieldReal(d, r, 50, 137); }},
        {"seen from below", [](cad::Drawing& d, cad::Record& r) { cad::SetFieldReal(d, r, 230, -1); }},
        {"seen from below and turned", [](cad::Drawing& d, cad::Record& r) {
             cad::SetFieldReal(d, r, 230, -1);
             cad::SetFieldReal(d, r, 50, 40);
         }},
        {"height not a number", [](cad::Drawing& d, cad::Record& r) { cad::SetFieldText(d, r, 40, "nan"); }},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        ToolBench b;
        std::mt19937 rng(23);
        std::uniform_real_distribution<double> at(0, 30);
        std::vector<cad::Text> texts;
        for (int k = 0; k < 120; ++k) {
            cad::Text t = b.Text("S" + std::to_string(k), {at(rng), at(rng), 0}, "MH-TEXT");
            if (k % 2 == 0) shape.apply(cad::test::UnnotedEdit::DrawingOf(*b.doc), cad::test::UnnotedEdit::RecordOf(t));
            texts.push_back(t);
        }
        LayerCrossings near(*b.doc, "NEAR_TEXTS", "TEXT", "MH-TEXT");
        for (std::size_t k = 0; k < texts.size(); k += 3) texts[k].SetColor(120);
        EXPECT_GT(CompareWindowsWithASelection(near, b, rng, at, 150, 1.5), 20);
    }
}

// Texts as a drawing holds them after it is opened (kept as the text read)
// or after a batch made them (packed) are read for their space and layer
// without being split; they must answer as a crossing selection does, the
// other layer, paper space and blanks around the layer's name included.
TEST(LayerTexts, SameAsACrossingSelectionOnTextsReadOrPacked) {
    ToolBench made;
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> at(0, 40);
    const char* layers[] = {"MH-TEXT", "other", " MH-TEXT ", "mh-text"};
    for (int k = 0; k < 200; ++k) made.Text("R" + std::to_string(k), {at(rng), at(rng), 0}, layers[k % 4]);
    cad::Text paper = made.doc->PaperSpace().AddText("paper", {20, 20, 0}, 1);
    paper.SetLayer("MH-TEXT");
    const fs::path path = ::talvo::scratch::Root() / "near-texts-read.dxf";
    made.doc->SaveAs(path);

    ToolBench b;
    b.doc = &b.app.Open(path);
    cad::EntityBatch batch(b.doc->ModelSpace());
    cad::EntityBatch::TextLook look;
    look.layer = batch.Layer("MH-TEXT");
    for (int k = 0; k < 200; ++k) batch.AddText("P" + std::to_string(k), {at(rng), at(rng), 0}, look);
    look.layer = batch.Layer("other");
    for (int k = 0; k < 50; ++k) batch.AddText("O" + std::to_string(k), {at(rng), at(rng), 0}, look);

    LayerCrossings near(*b.doc, "NEAR_TEXTS", "TEXT", "MH-TEXT");
    const cad::SelectionFilter filter = model::TypeOn("TEXT", "MH-TEXT");
    int nonEmpty = 0;
    for (int k = 0; k < 200; ++k) {
        const double x = at(rng), y = at(rng);
        const cad::Point3 c1{x - 1.5, y - 1.5, 0}, c2{x + 1.5, y + 1.5, 0};
        const std::vector<cad::Entity> expected = model::SelectCrossing(*b.doc, "TEST2", c1, c2, filter);
        EXPECT_EQ(near.Crossing(c1, c2), expected) << x << ", " << y;
        nonEmpty += !expected.empty();
    }
    EXPECT_GT(nonEmpty, 50);
}

}  // namespace
}  // namespace talvo::plan
