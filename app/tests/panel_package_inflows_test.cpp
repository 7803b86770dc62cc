// A package designed alone leaves out the flow of another package's lines
// entering it, and the load advises typing it as the receiving line's added
// inflow, to be taken out before "All" is designed. Typed and forgotten, it
// is never counted twice without a word: every check of "All" names the
// receiving line with both flows, and keeps the typed value.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/tests/sample_session.h"
#include "common/format.h"
#include "common/text.h"
#include "model/package_inflows.h"
#include "tables/grid_control.h"
#include "test_support/split_town.h"

namespace talvo::app {
namespace {

namespace at = attributes::testing;

std::string Names(const model::SewerLine& s) {
    return std::string(s.St1.Trimmed()) + "-" + std::string(s.St2.Trimmed());
}

// The eastern network cut so that package "2" drains into package "3" by
// two lines.
constexpr at::PackageStrip kStrips[] = {{900, 1400, "1"}, {1400, 1815, "3"}, {1815, 2100, "2"}};

void Choose(Session& s, const std::string& package) {
    const std::vector<std::string>& items = s.panel.Box(Control::PackageBox).items;
    const auto at = std::find(items.begin(), items.end(), package);
    ASSERT_NE(at, items.end()) << package;
    s.panel.Choose(Control::PackageBox, static_cast<int>(at - items.begin()));
}

// The lines of the log that hold `part`.
std::vector<std::string> Said(const cad::MemoryReporter& r, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& l : r.logLines)
        if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
}

TEST(PackageInflows, AnInflowTypedForAPackageIsNamedWhenAllIsChecked) {
    testing::SampleSession sample("package-inflows");
    Session& s = sample.s;
    for (Control c : {Control::Start, Control::Edit, Control::Match}) s.Click(c);
    at::Bench drawing(*s.doc);
    for (const at::PackageStrip& p : kStrips) {
        drawing.Outline({{p.x0, 900}, {p.x1, 900}, {p.x1, 1600}, {p.x0, 1600}}, "Package");
        drawing.Text(std::string("PACK=") + p.code, {p.x0 + 10, 1590, 0}, "Package");
    }
    // Set Package erases the pipe numbers, which the catchment commands write.
    for (Control c :
         {Control::SetPackage, Control::ElvSet, Control::Gelv, Control::Region, Control::SetArea, Control::PackageScan})
        s.Click(c);
    ASSERT_NO_FATAL_FAILURE(Choose(s, "All"));
    s.Click(Control::GetData);
    at::EnterSampleCriteria(s.data);
    s.Click(Control::Solve);
    ASSERT_TRUE(s.data.DesignSinceLoad) << sample.reporter.log;
    std::map<std::string, float> designedFlow;
    for (std::int32_t i = 1; i <= s.data.LineCount; ++i)
        designedFlow[Names(s.data.SewerLines[static_cast<std::size_t>(i)])] =
            s.data.LineResults[static_cast<std::size_t>(i)].Qd;
    s.Click(Control::SetData);

    // Package 3 alone: the load names the two lines that receive package 2
    // and says what to do with their flow.
    ASSERT_NO_FATAL_FAILURE(Choose(s, "3"));
    sample.reporter.logLines.clear();
    s.Click(Control::GetData);
    const std::vector<model::PackageInflow> inflows = model::InflowsFromOtherPackages(s.data);
    ASSERT_EQ(model::LinesReceivingOtherPackages(s.data, inflows).withoutInflow, 2) << sample.reporter.log;
    ASSERT_EQ(inflows.size(), 2u);
    EXPECT_EQ(Said(sample.reporter, "take that out again before \"All\" is designed").size(), 2u)
        << sample.reporter.log;

    // The engineer types each entering flow of the "All" design as the
    // added inflow, in the SEWER table, then checks and sets the package.
    tables::GridControl grid(tables::GridServices{s.data, s.doc, sample.reporter, sample.prompter});
    grid.ShowSewerTable();
    std::int32_t qadd = 0;
    for (std::int32_t c = 0; c < grid.Cols() && qadd == 0; ++c)
        if (common::Trim(grid.Text(0, c)) == "Qadd(l/S)") qadd = c;
    ASSERT_GT(qadd, 0);
    std::map<std::string, float> typed;  // by receiving line
    for (const model::PackageInflow& in : inflows) {
        const model::SewerLine& line = s.data.SewerLines[static_cast<std::size_t>(in.line)];
        const model::SewerLine& outside = s.data.OutsideLines[static_cast<std::size_t>(in.outside)];
        const float flow = designedFlow.at(std::string(outside.St1.Trimmed()) + "-" + std::string(line.St1.Trimmed()));
        grid.MoveTo(in.line + 1, qadd);
        grid.SetBoxText(std::string(common::Trim(common::FormatNumber(flow, 1))), 0);
        grid.MoveTo(in.line + 2 > s.data.LineCount + 1 ? 2 : in.line + 2, qadd);
        typed[Names(line)] = s.data.SewerLines[static_cast<std::size_t>(in.line)].QaddSub;
        EXPECT_NEAR(typed[Names(line)], flow, 0.05) << Names(line);
    }
    at::EnterSampleCriteria(s.data);
    sample.reporter.logLines.clear();
    s.Click(Control::Qsolve);
    ASSERT_TRUE(s.data.DesignSinceLoad) << sample.reporter.log;
    // The flow is carried now: no longer said to be left out.
    EXPECT_EQ(Said(sample.reporter, "is carried as the added inflow of").size(), 2u) << sample.reporter.log;
    EXPECT_TRUE(Said(sample.reporter, "left out").empty()) << sample.reporter.log;
    EXPECT_EQ(Said(sample.reporter,
                   "the flow that enters 2 lines from other packages is carried as their added "
                   "inflow (named above)")
                  .size(),
              1u)
        << sample.reporter.log;
    s.Click(Control::SetData);

    // "All" again, the typed inflows still in: each check names both
    // receiving lines with both flows, and none says that all lines hold.
    ASSERT_NO_FATAL_FAILURE(Choose(s, "All"));
    s.Click(Control::GetData);
    for (Control check : {Control::Qsolve, Control::Solve}) {
        SCOPED_TRACE(check == Control::Qsolve ? "Qsolve" : "Solve");
        at::EnterSampleCriteria(s.data);
        sample.reporter.logLines.clear();
        s.Click(check);
        ASSERT_TRUE(s.data.DesignSinceLoad) << sample.reporter.log;
        std::vector<std::string> named = Said(sample.reporter, "the flow is counted twice");
        std::erase_if(named, [](const std::string& l) { return l.rfind("line ", 0) != 0; });
        ASSERT_EQ(named.size(), 2u) << sample.reporter.log;
        for (const auto& [line, value] : typed) {
            EXPECT_EQ(std::count_if(named.begin(), named.end(),
                                    [&](const std::string& l) {
                                        return l.rfind("line " + line + " receives ", 0) == 0 &&
                                               l.find("carries an added inflow of " +
                                                      std::string(common::Trim(common::FormatNumber(value, 1))) +
                                                      " l/s") != std::string::npos &&
                                               l.find("which brings ") != std::string::npos;
                                    }),
                      1)
                << line << "\n"
                << sample.reporter.log;
        }
        EXPECT_TRUE(Said(sample.reporter, "All lines hold").empty()) << sample.reporter.log;
        EXPECT_EQ(
            Said(sample.reporter, "2 lines carry an added inflow besides the flow of a line of another package").size(),
            1u)
            << sample.reporter.log;
        // The typed value stays: it may be a real inflow.
        for (std::int32_t i = 1; i <= s.data.LineCount; ++i) {
            const model::SewerLine& l = s.data.SewerLines[static_cast<std::size_t>(i)];
            if (const auto t = typed.find(Names(l)); t != typed.end()) EXPECT_EQ(l.QaddSub, t->second) << Names(l);
        }
    }
}

}  // namespace
}  // namespace talvo::app
