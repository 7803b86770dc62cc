#include "model/sheeting.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace talvo::model {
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
        d.ProfileRows[model::kSheetOptionRow].Colour = format;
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
    void Rerun() {
        messages.clear();
        AssignSheets(d, 0, [&](std::string_view t) { messages.emplace_back(t); });
    }
    // Bands (first A, last A, first B, last B) of each listed sheet.
    std::vector<std::array<std::int32_t, 4>> Bands() const {
        std::vector<std::array<std::int32_t, 4>> out;
        for (std::int32_t k = 0; k < d.SheetCount; ++k) {
            const auto& s = d.SheetList.at(static_cast<std::size_t>(k));
            out.push_back({s.FirstA, s.LastA, s.FirstB, s.LastB});
        }
        return out;
    }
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

using B = std::vector<std::array<std::int32_t, 4>>;

struct CloseCase {
    const char* name;
    std::vector<std::vector<float>> paths;
    bool mono;
    B bands;
};

// One case for each way a band closes (700 m a band, 50 m a path).
class SheetCloses : public Sheets, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(SheetCloses, BandsAndListedSheets) {
    const CloseCase& c = GetParam();
    if (c.mono) d.ProfileRows[model::kSheetOptionRow].DivideLen = 1;
    Build(c.paths, 0);
    EXPECT_EQ(Bands(), c.bands) << c.name;
    ASSERT_EQ(static_cast<std::size_t>(d.SheetCount), d.SheetList.size());
    for (std::int32_t k = 0; k < d.SheetCount; ++k) EXPECT_EQ(d.SheetList[static_cast<std::size_t>(k)].SheetNo, k + 1);
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, SheetCloses,
    ::testing::Values(
        // The walk: the line that would carry the band past 700 m starts the next.
        CloseCase{"walk", {{400, 400}}, true, B{{0, 0, 1, 1}, {0, 0, 2, 2}}},
        // A long path closes the band that holds a short one.
        CloseCase{"long_path", {{100}, {650}}, true, B{{0, 0, 1, 1}, {0, 0, 2, 2}}},
        // Nothing fits beside the open band: it closes and the path is taken again.
        CloseCase{"nothing_fits", {{400}, {400}}, true, B{{0, 0, 1, 1}, {0, 0, 2, 2}}},
        // Pass 2 closes the last band; the last sheet holds only its band A
        // and is listed all the same.
        CloseCase{"last_band_A", {{400}, {400}, {400}}, false, B{{1, 1, 2, 2}, {3, 3, 0, 0}}},
        // A line longer than a band closes the empty band before it: that
        // sheet holds nothing and is not listed.
        CloseCase{"empty_band", {{800}}, true, B{{0, 0, 1, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sheets, AnEmptySheetLeavesNoGapInTheSheetIndices) {
    d.ProfileRows[model::kSheetOptionRow].DivideLen = 1;
    Build({{800}, {100}}, 0);
    ASSERT_EQ(d.SheetCount, 2);
    EXPECT_EQ(d.LineResults[1].Sheet, 0);
    EXPECT_EQ(d.PathTable[1].FirstSheet, 0);
    EXPECT_EQ(d.LineResults[2].Sheet, 1);
}

// Two paths share their lower line: path 2 runs 2 -> 3, path 3 runs 4 -> 3
// and the shared line's main upstream line is 2, so each lays 3 and 2. A
// line longer than a band first leaves an empty sheet behind it.
TEST_F(Sheets, ASharedLineStandsAtAPositionOfEachPathOnItsOwnSheet) {
    d.ProfileRows[model::kSheetOptionRow].DivideLen = 1;
    d.AllocateLines(4, 4);
    d.LineCount = 4;
    d.ProfileRows[model::kSheetOptionRow].Colour = 0;
    const float lengths[] = {0, 800, 100, 100, 100};
    for (std::size_t i = 1; i <= 4; ++i) d.SewerLines[i].Len = lengths[i];
    d.LineLinks[3].Up = 2;
    d.LineLinks[1].Path = 1;
    d.LineLinks[2].Path = d.LineLinks[3].Path = 2;
    d.LineLinks[4].Path = 3;
    d.PathCount = 3;
    d.PathTable.assign(6, {});
    d.PathTable[1] = {.Head = 1, .End = 1};
    d.PathTable[2] = {.Head = 2, .End = 3};
    d.PathTable[3] = {.Head = 4, .End = 3};
    // A line an earlier division left past the positions of this one.
    d.LineLinks.resize(8);
    d.LineLinks[6].PosLine = 4;
    Rerun();

    ASSERT_EQ(Bands(), (B{{0, 0, 1, 1}, {0, 0, 2, 5}}));
    EXPECT_EQ(LastPosition(d), 5);
    const std::int32_t lines[] = {0, 1, 3, 2, 3, 2, 0, 0};
    for (std::int32_t p = 0; p <= 7; ++p) EXPECT_EQ(LineAtPosition(d, p), lines[p]) << "position " << p;
    // The empty sheet before them dropped, both stand on sheet index 1.
    EXPECT_EQ(d.LineResults[2].Sheet, 1);
    EXPECT_EQ(d.LineResults[3].Sheet, 1);
    DropSheets(d);
    EXPECT_EQ(LastPosition(d), 0);
    EXPECT_EQ(LineAtPosition(d, 2), 0);
}

TEST_F(Sheets, NoPathsGiveOneBlankEntryAndNoListedSheet) {
    Build({}, 0);
    EXPECT_EQ(d.SheetCount, 0);
    ASSERT_EQ(d.SheetList.size(), 1u);
    EXPECT_EQ(d.SheetList[0], model::ProfileSheet{});
}

// After an ordering the end line's CumLen holds its own length only; the
// division still sees the whole path and treats it as long.
TEST_F(Sheets, PathLengthIsThePathsOwnAfterAnOrdering) {
    d.ProfileRows[model::kSheetOptionRow].DivideLen = 1;
    Build({{100}, {300, 300, 300}}, 0);
    const B whole = Bands();
    d.LineResults[4].CumLen = 300;   // end line of path 2
    Rerun();
    EXPECT_EQ(Bands(), whole);
    EXPECT_EQ(Bands(), (B{{0, 0, 1, 1}, {0, 0, 2, 3}, {0, 0, 4, 4}}));
}

TEST_F(Sheets, CustomLengthIsHeldToTheWindowsRange) {
    d.ProfileRows[model::kSheetOptionRow].DivideLen = 1;
    d.ProfileRows[model::kSheetOptionRow].Rotation = 100000;   // beyond 16 bits
    Build({std::vector<float>(20, 500)}, 3);
    EXPECT_EQ(d.SheetList.at(0).LastB, 16);   // 8000 m
    d.ProfileRows[model::kSheetOptionRow].Rotation = 0;
    for (std::size_t i = 1; i <= 20; ++i) d.SewerLines[i].Len = 100;
    d.LineResults[20].CumLen = 2000;
    Rerun();
    EXPECT_EQ(d.SheetList.at(0).LastB, 3);    // 300 m
    EXPECT_EQ(CustomCapacity(std::nan("")), kDefaultCustomLength);
}

}  // namespace
}  // namespace talvo::model
