// "Update DWG": the chain order, the lines drawn anew with all their data,
// and a drawing that is put back whole when the run cannot finish.

#include <functional>

#include <gtest/gtest.h>

#include "plan/tools/tests/tool_fixture.h"
#include "plan/tools/update_drawing.h"

namespace talvo::plan {
namespace {

using testing::ToolBench;

// The vectors are indexed by address, so element 0 is filler and a case with n lines has n + 1
// elements.
TEST(ChainOrder, ChainsByDescendingKeyEachFromItsDownstreamEnd) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> down, up;
        std::vector<std::string> keys;
        std::vector<std::int32_t> order;   // empty: refused
    };
    const std::vector<Case> cases{
        // Outlet 1 continues into 2; 3 joins from the side.
        {"side branch key first", {0, 0, 1, 1}, {0, 2, 0, 0}, {"", "01", "x", "02"}, {0, 3, 1, 2}},
        {"outlet key first", {0, 0, 1, 1}, {0, 2, 0, 0}, {"", "03", "x", "02"}, {0, 1, 2, 3}},
        {"equal keys by address", {0, 0, 0}, {0, 0, 0}, {"", "k", "k"}, {0, 1, 2}},
        {"character codes: a above B", {0, 0, 0}, {0, 0, 0}, {"", "B", "a"}, {0, 2, 1}},
        {"single outlet line", {0, 0}, {0, 0}, {"", "1"}, {0, 1}},
        {"empty key on a chain start", {0, 0, 0}, {0, 0, 0}, {"", "k", ""}, {}},
        {"main upstream links in a cycle", {0, 2, 1}, {0, 2, 1}, {"", "k", "k"}, {}},
        {"two lines claim one main upstream line", {0, 0, 0, 1}, {0, 3, 3, 0}, {"", "a", "b", "c"}, {}},
        {"link beyond the lines", {0, 0}, {0, 5}, {"", "a"}, {}},
    };
    for (const Case& c : cases) {
        std::string problem;
        const auto order = ChainOrder(c.down, c.up, c.keys, problem);
        if (c.order.empty()) {
            EXPECT_FALSE(order.has_value()) << c.what;
            EXPECT_FALSE(problem.empty()) << c.what;
        } else {
            ASSERT_TRUE(order.has_value()) << c.what << ": " << problem;
            EXPECT_EQ(*order, c.order) << c.what;
        }
    }
}

// The old entities can still be asked after a run, which is how the tests see whether they were
// erased.
struct Tee {
    cad::Line a, outlet, b;
};

// Outlet (address 1) continues into A (2); B (3) joins from the side.
Tee MakeTee(ToolBench& bench) {
    // The lines are drawn as A, outlet, B; by address they are outlet, A, B; by chain they are B,
    // outlet, A. No two of these orders agree, so a test can tell which one a result follows.
    Tee t;
    t.a = bench.Net({0, 0, 10}, {100, 0, 9}, 2, "A1", "O1");
    t.outlet = bench.Net({100, 0, 9}, {200, 0, 8}, 1, "O1", "END");
    t.b = bench.Net({100, 100, 11}, {100, 0, 9}, 3, "B1", "O1", "EDIT");
    // Item 2 is the downstream address and item 3 the main upstream one. Item 4 of the outlet
    // names B, the side line. Item 7 is the branch number, of which UpdateDrawing takes the
    // largest as the path count.
    ToolBench::SetLink(t.a, 2, 1);
    ToolBench::SetLink(t.outlet, 3, 2);
    ToolBench::SetLink(t.outlet, 4, 3);
    ToolBench::SetLink(t.b, 2, 1);
    ToolBench::SetLink(t.b, 7, 4);
    auto key = [](cad::Line l, const char* k) {
        cad::XDataList g = model::XDataGroup("SEWER");
        // Item 0 is the group's name, so the loop starts at 1 and the key lands in item 8. The
        // outlet and B start chains and sort by their keys; A continues the outlet, so its "00"
        // does not count.
        for (int i = 1; i <= 15; ++i) model::AddItem(g, 1000, cad::XValue(i == 8 ? k : "0"));
        l.SetXData(g);
    };
    key(t.a, "00");
    key(t.outlet, "01");
    key(t.b, "02");
    t.outlet.SetColor(5);
    // Only A carries this group, so a test can check both that it goes along with its line and
    // that it does not spread to the others.
    t.a.SetXData(std::vector<int>{1001, 1000}, {cad::XValue("PACKAGE"), cad::XValue("3")});
    return t;
}

