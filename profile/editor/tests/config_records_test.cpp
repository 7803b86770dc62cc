// The profile window on a configuration file it did not write as it stands:
// records of random bytes, a row file deleted under it, boxes holding what
// no row keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "model/config_file.h"
#include "profile/editor/profile_controller.h"
#include "profile/plotter/recording_target.h"
#include "test_support/engine_fixture.h"
#include "test_support/scratch_dir.h"

namespace talvo::profile::editor {
namespace {

namespace fs = std::filesystem;
using engine::testing::Project;

struct ConfigRecords : ::testing::Test {
    Project p{400};
    fs::path dir;
    plotter::RecordingTarget picture;
    std::unique_ptr<ProfileController> c;

    void SetUp() override {
        dir = ::talvo::scratch::Dir("cfg");
        p.data.ConfigPath = (dir / "talvo.cfg").string();
        p.Add({0, 0, 100, 0, 101.2, 100.8, 0.1, "", "", "A1", "A2", "MAIN"});
        p.Add({100, 0, 200, 0, 100.8, 100.4, 0.1, "", "", "A2", "A3", "MAIN"});
        ASSERT_TRUE(engine::Solve(p.data, p.mem.services).completed);
    }
    void OpenWindow() {
        c = std::make_unique<ProfileController>(
            p.data, ControllerServices{p.mem.reporter, p.mem.prompter, p.mem.esc, p.mem.marks, {}, dir, {}});
        c->outputTargets[kPlotPicture] = &picture;
        c->Open();
    }
    int LogCount(const std::string& line) {
        return static_cast<int>(std::count(p.mem.reporter.logLines.begin(), p.mem.reporter.logLines.end(), line));
    }
    bool LogHas(std::string_view text) {
        for (const std::string& l : p.mem.reporter.logLines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // Types `text` into box `box` of row `row` and applies it.
    void ApplyBox(int row, int box, const std::string& text) {
        if (!c->frames.config) c->ConfigButton();
        c->ChooseRow(row);
        c->rows.fields.text[static_cast<std::size_t>(box)] = text;
        c->RowBoxChanged();
        c->ApplyRow();
    }
};

// Records 1 to 28 overwritten with random bytes: the window opens on the
// default rows (not a black picture with a view box colour of 1E+14), and
// the log names every record replaced, once.
TEST_F(ConfigRecords, RandomProfileRecordsAreNamedAndTheWindowOpensOnTheDefaults) {
    model::ProjectData maker;
    maker.ConfigPath = p.data.ConfigPath;
    ASSERT_TRUE(model::LoadConfig(maker, dir).created);
    std::vector<std::uint8_t> bytes = model::ConfigFile(p.data.ConfigPath).ReadAll();
    std::mt19937 gen(86);
    for (std::size_t b = 0; b < 28 * model::kConfigRecordSize; ++b) bytes[b] = static_cast<std::uint8_t>(gen() & 0xFF);
    model::ConfigFile(p.data.ConfigPath).WriteAll(bytes);

    OpenWindow();
    const model::ProfileRows defaults = model::DefaultProfileRows();
    for (std::size_t r = 0; r < model::kProfileRowCount; ++r)
        EXPECT_EQ(p.data.ProfileRows[r], defaults[r]) << "row " << r;
    EXPECT_EQ(c->BackgroundAci(), 8);
    EXPECT_EQ(c->sheet.keyPlanX, "72");
    const std::string file = "Configuration file " + p.data.ConfigPath;
    EXPECT_EQ(LogCount(file + ": rows 0 to 26 (records 1 to 27) hold values this program never writes: default rows "
                              "used for them"),
              1);
    EXPECT_EQ(LogCount(file + ": row 27 (record 28) holds values this program never writes: the default row used "
                              "for it"),
              1);
    EXPECT_EQ(model::ConfigFile(p.data.ConfigPath).ReadAll(), bytes) << "opening never rewrites";
}

// Apply after the row file the window loaded was deleted: the whole file is
// written again, which Load then takes; the log says so.
TEST_F(ConfigRecords, ApplyAfterTheRowFileWasDeletedWritesItWhole) {
    OpenWindow();
    const fs::path mine = dir / "mine.cfg";
    p.mem.prompter.files.push_back(mine.string());
    c->SaveConfigFile();
    ASSERT_EQ(c->ProfileConfigPath(), mine);
    fs::remove(mine);

    ApplyBox(3, 1, "42");
    EXPECT_EQ(p.data.ProfileRows[3].Colour, 42);
    EXPECT_TRUE(LogHas("Profile configuration " + mine.string() +
                       " was missing: written whole from the rows and output columns in use"));
    EXPECT_TRUE(model::ConfigFile(mine).HoldsWholeLayout());
    EXPECT_TRUE(c->rows.listEnabled);

    const model::ProfileRows applied = p.data.ProfileRows;
    p.data.ProfileRows[3].Colour = 5;
    p.mem.prompter.files.push_back(mine.string());
    c->LoadConfigFile();
    EXPECT_EQ(c->ProfileConfigPath(), mine);
    for (std::size_t r = 0; r <= 25; ++r) EXPECT_EQ(p.data.ProfileRows[r], applied[r]) << "row " << r;
    const std::vector<std::string> shown = p.mem.prompter.MessageTexts();
    EXPECT_TRUE(shown.empty()) << shown.back();

    // The same with the folder gone and a file in its place: nothing is
    // written, and the log says why.
    const fs::path lost = dir / "lost";
    fs::create_directories(lost);
    p.mem.prompter.files.push_back((lost / "gone.cfg").string());
    c->SaveConfigFile();
    ASSERT_EQ(c->ProfileConfigPath(), lost / "gone.cfg");
    fs::remove_all(lost);
    std::ofstream(lost) << "a file";
    ApplyBox(4, 1, "41");
    EXPECT_TRUE(LogHas("Cannot write the configuration file " + (lost / "gone.cfg").string()));
    EXPECT_TRUE(fs::is_regular_file(lost));
}

// A box holding what no row keeps is refused in the log: the table, the
// file and the boxes stay, and the row list waits for a value it can take.
TEST_F(ConfigRecords, ApplyOfAColourOutsideThePaletteIsRefused) {
    OpenWindow();
    const model::ProfileRows before = p.data.ProfileRows;
    const std::vector<std::uint8_t> file = model::ConfigFile(p.data.ConfigPath).ReadAll();
    ApplyBox(3, 1, "300");
    EXPECT_EQ(p.data.ProfileRows, before);
    EXPECT_EQ(model::ConfigFile(p.data.ConfigPath).ReadAll(), file);
    EXPECT_EQ(LogCount("Profile row 3 (INV.EL) not applied: the colour 300 is not a whole number from 0 to 256"), 1);
    EXPECT_FALSE(c->rows.listEnabled);
    EXPECT_EQ(c->rows.fields.text[1], "300");

    c->rows.fields.text[1] = "30";
    c->ApplyRow();
    EXPECT_EQ(p.data.ProfileRows[3].Colour, 30);
    EXPECT_TRUE(c->rows.listEnabled);
}

}  // namespace
}  // namespace talvo::profile::editor
