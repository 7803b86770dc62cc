// A lookup kept over a drawing while random steps change it answers as the
// drawing's own selections (LookupWay::PerQuestion) after each step: inside
// polygons, along fences and in windows, for texts, references and lines of
// a few layers and blocks. A failure names the seed, the step's number and
// its name, and the question.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "attributes/plan_lookup.h"
#include "cad/tests/drawing_steps.h"

namespace talvo::attributes {
namespace {

std::string Handles(const std::vector<cad::Entity>& found) {
    std::string out;
    for (const cad::Entity& e : found) out += " " + e.HandleText();
    return out;
}

const std::vector<LookupKind>& Kinds() {
    static const std::vector<LookupKind> kinds{
        {{{0, "TEXT"}, {8, "SEWER"}}, "k0"},
        {{{0, "TEXT"}, {8, " area,Density"}}, "k1"},
        {{{0, "INSERT"}, {2, "B1"}}, "k2"},
        {{{0, "INSERT"}, {2, "B2,B3"}}, "k3"},
        {{{0, "LINE"}, {8, "SEWER"}}, "k4"},
        {{{0, "LWPOLYLINE,POLYLINE"}}, "k5"},
        {{{0, "CIRCLE"}, {8, "OFF"}}, "k6"},
        {{{0, "TEXT"}, {8, "SEW*"}}, "k7"},   // a wildcard: asked of the drawing
    };
    return kinds;
}

// The questions of one check: polygons (a square, an L, one astride many
// entities), fences of two and of several legs, windows and windows shrunk
// to a point at corners of entities.
std::string AnswersDiffer(PlanLookup& kept, PlanLookup& asked, cad::CadDoc& doc, std::mt19937& rng) {
    std::uniform_real_distribution<double> x(-10, 210), y(-10, 160), size(2, 80);
    auto ask = [&](const std::string& question, const std::function<std::vector<cad::Entity>(PlanLookup&, std::size_t)>& q)
        -> std::string {
        for (std::size_t k = 0; k < Kinds().size(); ++k) {
            const std::string a = Handles(q(kept, k)), b = Handles(q(asked, k));
            if (a != b) return question + ", kind " + Kinds()[k].setName + ": kept" + a + ", the drawing" + b;
        }
        return {};
    };
    for (int round = 0; round < 3; ++round) {
        const cad::Point3 a{x(rng), y(rng), 0};
        const double w = size(rng), h = size(rng);
        const std::vector<cad::Point3> square{a, {a.x + w, a.y, 0}, {a.x + w, a.y + h, 0}, {a.x, a.y + h, 0}};
        const std::vector<cad::Point3> ell{a,
                                           {a.x + w, a.y, 0},
                                           {a.x + w, a.y + h / 3, 0},
                                           {a.x + w / 3, a.y + h / 3, 0},
                                           {a.x + w / 3, a.y + h, 0},
                                           {a.x, a.y + h, 0}};
        const std::vector<cad::Point3> fence{a, {a.x + w, a.y + h / 2, 0}, {a.x + w / 2, a.y + h, 0}};
        const cad::Point3 c1{x(rng), y(rng), 0}, c2{c1.x + size(rng) / 4, c1.y + size(rng) / 4, 0};
        for (const auto& [name, fault] :
             {std::pair{"inside a square", ask("inside a square", [&](PlanLookup& l, std::size_t k) { return l.Inside(k, square); })},
              {"inside an L", ask("inside an L", [&](PlanLookup& l, std::size_t k) { return l.Inside(k, ell); })},
              {"along a fence", ask("along a fence", [&](PlanLookup& l, std::size_t k) { return l.Fence(k, fence); })},
              {"along one leg",
               ask("along one leg", [&](PlanLookup& l, std::size_t k) { return l.Fence(k, {fence[0], fence[1]}); })},
              {"in a window", ask("in a window", [&](PlanLookup& l, std::size_t k) { return l.Crossing(k, c1, c2); })}})
            if (!fault.empty()) return fault;
    }
    // At the corners of entities' boxes, where a box kept stale first shows.
    std::uniform_int_distribution<std::size_t> pick(0, doc.drawing().entities.size() - 1);
    for (int k = 0; k < 6; ++k) {
        const cad::Record& r = *doc.drawing().entities[pick(rng)];
        cad::BlockBoxCache blocks(doc.drawing());
        const std::optional<cad::Box3> b = r.erased ? std::nullopt : cad::RecordBox(r, blocks);
        if (!b) continue;
        for (const cad::Point3& p : {b->min, b->max}) {
            const std::string fault =
                ask("at a corner", [&](PlanLookup& l, std::size_t kind) { return l.Crossing(kind, p, p); });
            if (!fault.empty()) return fault;
        }
    }
    return {};
}

void RunSequence(unsigned seed, int steps) {
    cad::test::RandomDrawing drawing(seed);
    cad::CadDoc& doc = drawing.doc();
    PlanLookup kept(doc, Kinds(), LookupWay::Shared);
    PlanLookup asked(doc, Kinds(), LookupWay::PerQuestion);
    std::mt19937 asking(seed * 7919u + 5);
    ASSERT_EQ(AnswersDiffer(kept, asked, doc, asking), "") << "seed " << seed << ", as furnished";
    const std::string fault = cad::test::RunSteps(drawing, seed, cad::test::SequenceSteps(steps),
                                                  [&] { return AnswersDiffer(kept, asked, doc, asking); });
    EXPECT_EQ(fault, "");
}

TEST(PlanLookupModel, KeptAnswersAsTheDrawingsSelections_Seeds1To3) {
    for (unsigned seed = 1; seed <= 3; ++seed) RunSequence(seed, 700);
}

TEST(PlanLookupModel, KeptAnswersAsTheDrawingsSelections_Seeds4To6) {
    for (unsigned seed = 4; seed <= 6; ++seed) RunSequence(seed, 700);
}

}  // namespace
}  // namespace talvo::attributes