TEST(UpdateDwg, LinesDrawnAnewInChainOrderWithAllTheirData) {
    ToolBench b;
    const Tee t = MakeTee(b);
    // Taken before the run, which erases A.
    const cad::XDataList designOfA = t.a.GetXData("talvo");
    ToolContext ctx = b.Ctx();
    ASSERT_EQ(UpdateDrawing(ctx), CommandOutcome::Done) << b.reporter.log;
    for (const cad::Line& old : {t.a, t.outlet, t.b}) EXPECT_TRUE(old.Erased());

    std::vector<std::string> names;
    std::vector<cad::Line> fresh;
    // The entities come in drawing order, so the names collected below show the order in which the
    // lines were drawn anew.
    for (const cad::Entity& e : b.doc->ModelSpace().Entities())
        if (e.Type() == "LINE" && !common::SameName(e.Layer(), "ERROR")) fresh.emplace_back(e);
    for (const cad::Line& l : fresh) names.push_back(capture::testing::DesignItem(l, 1));
    EXPECT_EQ(names, (std::vector<std::string>{"B1", "O1", "A1"}));
    ASSERT_EQ(fresh.size(), 3u);
    EXPECT_EQ(fresh[0].Layer(), "EDIT");
    EXPECT_EQ(fresh[1].Color(), 5);
    EXPECT_EQ(fresh[2].StartPoint(), (cad::Point3{0, 0, 10}));
    EXPECT_EQ(fresh[2].GetXData("talvo").values, designOfA.values);
    EXPECT_EQ(fresh[2].GetXData("PACKAGE").values[1].ToText(), "3");
    EXPECT_EQ(fresh[1].GetXData("SEWER").values[8].ToText(), "01");
    EXPECT_TRUE(fresh[0].GetXData("PACKAGE").Empty());
    // Match ran over the new lines: their addresses follow the new drawing order.
    EXPECT_EQ(capture::testing::LinkItem(fresh[1], 1), 2);
    // The outlet had address 1 and, drawn second, now has 2; the downstream link of A has followed
    // it.
    EXPECT_EQ(capture::testing::LinkItem(fresh[2], 2), 2);
    EXPECT_EQ(b.data.PathCount, 4);
    // Three lines and the unused entry 0.
    ASSERT_EQ(b.data.LineEntities.size(), 4u);
    EXPECT_EQ(b.data.LineEntities[2], fresh[1].Handle());
    EXPECT_EQ(b.reporter.logLines.back(), "Match...");
}

TEST(UpdateDwg, RefusesBeforeTouchingALine) {
    struct Case {
        const char* what;
        std::function<void(Tee&)> spoil;
    };
    // Each case spoils one thing in a sound network. The first replaces B's "SEWER" group with one
    // that has a name and no items. In the last, the outlet and A name each other both ways, so
    // neither starts a chain; only B is placed and ChainOrder finds two lines left over.
    const std::vector<Case> cases{
        {"no chain key", [](Tee& t) { ToolBench::SetLink(t.a, 2, 1), cad::Entity(t.b).SetXData(model::XDataGroup("SEWER")); }},
        {"address twice", [](Tee& t) { ToolBench::SetLink(t.b, 1, 2); }},
        {"address outside", [](Tee& t) { ToolBench::SetLink(t.b, 1, 9); }},
        {"links in a cycle", [](Tee& t) { ToolBench::SetLink(t.a, 3, 1), ToolBench::SetLink(t.outlet, 2, 2); }},
    };
    for (const Case& c : cases) {
        ToolBench b;
        Tee t = MakeTee(b);
        c.spoil(t);
        const auto before = b.Signature();
        ToolContext ctx = b.Ctx();
        EXPECT_EQ(UpdateDrawing(ctx), CommandOutcome::Stopped) << c.what;
        EXPECT_EQ(b.Signature(), before) << c.what;
        EXPECT_EQ(b.prompter.MessageTexts().size(), 1u) << c.what;
        // The refusal says what to do next in this program.
        if (std::string_view(c.what) == "no chain key") {
            ASSERT_FALSE(b.prompter.MessageTexts().empty());
            const std::string m = b.prompter.MessageTexts().back();
            EXPECT_NE(m.find("carries no chain key (item 8 of its \"SEWER\" data"), std::string::npos) << m;
            EXPECT_NE(m.find("nothing was changed. The lines keep their order: Match and Get Data work on them as "
                             "they are"),
                      std::string::npos)
                << m;
        }
    }
}

TEST(UpdateDwg, MatchCancelledPutsTheOldLinesBack) {
    ToolBench b(4);   // three polls in the reading pass, then Match's first
    const Tee t = MakeTee(b);
    // The reading pass overwrites this list before Match is cancelled, so finding these handles
    // again at the end shows that the saved copy was put back.
    b.data.LineEntities = {0, 11, 12, 13};
    const auto before = b.Signature();
    ToolContext ctx = b.Ctx();
    EXPECT_EQ(UpdateDrawing(ctx), CommandOutcome::Cancelled);
    EXPECT_EQ(b.Signature(), before);
    // A and the outlet; B is on "EDIT". The count would be short if the old lines had stayed on
    // the temporary layer.
    EXPECT_EQ(b.LinesOn("SEWER").size(), 2u);
    EXPECT_EQ(b.data.LineEntities, (std::vector<model::EntityHandle>{0, 11, 12, 13}));
    EXPECT_FALSE(t.a.Erased());
}

}  // namespace
}  // namespace talvo::plan
