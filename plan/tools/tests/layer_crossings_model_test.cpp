// The entities of one type on one layer crossing a window, from lookups
// kept while random steps change the drawing through every way the host
// offers (blocks, text styles, erasures and their roll-back, the active
// space among them), are those a crossing selection of the drawing gives
// after each step: at random windows, at the corners of entities' boxes
// and over the whole town. A failure names the seed, the step's number and
// its name, the lookup and the window.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cad/geometry.h"
#include "cad/tests/drawing_steps.h"
#include "model/command_helpers.h"
#include "plan/tools/layer_crossings.h"

namespace talvo::plan {
namespace {

struct Kind {
    const char* type;
    const char* layer;
};
// The steps draw on the current layer ("0" at first) and move entities
// to the others.
constexpr Kind kKinds[] = {
    {"LINE", "0"},     {"LINE", "SEWER"},         {"TEXT", "0"},    {"TEXT", "area"}, {"INSERT", "0"},
    {"CIRCLE", "OFF"}, {"LWPOLYLINE", "Density"}, {"POLYLINE", "0"}};

std::string Handles(const std::vector<cad::Entity>& found) {
    std::string out;
    for (const cad::Entity& e : found) out += " " + e.HandleText();
    return out;
}

// The first window where a lookup parts from the drawing's selection;
// `found` counts the windows where they found something.
std::string CrossingsDiffer(std::vector<std::unique_ptr<LayerCrossings>>& lookups, cad::CadDoc& doc, std::mt19937& rng,
                            int& found) {
    std::uniform_real_distribution<double> x(-10, 210), y(-10, 160), size(0, 40);
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
        std::vector<std::pair<cad::Point3, cad::Point3>> windows{{{-1e4, -1e4, 0}, {1e4, 1e4, 0}}};
        for (int w = 0; w < 4; ++w) {
            const cad::Point3 a{x(rng), y(rng), 0};
            windows.push_back({a, {a.x + size(rng), a.y + size(rng), 0}});
        }
        // At the corners of some of the kind's entities, where a box kept
        // stale shows first.
        const std::vector<cad::Entity> all =
            model::SelectAll(doc, "fresh", model::TypeOn(kKinds[k].type, kKinds[k].layer));
        cad::BlockBoxCache blocks(doc.drawing());
        for (int c = 0; c < 3 && !all.empty(); ++c)
            if (const auto box = cad::RecordBox(
                    *all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(rng)].record(), blocks)) {
                windows.push_back({box->min, box->min});
                windows.push_back({box->max, box->max});
            }
        for (const auto& [c1, c2] : windows) {
            const std::vector<cad::Entity> fresh =
                model::SelectCrossing(doc, "fresh", c1, c2, model::TypeOn(kKinds[k].type, kKinds[k].layer));
            const std::vector<cad::Entity> kept = lookups[k]->Crossing(c1, c2);
            found += !fresh.empty();
            if (kept != fresh)
                return std::string(kKinds[k].type) + " on " + kKinds[k].layer + " crossing (" + cad::FormatReal(c1.x) +
                       ", " + cad::FormatReal(c1.y) + ")-(" + cad::FormatReal(c2.x) + ", " + cad::FormatReal(c2.y) +
                       "): kept" + Handles(kept) + ", the drawing" + Handles(fresh);
        }
    }
    return {};
}

void RunSequence(unsigned seed, int steps) {
    cad::test::RandomDrawing drawing(seed);
    cad::CadDoc& doc = drawing.doc();
    std::vector<std::unique_ptr<LayerCrossings>> lookups;
    for (std::size_t k = 0; k < std::size(kKinds); ++k)
        lookups.push_back(
            std::make_unique<LayerCrossings>(doc, "crossings " + std::to_string(k), kKinds[k].type, kKinds[k].layer));
    std::mt19937 asking(seed * 7919u + 11);
    int found = 0;
    ASSERT_EQ(CrossingsDiffer(lookups, doc, asking, found), "") << "seed " << seed << ", as furnished";
    const std::string fault = cad::test::RunSteps(drawing, seed, cad::test::SequenceSteps(steps),
                                                  [&] { return CrossingsDiffer(lookups, doc, asking, found); });
    EXPECT_EQ(fault, "");
    if (fault.empty()) EXPECT_GT(found, steps * 16) << "seed " << seed << ": the windows found little";
}

TEST(LayerCrossingsModel, AsTheDrawingsSelections_Seeds1To3) {
    for (unsigned seed = 1; seed <= 3; ++seed) RunSequence(seed, 400);
}

TEST(LayerCrossingsModel, AsTheDrawingsSelections_Seeds4To6) {
    for (unsigned seed = 4; seed <= 6; ++seed) RunSequence(seed, 400);
}

}  // namespace
}  // namespace talvo::plan
