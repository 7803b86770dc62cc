// The column map "import.col": its lines, its round trip through the file,
// and where it is kept.

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include "excel/column_map.h"
#include "excel/sync_form.h"
#include "excel/tests/test_support.h"

namespace talvo::excel {
namespace {

using namespace testing;

TEST(ColumnMap, DefaultsInThePrintZoneForm) {
    const std::vector<std::string> lines = Lines(ColumnMapText(ColumnMap()));
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], " 1            ");
    EXPECT_EQ(lines[5], " 7            ");
    EXPECT_EQ(lines[16], " 22           ");
}

// What a field's boxes are saved as, and what they load back as.
TEST(ColumnMap, RoundTripOfTheBoxes) {
    struct Case {
        const char* column;
        bool taken;
        const char* line;
        const char* loadsAs;
        bool loadsTaken;
    };
    const Case cases[] = {
        {"5", false, "-5            ", "5", false},
        {"abc", true, " 0            ", "0", true},
        {"abc", false, " 0            ", "0", true},    // a cleared field of column 0 cannot be stored cleared
        {"-7", true, "-7            ", "7", false},
        {"12 cm", true, " 12           ", "12", true},
        {"2.5", true, " 2.5          ", "2.5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        ColumnMap map;
        map.columnText[kLength] = c.column;
        map.taken[kLength] = c.taken;
        const std::string text = ColumnMapText(map);
        EXPECT_EQ(Lines(text)[kLength], c.line);
        ColumnMap loaded;
        ApplyColumnMapText(text, loaded);
        EXPECT_EQ(loaded.columnText[kLength], c.loadsAs);
        EXPECT_EQ(loaded.taken[kLength], c.loadsTaken);
        EXPECT_EQ(loaded.columnText[kX1], "19");
    }
}

TEST(ColumnMap, ShortLongAndForeignFiles) {
    ColumnMap map;
    ApplyColumnMapText(" 30\r\n-31\n", map);   // fewer lines; LF alone also ends a line
    EXPECT_EQ(map.columnText[kFrom], "30");
    EXPECT_EQ(map.columnText[kTo], "31");
    EXPECT_FALSE(map.taken[kTo]);
    EXPECT_EQ(map.columnText[kGrUp], "3");

    std::string many;
    for (int k = 1; k <= 20; ++k) many += std::to_string(100 + k) + "\r\n";
    ColumnMap all;
    ApplyColumnMapText(many, all);
    EXPECT_EQ(all.columnText[kY2], "117");

    ColumnMap words;
    ApplyColumnMapText("hello\r\n", words);
    EXPECT_EQ(words.columnText[kFrom], "0");
}

// The window's load and "save col#" through the file: beside the program
// when a map is there, else in the user's configuration folder.
TEST(ColumnMap, SavedAndLoadedByTheWindowsForm) {
    const fs::path dir = Scratch("map");
    const fs::path program = dir / "program";
    const fs::path home = dir / "config";
    fs::create_directories(program);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);

    cad::ScriptedPrompter prompter;
    {
        SyncForm form(program);
        EXPECT_EQ(form.ColumnMapPath(), home / "talvo" / "import.col");
        form.request.columns.columnText[kLength] = "6";
        form.request.columns.taken[kLength] = false;
        form.request.mode = ExchangeMode::X1Y1;
        form.request.startRowText = "9";
        EXPECT_TRUE(form.SaveColumns(prompter));
        EXPECT_EQ(prompter.MessageTexts().back(), "Save col# to import.col ok...");
    }
    {
        // Loaded afresh: the saved columns, but the mode and start row anew.
        SyncForm form(program);
        EXPECT_EQ(form.request.columns.columnText[kLength], "6");
        EXPECT_FALSE(form.request.columns.taken[kLength]);
        EXPECT_EQ(form.request.mode, ExchangeMode::Import);
        EXPECT_EQ(form.request.startRowText, "3");
    }
    // A map beside the program is the one read and written.
    WriteText(program / "import.col", " 40\r\n");
    {
        SyncForm form(program);
        EXPECT_EQ(form.ColumnMapPath(), program / "import.col");
        EXPECT_EQ(form.request.columns.columnText[kFrom], "40");
        EXPECT_EQ(form.request.columns.columnText[kLength], "5");
    }
    // A map that cannot be written says why and changes nothing.
    fs::remove(program / "import.col");
    WriteText(dir / "file", "x");
    setenv("XDG_CONFIG_HOME", (dir / "file").c_str(), 1);
    {
        SyncForm form(program);
        EXPECT_FALSE(form.SaveColumns(prompter));
        EXPECT_NE(prompter.MessageTexts().back().find("import.col"), std::string::npos) << prompter.MessageTexts().back();
    }
    unsetenv("XDG_CONFIG_HOME");
}

// A named pipe called "import.col" is neither waited on nor replaced: the
// window opens with its boxes as they were and "save col#" says what is wrong.
TEST(ColumnMap, APipeInPlaceOfTheMapIsRefused) {
    const fs::path dir = Scratch("map-fifo");
    const fs::path program = dir / "program";
    const fs::path home = dir / "config";
    fs::create_directories(program);
    fs::create_directories(home / "talvo");
    const fs::path pipe = home / "talvo" / "import.col";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    ::alarm(20);   // a read that waits on the pipe ends the test here

    ColumnMap map;
    LoadColumnMap(pipe, map);
    EXPECT_EQ(ColumnMapText(map), ColumnMapText(ColumnMap()));

    cad::ScriptedPrompter prompter;
    SyncForm form(program);
    EXPECT_EQ(form.ColumnMapPath(), pipe);
    EXPECT_FALSE(form.SaveColumns(prompter));
    ASSERT_FALSE(prompter.MessageTexts().empty());
    EXPECT_NE(prompter.MessageTexts().back().find(pipe.string() + " is a named pipe, not a file: remove it"),
              std::string::npos)
        << prompter.MessageTexts().back();
    struct stat st {};
    ASSERT_EQ(::stat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ::alarm(0);
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace talvo::excel
