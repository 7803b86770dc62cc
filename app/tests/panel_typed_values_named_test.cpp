// What the engineer types into the SEWER table and a check changes or
// refuses is named with its cause: a given slope the design raises to its
// size's minimum, the line below a given size beyond the table, and a line
// over its full-bore capacity that Qsolve refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/sample_session.h"
#include "common/text.h"
#include "model/network_line_name.h"
#include "tables/grid_control.h"

namespace talvo::app {
namespace {

// Types `text` into the cell of line i under the column headed `header`,
// as the engineer does in the SEWER table.
void Type(Session& s, testing::SampleSession& sample, std::int32_t i, const std::string& header,
          const std::string& text) {
    tables::GridControl grid(tables::GridServices{s.data, s.doc, sample.reporter, sample.prompter});
    grid.ShowSewerTable();
    std::int32_t col = 0;
    for (std::int32_t c = 0; c < grid.Cols() && col == 0; ++c)
        if (common::Trim(grid.Text(0, c)) == header) col = c;
    ASSERT_GT(col, 0) << header;
    grid.MoveTo(i + 1, col);
    grid.SetBoxText(text, 0);
    ASSERT_TRUE(grid.EnterCell()) << header << " " << text;
}

std::vector<std::string> Said(const cad::MemoryReporter& r, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& l : r.logLines)
        if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
}

model::SewerLine& Line(Session& s, std::int32_t i) { return s.data.SewerLines[static_cast<std::size_t>(i)]; }

std::string Names(Session& s, std::int32_t i) { return model::NameOfLineRecord(Line(s, i), i); }

// The line of the designed sample with the least flow among those with a
// line below it: of a size whose minimum slope is 0.004 (the default
// table's 200 to 400 mm), which the flow keeps at 0.003 too.
std::int32_t SmallLineWithOneBelow(Session& s) {
    std::int32_t least = 0;
    for (std::int32_t i = 1; i <= s.data.LineCount; ++i)
        if (s.data.LineLinks[static_cast<std::size_t>(i)].Down > 0 &&
            (least == 0 || s.data.LineResults[static_cast<std::size_t>(i)].Qd <
                               s.data.LineResults[static_cast<std::size_t>(least)].Qd))
            least = i;
    return least > 0 && Line(s, least).Dia <= 400 ? least : 0;
}

struct Designed : ::testing::Test {
    testing::SampleSession sample{"typed-values-named"};
    Session& s = sample.s;
    void SetUp() override {
        testing::LoadWithCriteria(s);
        s.Click(Control::Solve);
        ASSERT_TRUE(s.data.DesignSinceLoad) << sample.reporter.log;
    }
    void Run(Control check) {
        attributes::testing::EnterSampleCriteria(s.data);
        sample.reporter.logLines.clear();
        sample.prompter.shown.clear();
        s.Click(check);
    }
};

const std::pair<Control, const char*> kChecks[] = {
    {Control::Qsolve, "Qsolve"}, {Control::Latral, "Latral"}, {Control::Solve, "Solve"}};

// "S" keeps a typed slope, but not below its size's minimum: each check
// raises it there and names it, as it names a given size it drops. An
// existing line ("E") keeps its slope below the minimum, and the check
// names the breach instead.
TEST_F(Designed, AGivenSlopeTheCheckRaisesIsNamedWithBoth) {
    const std::int32_t i = SmallLineWithOneBelow(s);
    ASSERT_GT(i, 0);
    const std::string names = Names(s, i);
    struct Code {
        const char* code;
        float kept;
        const char* named;
    };
    for (const Code& c : {Code{"S", 0.004f, ": 0.003 typed, under the minimum slope 0.004 of its "},
                          Code{"E", 0.003f, ": slope 0.0030 below the minimum 0.0040 of "}})
        for (const auto& [check, command] : kChecks) {
            SCOPED_TRACE(std::string(c.code) + ", " + command);
            ASSERT_NO_FATAL_FAILURE(Type(s, sample, i, "Status", c.code));
            ASSERT_NO_FATAL_FAILURE(Type(s, sample, i, "Slope", "0.003"));
            ASSERT_EQ(Line(s, i).Slope, 0.003f);
            Run(check);
            EXPECT_EQ(Line(s, i).Slope, c.kept) << sample.reporter.log;
            const std::vector<std::string> given = Said(sample.reporter, "Given slope not kept: ");
            if (std::string(c.code) == "S") {
                ASSERT_EQ(given.size(), 1u) << sample.reporter.log;
                EXPECT_EQ(given[0].rfind("Given slope not kept: " + names + c.named, 0), 0u) << given[0];
                EXPECT_NE(given[0].find(" mm size: 0.004 taken"), std::string::npos) << given[0];
            } else {
                EXPECT_TRUE(given.empty()) << sample.reporter.log;
                EXPECT_EQ(Said(sample.reporter, "Criteria: " + names + c.named).size(), 1u) << sample.reporter.log;
            }
        }
}

// A given size beyond the table: the line below it may be no smaller, and
// the table ends below it. Qsolve's refusal and Solve's criteria name that,
// with the line above, not a flow that a 400 mm pipe carries.
TEST_F(Designed, TheLineBelowASizeBeyondTheTableIsNamedWithItsCause) {
    const std::int32_t above = SmallLineWithOneBelow(s);
    ASSERT_GT(above, 0);
    const auto below = static_cast<std::int32_t>(s.data.LineLinks[static_cast<std::size_t>(above)].Down);
    ASSERT_NO_FATAL_FAILURE(Type(s, sample, above, "Status", "D"));
    ASSERT_NO_FATAL_FAILURE(Type(s, sample, above, "Dia & bed", "1200"));
    const std::string cause = ": no line may be smaller than the 1200 mm of " + Names(s, above) +
                              " entering it, and the table ends at 1000 mm";

    Run(Control::Qsolve);
    EXPECT_FALSE(s.data.DesignSinceLoad);
    const std::string prefix = "Calculation Error , Please Solve : " + Names(s, below) + ": no size for ";
    const std::vector<std::string> refused = Said(sample.reporter, prefix);
    ASSERT_EQ(refused.size(), 1u) << sample.reporter.log;
    EXPECT_NE(refused[0].find(" l/s" + cause), std::string::npos) << refused[0];
    ASSERT_FALSE(sample.prompter.MessageTexts().empty());
    EXPECT_EQ(sample.prompter.MessageTexts().back(), refused[0]);
    EXPECT_TRUE(Said(sample.reporter, "no size found").empty()) << sample.reporter.log;

    Run(Control::Solve);
    const std::vector<std::string> named = Said(sample.reporter, "Criteria: " + Names(s, below) + ": no size for ");
    ASSERT_EQ(named.size(), 1u) << sample.reporter.log;
    EXPECT_NE(named[0].find(cause), std::string::npos) << named[0];
    EXPECT_TRUE(Said(sample.reporter, "no size found").empty()) << sample.reporter.log;
}

// An existing pipe too small for its flow: Qsolve refuses the check and
// names the line with its figures, in its closing line and in a box.
TEST_F(Designed, QsolveNamesTheLineOverItsFullBoreCapacity) {
    std::int32_t outlet = 0;
    for (std::int32_t i = 1; i <= s.data.LineCount; ++i)
        if (outlet == 0 || s.data.LineResults[static_cast<std::size_t>(i)].Qd >
                               s.data.LineResults[static_cast<std::size_t>(outlet)].Qd)
            outlet = i;
    ASSERT_GT(Line(s, outlet).Dia, 200);
    ASSERT_NO_FATAL_FAILURE(Type(s, sample, outlet, "Status", "E"));
    ASSERT_NO_FATAL_FAILURE(Type(s, sample, outlet, "Dia & bed", "200"));

    Run(Control::Qsolve);
    EXPECT_FALSE(s.data.DesignSinceLoad);
    const std::string failed =
        "Qsolve failed: 1 line over the full-bore capacity (" + Names(s, outlet) + ": flow ";
    const std::vector<std::string> closing = Said(sample.reporter, failed);
    ASSERT_EQ(closing.size(), 1u) << sample.reporter.log;
    EXPECT_NE(closing[0].find(" times its full-bore capacity "), std::string::npos) << closing[0];
    ASSERT_FALSE(sample.prompter.MessageTexts().empty()) << "a box, as the level and size refusals show";
    EXPECT_EQ(sample.prompter.MessageTexts().back().rfind(failed, 0), 0u) << sample.prompter.MessageTexts().back();
}

}  // namespace
}  // namespace talvo::app
