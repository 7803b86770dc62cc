#include "profile/editor/sheeting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvo::profile::editor {
namespace {

// Paths given as line lengths; each path is a chain from its head (first)
// to its end line (last), with CumLen of the end line its whole length.
struct Sheets : ::testing::Test {
    model::ProjectData d;
    std::vector<std::string> messages;

    void Build(const std::vector<std::vector<float>>& paths, std::int16_t format) {
        std::int32_t n = 0;
        for (const auto& p : paths) n += static_cast<std::int32_t>(p.size());
        d.AllocateLines(n, n);
        d.LineCount = n;
        d.SheetFormat = format;
        d.PathCount = static_cast<std::int32_t>(paths.size());
        d.PathTable.assign(paths.size() + 3, {});
        std::int32_t line = 0;
        for (std::size_t k = 0; k < paths.size(); ++k) {
            float total = 0;
            std::int32_t prev = 0;
            for (float len : paths[k]) {
                ++line;
                d.SewerLines[static_cast<std::size_t>(line)].Len = len;
                d.LineLinks[static_cast<std::size_t>(line)].Up = prev;
                d.LineLinks[static_cast<std::size_t>(line)].Path = static_cast<std::int32_t>(k + 1);
                if (prev == 0) d.PathTable[k + 1].Head = line;
                prev = line;
                total += len;
            }
            d.PathTable[k + 1].End = line;
            d.LineResults[static_cast<std::size_t>(line)].CumLen = total;
        }
        AssignSheets(d, 0, [&](std::string_view t) { messages.emplace_back(t); });
    }
    std::int32_t PosLine(std::int32_t v) { return d.LineLinks[static_cast<std::size_t>(v)].PosLine; }
};

TEST_F(Sheets, LongPathIsCutIntoBandsAtTheCapacity) {
    Build({std::vector<float>(20, 100)}, 0);   // 2000 m at 700 m a band
    ASSERT_GE(d.SheetList.size(), 2u);
    const model::ProfileSheet& s0 = d.SheetList[0];
    EXPECT_EQ(s0.FirstA, 1);
    EXPECT_EQ(s0.LastA, 7);
    EXPECT_EQ(s0.FirstB, 8);
    EXPECT_EQ(s0.LastB, 14);
    EXPECT_EQ(d.SheetList[1].FirstA, 15);
    EXPECT_EQ(d.SheetList[1].LastA, 20);
    EXPECT_EQ(d.SheetList[1].SheetNo, 2);
    EXPECT_EQ(PosLine(1), 20) << "the end line comes first";
    EXPECT_EQ(PosLine(20), 1);
    EXPECT_EQ(d.PathTable[1].FirstPos, 1);
    EXPECT_EQ(d.LineResults[1].Sheet, 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Sheets, MonoSheetsAndPathsTakenOutOfTurn) {
    d.ProfileRows[model::kSheetOptionRow].DivideLen = 1;   // one band a sheet
    // 300 m, then 500 m that does not fit beside it (700 m a band, 50 m a
    // path), then 200 m that does: placed first, the skipped path in pass 2.
    Build({{300}, {250, 250}, {200}}, 0);
    EXPECT_EQ(d.PathTable[1].FirstPos, 1);
    EXPECT_EQ(d.PathTable[3].FirstPos, 2);
    EXPECT_EQ(d.PathTable[2].FirstPos, 3);
    EXPECT_EQ(d.SheetList[0].FirstB, 1);
    EXPECT_EQ(d.SheetList[0].LastB, 2);
    EXPECT_EQ(d.SheetList[1].FirstB, 3);
    for (const auto& s : d.SheetList) {
        EXPECT_EQ(s.FirstA, 0);
        EXPECT_EQ(s.LastA, 0);
    }
}

}  // namespace
}  // namespace talvo::profile::editor
