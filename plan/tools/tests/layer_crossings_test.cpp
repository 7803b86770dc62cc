// The lines of one layer crossing a window, from a lookup of their own, are
// exactly those a crossing selection gives: same lines, same order, also
// while the drawing changes between windows.

#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

#include "cad/cad_errors.h"
#include "cad/entity_batch.h"
#include "plan/tools/layer_crossings.h"
#include "plan/tools/tests/tool_fixture.h"
#include "test_support/scratch_dir.h"

namespace talvo::plan {
namespace {

namespace fs = std::filesystem;
using testing::ToolBench;

const cad::SelectionFilter kSewerLines = model::TypeOn("LINE", "SEWER");

// Lines on the window's edges and corners, through it, beside it, shrunk to
// a point, on other layers (the same name in other case or with blanks
// around it), texts on the layer, paper space, erased: each window of the
// table answers as the selection does.
TEST(LayerCrossings, SameAsACrossingSelectionOnEdgesAndOtherLayers) {
    ToolBench b;
    b.doc->Layers().Add("other");
    b.Line({0, 0, 0}, {10, 0, 0});            // bottom edge of the window
    b.Line({10, 0, 0}, {20, 5, 0});           // starts on the corner
    b.Line({-5, 5, 0}, {15, 5, 0});           // through, both ends outside
    b.Line({10.000001, 0, 0}, {12, 3, 0});    // just beside
    b.Line({-3, 12, 0}, {12, -3, 0});         // across, ends outside
    b.Line({9, 11, 0}, {11, 9, 0});           // clips the corner (10, 10)
    b.Line({11, 11, 0}, {13, 9, 0});          // beside the corner, box meeting the window's
    b.Line({5, 5, 0}, {5, 5, 0});             // a point inside
    b.Line({10, 10, 0}, {10, 10, 0});         // a point on the corner
    b.Line({2, 2, 0}, {8, 8, 0}, "other");
    b.Line({3, 3, 0}, {7, 7, 0}, "sewer");
    b.Line({4, 4, 0}, {6, 6, 0}, " SEWER ");
    b.Text("on the layer", {5, 5, 0}, "SEWER");
    cad::Line paper = b.doc->PaperSpace().AddLine({0, 0, 0}, {10, 10, 0});
    paper.SetLayer("SEWER");
    cad::Entity(b.Line({1, 9, 0}, {9, 1, 0})).Erase();
    b.Line({0, 10, 0}, {0, 20, 0});           // from the corner (0, 10) upwards

    LayerCrossings lookup(*b.doc, "TEST2", "LINE", "SEWER");
    struct Window {
        cad::Point3 c1, c2;
    };
    const Window windows[] = {
        {{0, 0, 0}, {10, 10, 0}},   {{10, 10, 0}, {0, 0, 0}},      {{10, 0, 0}, {0, 10, 0}},
        {{5, 5, 0}, {5, 5, 0}},     {{10, 10, 0}, {10, 10, 0}},    {{10, 0, 0}, {10, 0, 0}},
        {{-1, -1, 0}, {-0.5, -0.5, 0}}, {{10.5, 10.5, 0}, {11, 11, 0}}, {{-100, -100, 0}, {100, 100, 0}},
        {{0, 10, 5}, {0, 30, -5}},  {{0, -0.5, 0}, {20, 0, 0}},
    };
    for (const Window& w : windows) {
        const std::vector<cad::Entity> expected = model::SelectCrossing(*b.doc, "TEST2", w.c1, w.c2, kSewerLines);
        EXPECT_EQ(lookup.Crossing(w.c1, w.c2), expected)
            << w.c1.x << "," << w.c1.y << " to " << w.c2.x << "," << w.c2.y;
    }
    EXPECT_FALSE(lookup.Crossing({0, 0, 0}, {10, 10, 0}).empty());
    EXPECT_THROW(lookup.Crossing({std::nan(""), 0, 0}, {1, 1, 0}), cad::InvalidInput);
    EXPECT_THROW(lookup.Crossing({0, 0, 0}, {1, INFINITY, 0}), cad::InvalidInput);
}

// Set Sheet moves lines to another layer and writes their data between its
// windows, and draws grid lines and texts; any edit of a line may come
// between two windows. Each window answers as a fresh selection does.
TEST(LayerCrossings, SameAsACrossingSelectionWhileTheDrawingChanges) {
    ToolBench b;
    b.doc->Layers().Add("EDIT");
    b.doc->Layers().Add("GRID");
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> at(0, 50);
    auto point = [&] { return cad::Point3{at(rng), at(rng), 0}; };
    std::vector<cad::Line> lines;
    for (int k = 0; k < 300; ++k) lines.push_back(b.Net(point(), point(), k + 1, "", "", k % 6 == 0 ? "EDIT" : "SEWER"));
    LayerCrossings lookup(*b.doc, "TEST2", "LINE", "SEWER");
    auto line = [&](int k) { return lines[(k * 37) % lines.size()]; };
    struct Change {
        const char* what;
        std::function<void(int)> apply;
    };
    const Change changes[] = {
        {"moved to EDIT", [&](int k) { line(k).SetLayer("EDIT"); }},
        {"moved to SEWER", [&](int k) { line(k + 1).SetLayer("SEWER"); }},
        {"start moved", [&](int k) { line(k).SetStartPoint(point()); }},
        {"end moved", [&](int k) { line(k + 2).SetEndPoint(point()); }},
        {"erased", [&](int k) { cad::Entity(line(k + 3)).Erase(); }},
        {"data written", [&](int k) { b.SetLinkText(line(k), 11, "A1"); }},
        {"sewer line added", [&](int k) { lines.push_back(b.Net(point(), point(), 1000 + k)); }},
        {"grid line and text added",
         [&](int) {
             b.Line(point(), point(), "GRID");
             b.Text("G", point(), "GRID");
         }},
        {"line added, then moved to SEWER",
         [&](int) {
             cad::Line l = b.Line(point(), point(), "GRID");
             l.SetLayer("SEWER");
             l.SetEndPoint(point());
         }},
        {"change naming no entity",
         [&](int) {
             // A switch: setting the space the drawing is in already changes nothing.
             b.doc->SetActiveSpace(b.doc->ActiveSpace() == cad::ActiveSpaceKind::ModelSpace
                                       ? cad::ActiveSpaceKind::PaperSpace
                                       : cad::ActiveSpaceKind::ModelSpace);
         }},
        {"nothing", [](int) {}},
    };
    int nonEmpty = 0;
    for (int k = 0; k < 220; ++k) {
        const Change& c = changes[k % std::size(changes)];
        c.apply(k);
        const double x = at(rng), y = at(rng);
        const cad::Point3 c1{x - 4, y - 3, 0}, c2{x + 4, y + 3, 0};
        const std::vector<cad::Entity> expected = model::SelectCrossing(*b.doc, "TEST3", c1, c2, kSewerLines);
        EXPECT_EQ(lookup.Crossing(c1, c2), expected) << "after " << c.what << ", at " << x << ", " << y;
        nonEmpty += !expected.empty();
    }
    EXPECT_GT(nonEmpty, 150);
    // The listed changes were followed one by one; only those naming no
    // entity had the layer gathered anew.
    EXPECT_EQ(lookup.Gathered(), 1 + 220 / int(std::size(changes)));
}

// Lines moved over and over, many more times than the layer holds lines:
// each move takes a line out and puts it back; what was taken out is let
// go by gathering the layer anew, and the answers stay those of the
// selection before and after.
TEST(LayerCrossings, SameAsACrossingSelectionWhenMovesOutnumberTheLines) {
    ToolBench b;
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> at(0, 30);
    auto point = [&] { return cad::Point3{at(rng), at(rng), 0}; };
    std::vector<cad::Line> lines;
    for (int k = 0; k < 100; ++k) lines.push_back(b.Line(point(), point()));
    LayerCrossings lookup(*b.doc, "TEST2", "LINE", "SEWER");
    for (int k = 0; k < 6000; ++k) {
        lines[std::size_t(k) % lines.size()].SetStartPoint(point());
        if (k % 20 != 0) continue;
        const cad::Point3 c{at(rng), at(rng), 0};
        const cad::Point3 c1{c.x - 2, c.y - 2, 0}, c2{c.x + 2, c.y + 2, 0};
        EXPECT_EQ(lookup.Crossing(c1, c2), model::SelectCrossing(*b.doc, "TEST3", c1, c2, kSewerLines)) << "move " << k;
    }
    EXPECT_GT(lookup.Gathered(), 1);
}

// Lines as a drawing holds them after it is opened (kept as the text read)
// or after a batch made them (packed) are read for their layer without
// being split; they answer as the selection does, other layers included.
TEST(LayerCrossings, SameAsACrossingSelectionOnLinesReadOrPacked) {
    ToolBench made;
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> at(0, 40);
    const char* layers[] = {"SEWER", "other", " SEWER ", "sewer"};
    for (int k = 0; k < 200; ++k)
        made.Line({at(rng), at(rng), 0}, {at(rng), at(rng), 0}, layers[k % 4]);
    const fs::path path = ::talvo::scratch::Root() / "layer-crossings-read.dxf";
    made.doc->SaveAs(path);

    ToolBench b;
    b.doc = &b.app.Open(path);
    cad::EntityBatch batch(b.doc->ModelSpace());
    for (int k = 0; k < 200; ++k) batch.AddLine({at(rng), at(rng), 0}, {at(rng), at(rng), 0}, batch.Layer(layers[k % 4]), 256);
    LayerCrossings lookup(*b.doc, "TEST2", "LINE", "SEWER");
    int nonEmpty = 0;
    for (int k = 0; k < 200; ++k) {
        const double x = at(rng), y = at(rng);
        const cad::Point3 c1{x - 1.5, y - 1.5, 0}, c2{x + 1.5, y + 1.5, 0};
        const std::vector<cad::Entity> expected = model::SelectCrossing(*b.doc, "TEST3", c1, c2, kSewerLines);
        EXPECT_EQ(lookup.Crossing(c1, c2), expected) << x << ", " << y;
        nonEmpty += !expected.empty();
    }
    EXPECT_GT(nonEmpty, 100);
}

}  // namespace
}  // namespace talvo::plan
