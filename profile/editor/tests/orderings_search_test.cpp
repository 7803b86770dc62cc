// Path orderings for the profile sheets and the profile search on small
// record networks.

#include <gtest/gtest.h>

#include <map>

#include "engine/commands.h"
#include "test_support/engine_fixture.h"
#include "profile/editor/path_orderings.h"
#include "profile/editor/profile_search.h"

namespace talvo::profile::editor {
namespace {

using engine::testing::Project;

// Three laterals meeting at one junction: "B2" 1 -> 2 -> 6 (the outlet
// line), "A10" 3 and "A2" 4 -> 5 entering it.
struct Laterals : ::testing::Test {
    Project p;
    std::vector<std::string> messages;
    // The returned callback keeps a pointer to the fixture and copies each text into `messages`,
    // so a test can read them after the ordering has returned.
    SheetMessage Msg() {
        return [this](std::string_view t) { messages.emplace_back(t); };
    }
    void SetUp() override {
        p.Add({0, 100, 0, 50, 101, 100.5, 0.1, "", "", "M1", "M2", "B2"});
        p.Add({0, 50, 0, 0, 100.5, 100, 0.1, "", "", "M2", "J", "B2"});
        p.Add({-50, 0, 0, 0, 100.5, 100, 0.1, "", "", "M3", "J", "A10"});
        p.Add({50, 50, 50, 0, 100.8, 100.4, 0.1, "", "", "M4", "M5", "A2"});
        p.Add({50, 0, 0, 0, 100.4, 100, 0.1, "", "", "M5", "J", "A2"});
        p.Add({0, 0, 0, -50, 100, 99.5, 0.1, "", "", "J", "O", "B2"});
        ASSERT_TRUE(engine::Solve(p.data, p.mem.services).completed);
    }
    // Reads the path table in its current order, rows 1 to PathCount, and gives the trimmed
    // lateral name of each row's head line.
    std::vector<std::string> HeadNames() {
        std::vector<std::string> names;
        for (std::int32_t r = 1; r <= p.data.PathCount; ++r)
            names.emplace_back(p.Line(p.data.PathTable[static_cast<std::size_t>(r)].Head).LatName.Trimmed());
        return names;
    }
};

TEST_F(Laterals, LateralOrderIsCharacterOrderAndTheSheetsFollow) {
    OrderPathsByLateral(p.engine, Msg());
    const std::vector<std::string> names = HeadNames();
    // "A10" comes before "A2" because the second characters decide, '1' before '2'; an order by
    // number would swap them.
    EXPECT_EQ(names, (std::vector<std::string>{"A10", "A2", "B2"}));
    for (std::int32_t r = 1; r <= p.data.PathCount; ++r) {
        const model::PathRow& row = p.data.PathTable[static_cast<std::size_t>(r)];
        // Row numbers are stored twice, in the table and in each line's Path, so a reordering has
        // to renumber the lines as well. FirstPos is a position, not a line, and is turned into
        // one through PosLine.
        EXPECT_EQ(p.Link(row.Head).Path, r);
        EXPECT_EQ(p.Link(row.End).Path, r);
        EXPECT_EQ(p.Link(p.Link(row.FirstPos).PosLine).Path, r) << "sheets laid out in the new order";
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(Laterals, DepthOrderTakesTheLowestArrivalAsMainAndSortsByEndInvert) {
    p.Line(2).InvDown = 10.20f;
    p.Line(3).InvDown = 10.05f;
    p.Line(5).InvDown = 10.30f;
    p.Line(6).LatName = "OUT";   // no lateral name carries the main line on
    OrderPathsByDepth(p.engine, Msg());
    EXPECT_EQ(p.Link(6).Up, 3) << "the arrival at 10.05";
    // Ascending end inverts; equal ones keep their order.
    float last = -1e9f;
    for (std::int32_t r = 1; r <= p.data.PathCount; ++r) {
        const float inv = p.Line(p.data.PathTable[static_cast<std::size_t>(r)].End).InvDown;
        EXPECT_GE(inv, last);
        last = inv;
    }
    EXPECT_GE(p.data.SheetCount, 1);
}

TEST_F(Laterals, EqualInvertsLeaveTheMainUpstreamLine) {
    // Read before the ordering: with all three arrivals at 10.0 none is lower than the others, so
    // whichever line Solve linked has to stay.
    const std::int32_t up = p.Link(6).Up;
    p.Line(2).InvDown = p.Line(3).InvDown = p.Line(5).InvDown = 10.0f;
    OrderPathsByDepth(p.engine, Msg());
    EXPECT_EQ(p.Link(6).Up, up);
}

// ---- search ------------------------------------------------------------------

struct Search : Laterals {
    std::map<std::int32_t, int> colours;
    // An entry holding nullopt is a package without a number; a line missing from the map has no
    // package at all.
    std::map<std::int32_t, std::optional<double>> packages;
    LineEntityInfo Entities() {
        LineEntityInfo e;
        e.colour = [this](std::int32_t l) -> std::optional<int> {
            auto it = colours.find(l);
            return it == colours.end() ? std::nullopt : std::optional<int>(it->second);
        };
        // Gives nullopt in both of those cases; only `hasPackage` tells them apart.
        e.packageNumber = [this](std::int32_t l) -> std::optional<double> {
            auto it = packages.find(l);
            return it == packages.end() ? std::nullopt : it->second;
        };
        e.hasPackage = [this](std::int32_t l) { return packages.count(l) > 0; };
        return e;
    }
    // Runs one query and reduces each entry to its line number, in the order of the entries. The
    // first condition is off unless a test passes one.
    std::vector<std::int32_t> Lines(SearchFilter2 f2, std::string v, SearchFilter1 f1 = SearchFilter1::None,
                                    std::string v1 = " ") {
        SearchQuery q;
        q.filter1 = f1;
        q.filter1Text = std::move(v1);
        q.filter2 = f2;
        q.filter2Text = std::move(v);
        std::vector<std::int32_t> lines;
        for (const std::string& e : RunSearch(p.data, q, Entities()).entries) lines.push_back(EntryLine(e));
        return lines;
    }
};

using L = std::vector<std::int32_t>;

TEST_F(Search, ManholeNames) {
    EXPECT_EQ(Lines(SearchFilter2::ManholeName, " m2 "), L{2});
    EXPECT_EQ(Lines(SearchFilter2::ManholeName, "O"), L{6}) << "the outlet line by its downstream end";
    EXPECT_EQ(Lines(SearchFilter2::ManholeName, "J"), L{6}) << "an inner end lists the line starting there";
    SearchQuery q;
    // `filter2` keeps its default here, so the expected entry also holds that default to the
    // manhole name search.
    q.filter2Text = "M2";
    const SearchResult r = RunSearch(p.data, q, Entities());
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0], "M2              | 2");
}

TEST_F(Search, ThresholdsAndEntries) {
    p.Line(1).Len = 45;
    p.Line(2).GrUp = p.Line(2).InvUp + 1.5f;
    EXPECT_EQ(Lines(SearchFilter2::LengthAbove, "45").size(), 6u) << "equal lengths are listed";
    EXPECT_EQ(Lines(SearchFilter2::LengthBelow, "45"), L{1});
    for (std::int32_t l : Lines(SearchFilter2::DepthBelow, "1.5")) EXPECT_NE(l, 2);
    for (std::int32_t l : Lines(SearchFilter2::DropAbove, "-100")) EXPECT_NE(l, 6) << "never the outlet";
    // The text is not used, and the result is one entry for each of the three lateral names, not
    // one for each line.
    EXPECT_EQ(Lines(SearchFilter2::Lateral, "ignored").size(), 3u);
    EXPECT_TRUE(Lines(SearchFilter2::None, "").empty());
}

TEST_F(Search, ChangeDiaListsADownstreamLineOnce) {
    for (std::int32_t l = 1; l <= 5; ++l) p.Line(l).Dia = 200;
    p.Line(6).Dia = 400;
    EXPECT_EQ(Lines(SearchFilter2::ChangeDia, ""), L{6});
}

TEST_F(Search, SecondConditionOnColourAndPackage) {
    colours = {{1, 3}, {2, 5}, {4, 3}};
    packages = {{1, 3.0}, {2, std::nullopt}};
    EXPECT_EQ(Lines(SearchFilter2::None, "", SearchFilter1::Color, "3"), (L{1, 4}));
    EXPECT_EQ(Lines(SearchFilter2::None, "", SearchFilter1::Package, "3"), (L{1}));
}

TEST_F(Search, PanelStepsAndSummarises) {
    SearchPanel panel;
    panel.query.filter2 = SearchFilter2::DepthAbove;
    panel.query.filter2Text = "-100";
    const std::int32_t first = panel.Find(p.data, Entities());
    EXPECT_EQ(first, EntryLine(panel.entries.front()));
    // Twenty steps are more than the six lines can give entries, so a selection that wrapped round
    // or ran past the end would show.
    for (int k = 0; k < 20; ++k) panel.FindNext();
    EXPECT_EQ(panel.selected, static_cast<int>(panel.entries.size()) - 1) << "stays on the last";
    EXPECT_EQ(SearchInfoText({}), "Count: 0\nMin: 0\nMax: 0");
    // The values before the bar are compared as numbers: as text, 10.20 would sort below 2.50.
    // Trailing zeros are dropped.
    EXPECT_EQ(SearchInfoText({" 10.20          |1", " 2.50          |2", " 3.00          |3"}),
              "Count: 3\nMin: 2.5\nMax: 10.2");
    engine::RecordingErrorMarks marks;
    // Only the first entry names an existing line: 999 is beyond the network and "z" has no bar,
    // so both are passed over without a marker.
    MarkSearchResult(p.data, {"x |2", "y |999", "z"}, marks);
    EXPECT_EQ(marks.clears, 1);
    ASSERT_EQ(marks.markers.size(), 1u);
    EXPECT_EQ(marks.markers[0].code, 8);
    // Choosing another filter empties the old list, and stepping through an empty list gives 0,
    // which is no line.
    panel.ChooseFilter2(SearchFilter2::Lateral);
    EXPECT_TRUE(panel.entries.empty());
    EXPECT_EQ(panel.FindNext(), 0);
}

}  // namespace
}  // namespace talvo::profile::editor
