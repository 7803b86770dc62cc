#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"

namespace talvo::cad {
namespace {

// A log of lines of `width` characters plus CR LF, `count` lines.
std::string Lines(std::size_t count, std::size_t width, char fill = 'a') {
    std::string log;
    for (std::size_t i = 0; i < count; ++i) log += std::string(width, static_cast<char>(fill + i % 26)) + "\r\n";
    return log;
}

TEST(AppendToLog, CutsWholeLinesFromTheSearchPosition) {
    // 1450 + 60 > 1500: the first CR LF at or after position 60 + 100 = 160 ends the cut.
    std::string log = Lines(29, 48);  // CR at positions 49, 99, 149, 199, ...
    ASSERT_EQ(log.size(), 1450u);
    const std::string text(60, 'x');
    std::string expected = log.substr(200) + text + "\r\n";
    AppendToLog(log, text);
    EXPECT_EQ(log, expected);

    // A CR exactly at position 160 counts; one at 159 does not.
    for (std::size_t firstLine : {159u, 158u}) {
        std::string l = std::string(firstLine, 'f') + "\r\n";
        l += std::string(1450 - l.size() - 2, 'g') + "\r\n";
        std::string e = firstLine == 159 ? l.substr(161) : std::string();
        if (firstLine == 158) e = l.substr(1450);   // next pair is the last one: everything goes
        AppendToLog(l, text);
        EXPECT_EQ(l, e + text + "\r\n") << firstLine;
    }
}

TEST(AppendToLog, EdgesOfTheLimit) {
    // The search starts beyond the log's end: only the first character goes.
    std::string log = Lines(2, 48);
    const std::string big(1450, 'B');
    std::string expected = log.substr(1) + big + "\r\n";
    AppendToLog(log, big);
    EXPECT_EQ(log, expected);

    // Exactly 1500 characters does not trim.
    std::string full(1400, 'z');
    AppendToLog(full, std::string(100, 'y'));
    EXPECT_EQ(full.size(), 1502u);
    EXPECT_EQ(full.front(), 'z');

    // An empty text appends an empty line; an empty log survives an oversized line.
    std::string empty;
    AppendToLog(empty, "");
    EXPECT_EQ(empty, "\r\n");
    std::string none;
    AppendToLog(none, std::string(1600, 'q'));
    EXPECT_EQ(none, std::string(1600, 'q') + "\r\n");
}

TEST(AppendToLog, StaysNearTheLimitOverALongRun) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> width(0, 300);
    std::string log;
    for (int i = 0; i < 5000; ++i) {
        const std::string text(static_cast<std::size_t>(width(rng)), 'm');
        AppendToLog(log, text);
        ASSERT_LE(log.size(), kLogLimit + 2);
        ASSERT_EQ(log.substr(log.size() - text.size() - 2), text + "\r\n");
    }
}

TEST(Reporter, ProgressPatternKeepsTheOriginalOrderOfOperations) {
    struct Case { std::int64_t i, n; int value; };
    const Case cases[] = {
        {1, 3, 33}, {2, 3, 66}, {3, 3, 100},
        {29, 100, 28},    // 29 / 100 * 100 is 28.999... in doubles
        {57, 100, 56},
        {1, 0, 0}, {5, -2, 0}, {7, 5, 100},   // no items, and past the end: kept in range
        {1, 3000000000LL, 0},
    };
    for (const Case& c : cases) {
        MemoryReporter r;
        r.ReportProgress(c.i, c.n);
        EXPECT_EQ(r.progress, c.value) << c.i << "/" << c.n;
        EXPECT_EQ(r.percent, std::to_string(c.value)) << c.i << "/" << c.n;
    }
}

TEST(Reporter, CancelResponseAndHistory) {
    MemoryReporter r;
    r.SetStatus("Get data");
    r.ReportProgress(1, 2);
    r.LogMessage("Cancel");
    r.ShowCancelled();
    EXPECT_EQ(r.Status(), "Ready");
    EXPECT_EQ(r.progress, 0);
    EXPECT_EQ(r.percent, "");
    EXPECT_EQ(r.statusHistory, (std::vector<std::string>{"Get data", "Ready"}));
    EXPECT_EQ(r.progressHistory, (std::vector<int>{50, 0}));
    EXPECT_EQ(r.log, "Cancel\r\n");
    EXPECT_EQ(r.logLines, (std::vector<std::string>{"Cancel"}));

    r.SetProgress(250);
    EXPECT_EQ(r.progress, 100);
}

// While a command runs the status panel names it where its own phase text
// is empty; at its end the phase text goes unless it is an end state.
TEST(Reporter, StatusNamesTheRunningCommandAndIsClearedAtItsEnd) {
    struct Case {
        const char* leftBefore;   // what an earlier command left
        const char* phase;        // what the command wrote last ("" for nothing)
        const char* shownWhileRunning;
        const char* statusAfter;
    } cases[] = {
        {"Ready", "", "Solve", ""},
        {"Error", "", "Solve", ""},
        {"", "Set Xdata [Esc=Cancel]", "Set Xdata [Esc=Cancel]", ""},
        {"", "Ready", "Ready", "Ready"},   // Esc
        {"", "Error", "Error", "Error"},   // a network fault
    };
    for (const Case& c : cases) {
        MemoryReporter r;
        r.SetStatus(c.leftBefore);
        {
            const RunningCommand running(r, "Solve");
            EXPECT_EQ(r.Status(), "") << c.phase;
            EXPECT_EQ(r.shownStatus, "Solve") << c.phase;
            if (*c.phase) r.SetStatus(c.phase);
            EXPECT_EQ(r.shownStatus, c.shownWhileRunning) << c.phase;
        }
        EXPECT_EQ(r.Status(), c.statusAfter) << c.phase;
        EXPECT_EQ(r.shownStatus, c.statusAfter) << c.phase;
    }
    // A window's command run within another names the outer one again after.
    MemoryReporter r;
    {
        const RunningCommand outer(r, "View");
        {
            const RunningCommand inner(r, "Draw All");
            r.SetStatus("Plot sheet 3");
        }
        EXPECT_EQ(r.shownStatus, "View");
    }
    EXPECT_EQ(r.shownStatus, "");
}

TEST(EscPoll, ScriptedPollAnswersFromItsPollOn) {
    ScriptedEscPoll esc(3);
    esc.Open();
    EXPECT_FALSE(esc.EscPressed());
    EXPECT_FALSE(esc.EscPressed());
    EXPECT_TRUE(esc.EscPressed());
    EXPECT_TRUE(esc.EscPressed());   // still held
    EXPECT_EQ(esc.polls(), 4);
    EXPECT_EQ(esc.opens(), 1);

    ScriptedEscPoll never;
    NeverEsc none;
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(never.EscPressed() || none.EscPressed());
}

TEST(Prompter, ScriptedAnswersThenDefaults) {
    ScriptedPrompter p;
    p.answers = {Answer::No};
    p.points = {Point3{1, 2, 0}};
    p.files = {std::string("/tmp/a.dxf"), std::nullopt};

    EXPECT_EQ(p.Message("Are You Sure ?", Buttons::YesNo, Answer::Yes), Answer::No);
    EXPECT_EQ(p.Message("Later GetMmname", Buttons::YesNo, Answer::No), Answer::No);  // queue empty: default
    EXPECT_EQ(p.Message("Cost Error"), Answer::Ok);
    ASSERT_EQ(p.shown.size(), 3u);
    EXPECT_EQ(p.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(p.MessageTexts(), (std::vector<std::string>{"Are You Sure ?", "Later GetMmname", "Cost Error"}));

    EXPECT_EQ(p.PickPoint("Pick point"), (Point3{1, 2, 0}));
    EXPECT_FALSE(p.PickPoint("Pick again").has_value());      // nothing queued: cancelled
    EXPECT_FALSE(p.PickEntity("Select line").has_value());
    EXPECT_EQ(p.OpenFileName("Open", "DXF|*.dxf"), "/tmp/a.dxf");
    EXPECT_FALSE(p.SaveFileName("Save", "DXF|*.dxf", "x.dxf").has_value());
    EXPECT_EQ(p.prompts.size(), 5u);
}

}  // namespace
}  // namespace talvo::cad
