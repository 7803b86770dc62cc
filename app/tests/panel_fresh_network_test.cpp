// A network freshly drawn, every line still without data, checked by the
// first Edit as a second Edit checks it: a line drawn twice leaves the
// sewer layer and a line ending on another is marked, and the copy stays
// out of the network through the capture road.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "app/tests/fresh_town.h"

namespace talvo::app {
namespace {

using Marks = std::vector<std::tuple<int, double, double>>;

// Every error marker by its code and the point it marks, sorted.
Marks MarkersIn(cad::CadDoc& doc) {
    Marks out;
    for (const cad::Entity& e : doc.ModelSpace().Entities())
        if (e.Type() == "LINE" && common::SameName(e.Layer(), "ERROR")) {
            const cad::Line l(e);
            out.emplace_back(e.Color(), l.EndPoint().x, l.EndPoint().y);
        }
    std::sort(out.begin(), out.end());
    return out;
}

Marks OfCode(const Marks& all, int code) {
    Marks out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out), [&](const auto& m) { return std::get<0>(m) == code; });
    return out;
}

// Four lines in a row down to an outlet at (0,0), the third drawn a second
// time the other way round; a side line that ends in the middle of it.
void DrawRowWithCopy(testing::FreshTown& t, bool withSideLine) {
    t.Line({200, 0, 0}, {150, 0, 0});
    t.Line({150, 0, 0}, {100, 0, 0});
    t.Line({100, 0, 0}, {50, 0, 0});
    t.Line({50, 0, 0}, {0, 0, 0});
    t.Line({50, 0, 0}, {100, 0, 0});
    if (withSideLine) t.Line({75, 40, 0}, {75, 0, 0});
    t.Outlet({0, 0, 0}, "500");
}

TEST(FreshNetwork, TheFirstEditFindsWhatASecondEditFinds) {
    testing::FreshTown t("fresh-network-edit");
    DrawRowWithCopy(t, true);
    t.Click(Control::Start);
    t.Click(Control::Edit);

    // The copy drawn later leaves; the side line is marked where it ends on
    // the row, once from each line's turn.
    const std::vector<cad::Line> temp = t.LinesOn("TEMP");
    ASSERT_EQ(temp.size(), 1u) << t.reporter.log;
    EXPECT_EQ(temp[0].StartPoint(), (cad::Point3{50, 0, 0}));
    EXPECT_EQ(t.LinesOn("SEWER").size(), 5u);
    const Marks first = MarkersIn(t.doc);
    EXPECT_EQ(OfCode(first, 3), (Marks{{3, 75, 0}, {3, 75, 0}})) << t.reporter.log;

    // A second run finds the same crossing and no copy left to move.
    t.Click(Control::Edit);
    EXPECT_EQ(OfCode(MarkersIn(t.doc), 3), OfCode(first, 3));
    EXPECT_EQ(t.LinesOn("TEMP").size(), 1u);
    EXPECT_EQ(t.LinesOn("SEWER").size(), 5u);
}

TEST(FreshNetwork, ACopyStaysOffTheSewerLayerThroughTheCaptureRoad) {
    testing::FreshTown t("fresh-network-road");
    DrawRowWithCopy(t, false);
    for (Control c : {Control::Start, Control::Edit, Control::Match}) t.Click(c);
    EXPECT_EQ(t.LinesOn("SEWER").size(), 4u) << t.reporter.log;
    EXPECT_EQ(t.LinesOn("TEMP").size(), 1u) << t.reporter.log;
    // Set-lateral clears "TEMP"; the copy never comes back to the network.
    for (Control c : {Control::SetLateral, Control::Mhname}) t.Click(c);
    EXPECT_EQ(t.LinesOn("SEWER").size(), 4u) << t.reporter.log;
    EXPECT_TRUE(t.LinesOn("TEMP").empty()) << t.reporter.log;
    t.Click(Control::GetData);
    EXPECT_EQ(t.s.data.LineCount, 4) << t.reporter.log;
}

}  // namespace
}  // namespace talvo::app
