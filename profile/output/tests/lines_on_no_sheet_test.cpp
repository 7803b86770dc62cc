// Lines on no profile sheet: DXF All and Draw All, which stand for every
// sheet, name them once before their closing line and count them there.
// The one-sheet commands, and sheets that hold every line, say nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "profile/output/tests/sheets_bench.h"

namespace talvo::profile::output {
namespace {

using testing::SheetsBench;

// Runs each output command on two towns built alike, except that the second build clears every
// lateral name before the bench goes on. The named town must leave no line off and the unnamed one
// must leave some, so the silent and the reporting case go through the same loop.
TEST(LinesOnNoSheet, DxfAllAndDrawAllNameThemOnceAndCountThem) {
    const auto dir = testing::TempDir("lines-on-no-sheet");
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named laterals" : "laterals without names");
        SheetsBench b(60, false, 2024, [named](model::ProjectData& d) {
            if (!named)
                for (model::SewerLine& s : d.SewerLines) s.LatName = "";
        });
        // Merging into a set counts a line shown on several sheets once, so the difference from
        // LineCount is the number of lines on no sheet.
        std::set<std::int32_t> onSheets;
        for (std::int32_t k = 0; k < b.data.SheetCount; ++k) onSheets.merge(testing::LinesOfSheet(b.data, k));
        const auto off = b.data.LineCount - static_cast<std::int32_t>(onSheets.size());
        if (named) ASSERT_EQ(off, 0);
        else ASSERT_GT(off, 5);   // more than the note names one by one
        model::CommandContext ctx = b.Context();
        const auto files = dir / (named ? "named" : "unnamed");
        std::filesystem::create_directories(files);
        for (const testing::OutputCommand& c : testing::OutputCommands(b, ctx, files)) {
            SCOPED_TRACE(c.caption);
            // The commands share one log, so the search starts where this one begins; otherwise a
            // note from an earlier command would be counted again.
            const std::size_t from = b.reporter.logLines.size();
            c.run();
            std::vector<std::string> notes;
            for (std::size_t k = from; k < b.reporter.logLines.size(); ++k)
                if (b.reporter.logLines[k].find("on no profile sheet") != std::string::npos)
                    notes.push_back(b.reporter.logLines[k]);
            const std::string& closing = b.reporter.logLines.back();
            // In the unnamed town a one-sheet command stays silent too, although lines are off.
            if (!c.all || named) {
                EXPECT_EQ(notes, std::vector<std::string>{});
                EXPECT_EQ(closing.find("on no sheet"), std::string::npos) << closing;
                continue;
            }
            // Has to stop the test on a mismatch, since notes[0] is read below.
            ASSERT_EQ(notes.size(), 1u) << b.reporter.log;
            const std::string head = std::string(c.caption) + ": " + std::to_string(off) +
                                     " lines lie on no profile sheet, none of them with a lateral name: line ";
            EXPECT_EQ(notes[0].rfind(head, 0), 0u) << notes[0];
            // The note names five lines and counts the rest: with 12 off, it ends its list with "
            // and 7 more. ".
            EXPECT_NE(notes[0].find(" and " + std::to_string(off - 5) + " more. "), std::string::npos) << notes[0];
            EXPECT_NE(notes[0].find("run Set-lateral (or By Len), then Get Data and Solve"), std::string::npos);
            EXPECT_NE(closing.find("; " + std::to_string(off) + " lines on no sheet (named above)"), std::string::npos)
                << closing;
        }
    }
}

}  // namespace
}  // namespace talvo::profile::output
