// The output configuration window's rules: lists shown from the sets,
// stored back slot by slot, the buttons, and "Apply" into the file.

#include "tables/output_config_editor.h"

#include <fstream>

#include <gtest/gtest.h>

#include "model/config_file.h"
#include "tables/tests/designed_sample.h"

namespace talvo::tables {
namespace {

namespace fs = std::filesystem;

class OutputConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing::ScratchDir("output-config");
        data.ConfigPath = (dir / "talvo.cfg").string();
    }
    std::vector<int> Set(int t) {
        std::vector<int> v;
        for (int i = 1; i <= 20; ++i) v.push_back(data.OutputConfig.At(t - 1, i));
        return v;
    }
    static std::vector<int> Slots(std::vector<int> first) {
        first.resize(20, 0);
        return first;
    }

    fs::path dir;
    model::ProjectData data;
    cad::ScriptedPrompter prompter;
    cad::MemoryReporter reporter;
};

TEST_F(OutputConfigTest, ListsShowTheSetsAndStoreThemSlotBySlot) {
    data.OutputConfig.At(0, 1) = 1;
    data.OutputConfig.At(0, 2) = 0;
    data.OutputConfig.At(0, 3) = 37;
    OutputConfigEditor e(data, prompter, reporter);
    e.Load();
    EXPECT_EQ(e.Offered().size(), 71u);
    EXPECT_EQ(e.Offered().front(), "1 -   St1       From   ");
    ASSERT_EQ(e.Columns().size(), 2u);
    EXPECT_EQ(e.Columns()[0], "1-  St1      From   ");

    // 72 can be picked but is never stored; the entries after keep their slots.
    const int at72 = 59 + 4;
    ASSERT_EQ(e.Offered()[at72].substr(0, 2), "72");
    e.Add(at72);
    e.Add(0);
    prompter.answers.push_back(cad::Answer::Yes);
    ASSERT_TRUE(e.Apply());
    EXPECT_EQ(Set(1), Slots({1, 37, 0, 1}));

    // The file holds what was applied.
    model::ProjectData again;
    ASSERT_TRUE(model::ConfigFile(data.ConfigPath).ReadOutputConfig(again.OutputConfig));
    EXPECT_EQ(again.OutputConfig, data.OutputConfig);
}

TEST_F(OutputConfigTest, ButtonsMoveAddAndRemoveEntries) {
    OutputConfigEditor e(data, prompter, reporter);
    e.Load();
    for (int k = 0; k < 20; ++k) e.Add(k);
    e.Add(30);
    EXPECT_EQ(prompter.MessageTexts().back(), "Max Item=20");
    EXPECT_EQ(e.Columns().size(), 20u);
    e.Select(19);
    e.Remove();
    EXPECT_EQ(e.Selected(), 18);
    e.Select(0);
    e.Up();
    EXPECT_EQ(e.Selected(), 0);
    e.Down();
    EXPECT_EQ(e.Selected(), 1);
    EXPECT_EQ(e.Columns()[0].substr(0, 2), "2 ");
    e.Select(-1);
    e.Remove();
    EXPECT_EQ(e.Columns().size(), 19u);

    // Leaving a tab stores it in memory; "default" writes the built-in list over the first slots.
    e.ChangeTab(4);
    EXPECT_EQ(Set(1)[0], 2);
    for (int i = 1; i <= 15; ++i) data.OutputConfig.At(3, i) = static_cast<std::int16_t>(i);
    e.Default();
    EXPECT_EQ(Set(4), Slots({106, 1, 2, 40, 37, 38, 41, 42, 39, 32, 31, 43, 44, 14, 15}));
    EXPECT_EQ(e.Columns().size(), 15u);

    // "Apply" answered No stores nothing.
    prompter.answers.push_back(cad::Answer::No);
    EXPECT_FALSE(e.Apply());
    EXPECT_FALSE(fs::exists(data.ConfigPath));
}

TEST_F(OutputConfigTest, LinesPerPageTakesOnlyNumbersAboveTen) {
    data.OutputConfig.LinesPerPage() = 50;
    OutputConfigEditor e(data, prompter, reporter);
    e.Load();
    EXPECT_EQ(e.LinesPerPageText, "50");
    const std::pair<const char*, int> cases[] = {{"10", 50}, {"abc", 50}, {"11", 11}, {"60 lines", 60}};
    for (const auto& [text, expected] : cases) {
        e.LinesPerPageText = text;
        prompter.answers.push_back(cad::Answer::Yes);
        ASSERT_TRUE(e.Apply());
        EXPECT_EQ(data.OutputConfig.LinesPerPage(), expected) << text;
    }
    // A file that cannot be written is told and memory stays as it was.
    data.ConfigPath = (dir / "missing" / "sub" / "talvo.cfg").string();
    fs::create_directories(dir / "missing");
    std::ofstream(dir / "missing" / "sub") << "a file where the folder should be";
    e.LinesPerPageText = "99";
    prompter.answers.push_back(cad::Answer::Yes);
    EXPECT_FALSE(e.Apply());
    EXPECT_EQ(data.OutputConfig.LinesPerPage(), 60);
}

}  // namespace
}  // namespace talvo::tables
