// The session's whole log beside the panel's trimmed log box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/panel/session_log.h"
#include "cad/report/reporter.h"

namespace talvo::app {
namespace {

TEST(SessionLog, KeepsEveryLineThePanelsBoxTrims) {
    // A Solve that names 13 breaking lines, each with its criteria.
    std::vector<std::string> messages = {"Solve...", "Get Criteria "};
    for (int line = 1; line <= 13; ++line)
        for (const char* what : {"capacity", "y/D", "velocity", "cover", "size", "ground level"})
            messages.push_back("Criteria: line MH" + std::to_string(line) + " - MH" + std::to_string(line + 1) +
                               " breaks its " + what + " limit");
    messages.push_back("13 lines break the design criteria");
    std::string box;
    SessionLog log;
    for (const std::string& m : messages) {
        cad::AppendToLog(box, m);
        log.Append(m);
    }
    // The box keeps its last 1,500 characters or so, as before.
    EXPECT_LE(box.size(), 1500u);
    EXPECT_EQ(box.find("Solve..."), std::string::npos);
    // The session keeps every line, in order.
    ASSERT_EQ(log.Lines(), messages.size());
    std::string expected;
    for (const std::string& m : messages) expected += m + "\n";
    EXPECT_EQ(log.Text(), expected);
    EXPECT_EQ(log.Dropped(), 0u);
}

TEST(SessionLog, LineBreaksInsideAMessageStartNewLines) {
    struct Case {
        const char* message;
        const char* text;
        std::size_t lines;
    };
    for (const Case& c : {Case{"", "\n", 1}, Case{"Start...", "Start...\n", 1},
                          Case{"1 Sewer Line With Color = 256 Found\r\nDS Block...",
                               "1 Sewer Line With Color = 256 Found\nDS Block...\n", 2},
                          Case{"a\nb\r\nc", "a\nb\nc\n", 3}, Case{"ends with a return\r", "ends with a return\r\n", 1}}) {
        SessionLog log;
        std::vector<std::string> told;
        log.onAppend = [&](const std::string& lines) { told.push_back(lines); };
        log.Append(c.message);
        EXPECT_EQ(log.Text(), c.text) << c.message;
        EXPECT_EQ(log.Lines(), c.lines) << c.message;
        EXPECT_EQ(told, std::vector<std::string>{c.text}) << c.message;
    }
}

TEST(SessionLog, AVeryLongSessionDropsItsOldestWholeLinesAndCountsThem) {
    SessionLog log(1000);
    for (int i = 0; i < 100; ++i) log.Append("line " + std::to_string(i) + std::string(40, '.'));
    EXPECT_LE(log.Text().size(), 1000u);
    EXPECT_GT(log.Text().size(), 500u);
    EXPECT_EQ(log.Lines() + log.Dropped(), 100u);
    // Whole lines go: the first kept is the first not dropped.
    EXPECT_EQ(log.Text().rfind("line " + std::to_string(log.Dropped()) + ".", 0), 0u);
    EXPECT_NE(log.Text().find("line 99."), std::string::npos);
    EXPECT_EQ(log.Text().back(), '\n');
}

}  // namespace
}  // namespace talvo::app
