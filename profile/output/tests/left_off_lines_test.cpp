// Lines a sheet leaves off where "Out of Range" ends its band: DXF, DXF All,
// Draw and Draw All name each such band with its lines in the log and count
// them in their closing line, on a hilly town with steps.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "profile/output/tests/sheets_bench.h"
#include "test_support/hilly_ground.h"

namespace talvo::profile::output {
namespace {

using testing::SheetsBench;

constexpr float kNotReached = -1e9f;

// What the log says a command left off: the lines of the notes and the
// lines after them, by number, and the sheets named.
struct Said {
    std::set<std::int32_t> noted, after;
    std::set<std::int32_t> sheets;
    int entries = 0;
};

Said ReadLog(const std::vector<std::string>& lines, std::size_t from, const std::string& caption) {
    Said s;
    const std::regex entry("^" + caption + R"(: "Out of Range" on (sheet (\d+)|the sheet) at .*)");
    const std::regex line(R"(line (\d+) \()");
    for (std::size_t k = from; k < lines.size(); ++k) {
        std::smatch m;
        if (!std::regex_match(lines[k], m, entry)) continue;
        ++s.entries;
        if (m[2].matched) s.sheets.insert(std::stoi(m[2]));
        EXPECT_EQ(lines[k].find(" more"), std::string::npos) << "every line named: " << lines[k];
        bool first = true;
        for (auto it = std::sregex_iterator(lines[k].begin(), lines[k].end(), line); it != std::sregex_iterator(); ++it) {
            (first ? s.noted : s.after).insert(std::stoi((*it)[1]));
            first = false;
        }
    }
    return s;
}

TEST(LeftOffLines, EveryOutputNamesAndCountsWhatOutOfRangeLeavesOff) {
    SheetsBench b(200, false, 11, [](model::ProjectData& d) { talvo::testing::AddGroundSteps(d, 220, 11); });
    ASSERT_GE(b.data.SheetCount, 3);
    const auto dir = testing::TempDir("left-off");
    model::CommandContext ctx = b.Context();
    int sheetWithCut = -1;   // as DXF All found it, for the one-sheet commands
    for (const testing::OutputCommand& c : testing::OutputCommands(b, ctx, dir)) {
        SCOPED_TRACE(c.caption);
        if (!c.all) {
            ASSERT_GE(sheetWithCut, 0);
            b.view.CurrentSheet = sheetWithCut;
        }
        // A plot places every line it reaches: the lines it never reached
        // keep this.
        for (model::LineResult& r : b.data.LineResults) r.ProfX = kNotReached;
        const std::size_t from = b.reporter.logLines.size();
        c.run();
        const Said said = ReadLog(b.reporter.logLines, from, c.caption);
        // The lines on the sheets plotted (a path the division could not
        // place is on none, and says so when it is divided).
        std::set<std::int32_t> shown;
        for (std::int32_t k = c.all ? 0 : sheetWithCut; k < (c.all ? b.data.SheetCount : sheetWithCut + 1); ++k)
            shown.merge(testing::LinesOfSheet(b.data, k));
        std::set<std::int32_t> unreached;
        for (const std::int32_t i : shown)
            if (b.data.LineResults[static_cast<std::size_t>(i)].ProfX == kNotReached) unreached.insert(i);
        ASSERT_GT(said.entries, 0) << b.reporter.log;
        EXPECT_EQ(said.after, unreached);
        // A noted line is reached but too deep for its band: its own lines are not drawn either.
        const double window = 4.0 * b.view.ProfileHeightStep + 12;
        for (const std::int32_t i : said.noted) {
            EXPECT_GT(plotter::LevelSpan(b.data.SewerLines[static_cast<std::size_t>(i)]), window) << i;
            EXPECT_NE(b.data.LineResults[static_cast<std::size_t>(i)].ProfX, kNotReached) << i;
        }
        const std::size_t total = said.noted.size() + said.after.size();
        std::string where;
        if (c.all) {
            std::vector<std::int32_t> sheets(said.sheets.begin(), said.sheets.end());
            where = SheetNumbers(sheets);
            if (sheetWithCut < 0) sheetWithCut = sheets.front();
        } else {
            where = "it";
        }
        const std::string closing = b.reporter.logLines.back();
        const std::string summary =
            "; " + std::to_string(total) + " lines left off " + where + " (\"Out of Range\", named above)";
        EXPECT_NE(closing.find(summary), std::string::npos) << closing << "\n" << summary;
        EXPECT_EQ(closing.find("not whole"), std::string::npos) << closing;
    }
}

}  // namespace
}  // namespace talvo::profile::output
