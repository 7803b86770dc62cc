// Taking a line's earlier design again must give exactly what designing it
// again gives: whole solves compared record by record.

#include <gtest/gtest.h>

#include "engine/commands.h"
#include "test_support/tree_network.h"

namespace talvo::engine {
namespace {

struct Outcome {
    model::ProjectData data;
    MemoryServices* sv = nullptr;
};

void ExpectSameRecords(const model::ProjectData& a, const model::ProjectData& b) {
    ASSERT_EQ(a.LineCount, b.LineCount);
    for (std::int32_t i = 0; i <= a.LineCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        ASSERT_EQ(a.SewerLines[k], b.SewerLines[k]) << "line " << i;
        ASSERT_EQ(a.LineResults[k], b.LineResults[k]) << "line " << i;
        ASSERT_EQ(a.LineLinks[k], b.LineLinks[k]) << "line " << i;
    }
    EXPECT_EQ(a.PathCount, b.PathCount);
    EXPECT_EQ(a.PathTable, b.PathTable);
    EXPECT_EQ(a.SheetList, b.SheetList);
    EXPECT_EQ(a.Settings, b.Settings);
    EXPECT_EQ(a.StopFlag, b.StopFlag);
    EXPECT_EQ(a.StopLine, b.StopLine);
    EXPECT_EQ(a.StopCause, b.StopCause);
    EXPECT_EQ(a.CurrentN, b.CurrentN);
}

TEST(DesignReuse, SolveQsolveAndLatralGiveTheSameRecords) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        model::ProjectData fresh;
        testing::GenerateTreeNetwork(fresh, {700, seed, true});
        model::ProjectData plain = fresh;
        model::ProjectData reused = fresh;
        MemoryServices sPlain, sReused;
        const EngineOptions off{false};
        EXPECT_EQ(Solve(plain, sPlain.services, off).completed, Solve(reused, sReused.services).completed);
        ExpectSameRecords(plain, reused);
        EXPECT_EQ(sPlain.reporter.logLines, sReused.reporter.logLines);
        EXPECT_EQ(sPlain.prompter.MessageTexts(), sReused.prompter.MessageTexts());

        EXPECT_EQ(Qsolve(plain, sPlain.services, off).completed, Qsolve(reused, sReused.services).completed);
        ExpectSameRecords(plain, reused);
        EXPECT_EQ(Latral(plain, sPlain.services, off).completed, Latral(reused, sReused.services).completed);
        ExpectSameRecords(plain, reused);
        EXPECT_EQ(sPlain.reporter.logLines, sReused.reporter.logLines);
    }
}

// A line without length divides by zero on every design and logs it; such
// designs are never kept, and what they change must still reach the lines
// below.
TEST(DesignReuse, LinesWithoutLengthGiveTheSameRecords) {
    model::ProjectData fresh;
    testing::GenerateTreeNetwork(fresh, {700, 4, true});
    for (std::int32_t i = 17; i <= fresh.LineCount; i += 23) fresh.SewerLines[static_cast<std::size_t>(i)].Len = 0;
    model::ProjectData plain = fresh;
    model::ProjectData reused = fresh;
    MemoryServices sPlain, sReused;
    const EngineOptions off{false};
    EXPECT_EQ(Solve(plain, sPlain.services, off).completed, Solve(reused, sReused.services).completed);
    ExpectSameRecords(plain, reused);
    EXPECT_EQ(Qsolve(plain, sPlain.services, off).completed, Qsolve(reused, sReused.services).completed);
    ExpectSameRecords(plain, reused);
    EXPECT_EQ(sPlain.reporter.logLines, sReused.reporter.logLines);
    EXPECT_EQ(sPlain.prompter.MessageTexts(), sReused.prompter.MessageTexts());
}

// Check mode stops where no table size carries a line's flow, naming the
// line whose choice stopped. A design taken again that had stopped must
// name its line again, even after other lines' designs stopped since. The
// catchments are large enough for the trunks to outgrow the table.
TEST(DesignReuse, QsolveStopsAtTheSameLineForTheSameCause) {
    int stopped = 0;
    for (unsigned seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        model::ProjectData fresh;
        testing::GenerateTreeNetwork(fresh, {4096, seed, true, 8});
        model::ProjectData plain = fresh;
        model::ProjectData reused = fresh;
        MemoryServices sPlain, sReused;
        const EngineOptions off{false};
        Solve(plain, sPlain.services, off);
        Solve(reused, sReused.services);
        EXPECT_EQ(Qsolve(plain, sPlain.services, off).completed, Qsolve(reused, sReused.services).completed);
        ExpectSameRecords(plain, reused);
        EXPECT_EQ(sPlain.reporter.logLines, sReused.reporter.logLines);
        stopped += plain.StopFlag == "err";
    }
    EXPECT_GT(stopped, 0);   // the cases reach a stop
}

// A command after another, with other tables and settings but the same
// line numbers and often the same flows and slopes, takes nothing of the
// designs and choices the first one made.
TEST(DesignReuse, TablesKeptFromTheLastCommandHoldNothingForTheNext) {
    model::ProjectData first;
    testing::GenerateTreeNetwork(first, {700, 5, true});
    model::ProjectData other = first;
    for (std::int32_t k = 1; k <= other.DiaCount; ++k) {
        other.DiaTable[static_cast<std::size_t>(k)].N = 0.016f;
        other.DiaTable[static_cast<std::size_t>(k)].MaxHD = 0.7f;
    }
    for (const model::ProjectData* next : {&first, &other}) {
        MemoryServices sFirst;
        model::ProjectData earlier = first;
        ASSERT_TRUE(Solve(earlier, sFirst.services).completed);
        model::ProjectData plain = *next;
        model::ProjectData reused = *next;
        MemoryServices sPlain, sReused;
        EXPECT_EQ(Solve(plain, sPlain.services, EngineOptions{false}).completed,
                  Solve(reused, sReused.services).completed);
        ExpectSameRecords(plain, reused);
        EXPECT_EQ(sPlain.reporter.logLines, sReused.reporter.logLines);
    }
}

}  // namespace
}  // namespace talvo::engine
