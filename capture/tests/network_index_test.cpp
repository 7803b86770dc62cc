// The network's own index against the selections it stands for.

#include "capture/network_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "capture/drawing_access.h"
#include "test_support/drawing_fixture.h"

namespace talvo::capture {
namespace {

// Answers each query twice, through the index and through the CAD selections, and takes the
// selections as the reference for both content and order.
struct Network {
    testing::DrawingBench b;
    std::vector<cad::Line> lines{cad::Line()};   // by position, [0] unused

    Network() {
        b.Line({0, 0, 0}, {10, 0, 0});
        b.Line({10, 0, 0}, {10, 10, 0});
        b.Line({10, 10, 5}, {0, 0, 2});
        b.Line({10, 0, 0}, {20, 0, 0}, "EDIT");
        b.Line({5, -5, 0}, {5, 5, 0});
        b.Line({3, 3, 0}, {3, 3, 0});
        // Starts 0.05 off the junction at (10, 0), and its layer name differs from "SEWER" in case
        // and by a trailing blank, yet it is expected to count as a line of that layer.
        b.Line({10.05, 0.05, 0}, {30, 0, 0}, "sewer ");
        b.Line({-4, 7, 0}, {-2, 9, 0});
        // The filter names only the entity type, so lines on "EDIT" get positions too. Positions
        // follow the order of drawing, which the literal {4, 7} further down relies on.
        for (const cad::Entity& e : model::SelectAll(*b.doc, "t", {{0, "LINE"}})) lines.emplace_back(e);
    }

    std::vector<std::int32_t> Positions(const std::vector<cad::Entity>& found) const {
        std::unordered_map<const cad::Record*, std::int32_t> at;
        for (std::size_t k = 1; k < lines.size(); ++k) at[lines[k].record()] = static_cast<std::int32_t>(k);
        std::vector<std::int32_t> out;
        // Lines are matched by their record, and at() throws for a found line without a position
        // instead of dropping it silently.
        for (const cad::Entity& e : found) out.push_back(at.at(e.record()));
        return out;
    }

    // The positions the selections of each layer find, each once, in order.
    template <class Select>
    std::vector<std::int32_t> OnLayers(const std::vector<std::string>& layers, Select select) const {
        std::vector<std::int32_t> out;
        for (const std::string& layer : layers)
            for (std::int32_t k : Positions(select(LinesOn(layer)))) out.push_back(k);
        std::sort(out.begin(), out.end());
        // unique() drops only adjacent repeats, hence the sort before it; the index must therefore
        // answer in ascending order as well.
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    // Every window and fence of the table, both ways.
    void ExpectSameAsSelections(NetworkIndex& index, const std::vector<std::string>& layers = {"SEWER"}) {
        // Includes windows shrunk to a point, one lying above the lines in Z, one that touches
        // nothing, and a last one whose first corner has the larger x.
        const std::pair<cad::Point3, cad::Point3> windows[] = {
            {{0, 0, 0}, {0, 0, 0}},         {{10, 0, 0}, {10, 0, 0}},     {{5, 0, 0}, {5, 0, 0}},
            {{9.5, -0.5, 0}, {10.5, 0.5, 0}}, {{2.5, 2.5, 0}, {3.5, 3.5, 0}}, {{-1, -1, 0}, {31, 11, 0}},
            {{6, 6, 9}, {8, 8, 9}},         {{-3, 8, 0}, {-3, 8, 0}},     {{15, 1, 0}, {16, 2, 0}},
            {{30, 0, 0}, {30, 0, 0}},       {{12, -3, 0}, {11, 4, 0}},
        };
        for (const auto& [c1, c2] : windows) {
            const auto plain = OnLayers(layers, [&](const cad::SelectionFilter& f) {
                return model::SelectCrossing(*b.doc, "t", c1, c2, f);
            });
            EXPECT_EQ(index.Crossing(c1, c2), plain) << c1.x << "," << c1.y << " " << c2.x << "," << c2.y;
        }
        const std::vector<cad::Point3> fences[] = {
            {{0, 0, 0}, {10, 0, 0}},   {{5, -5, 0}, {5, 5, 0}}, {{10, 10, 0}, {0, 0, 0}},
            {{-5, 8, 0}, {0, 8, 0}},   {{3, 3, 0}, {3, 3, 0}},  {{0, 5, 0}, {20, 5, 0}, {20, -5, 0}},
            {{40, 40, 0}, {50, 50, 0}},
        };
        for (const auto& fence : fences) {
            const auto plain =
                OnLayers(layers, [&](const cad::SelectionFilter& f) { return model::SelectFence(*b.doc, "t", fence, f); });
            EXPECT_EQ(index.Fence(fence), plain) << fence.front().x << "," << fence.front().y;
        }
    }
};

TEST(NetworkIndex, FindsWhatTheSelectionsFindAsLinesMoveAndLeaveTheLayer) {
    Network net;
    NetworkIndex index(*net.b.doc, net.lines, "SEWER");
    ASSERT_TRUE(index.Usable());
    net.ExpectSameAsSelections(index);

    // Edit turns a line, snaps an end, moves a duplicate off the layer and
    // brings a waiting line onto it.
    net.lines[1].SetStartPoint({10, 0, 0});
    net.lines[1].SetEndPoint({0, 0, 0});
    index.Moved(1);
    net.lines[7].SetStartPoint({10, 0, 0});
    index.Moved(7);
    net.lines[8].SetEndPoint({5, 0, 0});
    index.Moved(8);
    // No Moved() follows a change of layer, so the index has to give the right answer without
    // being told.
    net.lines[5].SetLayer("EDIT");
    net.lines[4].SetLayer("SEWER");
    net.ExpectSameAsSelections(index);
}

// Edit's crossing check takes the lines still waiting on "EDIT" as partners.
TEST(NetworkIndex, OverTwoLayersFindsWhatTheSelectionsOfBothFind) {
    Network net;
    const std::vector<std::string> layers{"SEWER", "EDIT"};
    NetworkIndex index(*net.b.doc, net.lines, layers);
    ASSERT_TRUE(index.Usable());
    net.ExpectSameAsSelections(index, layers);
    EXPECT_EQ(index.Fence({{15, -1, 0}, {15, 1, 0}}), (std::vector<std::int32_t>{4, 7}));

    // A copy moved to "TEMP" is no partner any more.
    net.b.doc->Layers().Add("TEMP");
    net.lines[4].SetLayer("TEMP");
    net.ExpectSameAsSelections(index, layers);
    EXPECT_EQ(index.Fence({{15, -1, 0}, {15, 1, 0}}), (std::vector<std::int32_t>{7}));
    // One wildcard name in the list is enough to make the whole index unusable.
    EXPECT_FALSE(NetworkIndex(*net.b.doc, net.lines, std::vector<std::string>{"SEWER", "ED*"}).Usable());
}

TEST(NetworkIndex, StandsAsideWhereTheSelectionReadsTheLayerOtherwise) {
    Network net;
    EXPECT_FALSE(NetworkIndex(*net.b.doc, net.lines, "SEW*").Usable());
    EXPECT_FALSE(NetworkIndex(*net.b.doc, net.lines, "Error").Usable());
}

}  // namespace
}  // namespace talvo::capture
