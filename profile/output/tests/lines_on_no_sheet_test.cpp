// Lines on no profile sheet: DXF All and Draw All, which stand for every
// sheet, name them once before their closing line and count them there.
// The one-sheet commands, and sheets that hold every line, say nothing.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "profile/output/tests/sheets_bench.h"

namespace talvo::profile::output {
namespace {

using testing::SheetsBench;

// The lines the listed sheets hold, from their bands' positions.
std::set<std::int32_t> LinesOnSheets(const model::ProjectData& d) {
    std::set<std::int32_t> lines;
    for (std::int32_t k = 0; k < d.SheetCount; ++k) {
        const model::ProfileSheet& s = d.SheetList[static_cast<std::size_t>(k)];
        for (const auto& [first, last] : {std::pair{s.FirstA, s.LastA}, std::pair{s.FirstB, s.LastB}})
            for (std::int32_t p = std::max(first, 1); first > 0 && p <= last; ++p)
                lines.insert(d.LineLinks[static_cast<std::size_t>(p)].PosLine);
    }
    return lines;
}

TEST(LinesOnNoSheet, DxfAllAndDrawAllNameThemOnceAndCountThem) {
    const auto dir = testing::TempDir("lines-on-no-sheet");
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named laterals" : "laterals without names");
        SheetsBench b(60, false, 2024, [named](model::ProjectData& d) {
            if (!named)
                for (model::SewerLine& s : d.SewerLines) s.LatName = "";
        });
        const auto off = b.data.LineCount - static_cast<std::int32_t>(LinesOnSheets(b.data).size());
        if (named) ASSERT_EQ(off, 0);
        else ASSERT_GT(off, 5);   // more than the note names one by one
        model::CommandContext ctx = b.Context();
        struct Case {
            const char* caption;
            bool all;
            std::function<void()> run;
        };
        const Case cases[] = {
            {"DXF All", true,
             [&] {
                 b.prompter.files.push_back((dir / (std::string(named ? "named-" : "") + "all.dxf")).string());
                 ASSERT_TRUE(ExportProfileDxf({b.reporter, b.prompter, b.esc}, b.driver, true).written);
             }},
            {"Draw All", true,
             [&] {
                 b.prompter.points.push_back(cad::Point3{0, 0, 0});
                 EXPECT_EQ(DrawAllSheets(ctx, b.driver, b.frame), b.data.SheetCount);
             }},
            {"DXF", false,
             [&] {
                 b.prompter.files.push_back((dir / (std::string(named ? "named-" : "") + "one.dxf")).string());
                 ASSERT_TRUE(ExportProfileDxf({b.reporter, b.prompter, b.esc}, b.driver, false).written);
             }},
            {"Draw", false,
             [&] {
                 b.prompter.points.push_back(cad::Point3{0, 0, 0});
                 EXPECT_EQ(DrawSheet(ctx, b.driver, b.frame), 1);
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.caption);
            const std::size_t from = b.reporter.logLines.size();
            c.run();
            std::vector<std::string> notes;
            for (std::size_t k = from; k < b.reporter.logLines.size(); ++k)
                if (b.reporter.logLines[k].find("on no profile sheet") != std::string::npos)
                    notes.push_back(b.reporter.logLines[k]);
            const std::string& closing = b.reporter.logLines.back();
            if (!c.all || named) {
                EXPECT_EQ(notes, std::vector<std::string>{});
                EXPECT_EQ(closing.find("on no sheet"), std::string::npos) << closing;
                continue;
            }
            ASSERT_EQ(notes.size(), 1u) << b.reporter.log;
            const std::string head = std::string(c.caption) + ": " + std::to_string(off) +
                                     " lines lie on no profile sheet, none of them with a lateral name: line ";
            EXPECT_EQ(notes[0].rfind(head, 0), 0u) << notes[0];
            EXPECT_NE(notes[0].find(" and " + std::to_string(off - 5) + " more. "), std::string::npos) << notes[0];
            EXPECT_NE(notes[0].find("run Set-lateral (or By Len), then Get Data and Solve"), std::string::npos);
            EXPECT_NE(closing.find("; " + std::to_string(off) + " lines on no sheet (named above)"), std::string::npos)
                << closing;
        }
    }
}

}  // namespace
}  // namespace talvo::profile::output
