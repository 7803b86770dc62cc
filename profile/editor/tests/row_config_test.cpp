// Profile row configuration: the panel's boxes, Apply, Close, Save and Load
// through profile ".cfg" files.

#include "profile/editor/row_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "model/config_file.h"
#include "test_support/scratch_dir.h"

namespace talvo::profile::editor {
namespace {

namespace fs = std::filesystem;

// The framework makes a new fixture for each test, so changes to data do not carry over. Tests
// start from the default rows and column sets.
struct RowConfig : ::testing::Test {
    fs::path dir;
    model::ProjectData data;
    void SetUp() override {
        dir = ::talvo::scratch::Dir("rows");
        data.ProfileRows = model::DefaultProfileRows();
        model::ApplyDefaultColumnSets(data.OutputConfig);
    }
    // Raw bytes of a file, for checks by offset: row r lies in record r + 1, at bytes r * 128 to r
    // * 128 + 127.
    std::vector<std::uint8_t> Bytes(const fs::path& f) { return model::ConfigFile(f).ReadAll(); }
};

TEST_F(RowConfig, BoxesShowAndStoreEachKindOfField) {
    int k = 3;
    // k is passed by reference, because FillRowFields may turn to another row when the one asked
    // for cannot be shown; the check below makes sure that it did not here.
    RowFields f = FillRowFields(data.ProfileRows, k);
    ASSERT_EQ(k, 3);
    EXPECT_EQ(f.text[3], "21.5   ") << "text fields are shown as stored";
    EXPECT_EQ(f.text[7], "90");
    // Box 3 comes back normalised: 21.50 is stored as 21.5 and padded with blanks to seven
    // characters. The nine letters typed as the style are cut to the first seven, ROMANSX.
    f.text[3] = "21.50";
    f.text[2] = "ROMANSXYZ";
    f.text[1] = "abc";
    f.visible = false;
    StoreRowFields(data.ProfileRows, k, f);
    const model::ProfileRow& r = data.ProfileRows[3];
    EXPECT_EQ(r.RowY.View(), "21.5   ");
    EXPECT_EQ(r.Style.View(), "ROMANSX");
    EXPECT_EQ(r.Colour, 0) << "a box that is not a number stores 0";
    EXPECT_EQ(r.Visible.View(), "N");

    int zero = 0;
    // Row 0 is the view box, which uses boxes 0 and 1: box 0 lands in Style as padded text and box
    // 1 in Colour as a number.
    RowFields v = FillRowFields(data.ProfileRows, zero);
    EXPECT_TRUE(v.isViewBox);
    v.text[0] = "7";
    v.text[1] = "250";
    StoreRowFields(data.ProfileRows, 0, v);
    EXPECT_EQ(data.ProfileRows[0].Style.View(), "7      ");
    EXPECT_EQ(data.ProfileRows[0].Colour, 250);

    data.ProfileRows[5].Middle = 7;   // cannot be shown
    // A Middle of 7 makes FillRowFields fall back to row 0 and write that number into the caller's
    // variable, so a caller must read the index again after the call.
    int five = 5;
    FillRowFields(data.ProfileRows, five);
    EXPECT_EQ(five, 0);
    EXPECT_EQ(RowListItems(data.ProfileRows).size(), 25u);
    EXPECT_EQ(RowListItems(data.ProfileRows)[6], "KM");
}

TEST_F(RowConfig, SaveThenLoadGivesTheRowsBackNormalised) {
    const fs::path file = dir / "mine.cfg";
    // Values that saving rewrites: colour 0 becomes 3 and a small y becomes Y, both in the file
    // and in data.
    data.ProfileRows[4].Colour = 0;
    data.ProfileRows[4].Visible = "y";
    data.ProfileRows[9].Name = "Depthxx";
    ASSERT_TRUE(WriteWholeConfig(file, data).done);
    EXPECT_EQ(data.ProfileRows[4].Colour, 3) << "in the table too";
    EXPECT_EQ(data.ProfileRows[4].Visible.View(), "Y");
    // Copied after the write, since the write itself changed data; an earlier copy would still
    // hold the colour 0 and differ from what is loaded.
    const model::ProfileRows saved = data.ProfileRows;

    model::ProfileRows loaded = model::DefaultProfileRows();
    loaded[26].Colour = 2;   // sheet options are not read
    ASSERT_TRUE(LoadProfileRows(file, loaded).done);
    for (int r = 0; r <= 25; ++r) EXPECT_EQ(loaded[static_cast<std::size_t>(r)], saved[static_cast<std::size_t>(r)]) << r;
    EXPECT_EQ(loaded[26].Colour, 2);
    model::OutputConfig config;
    ASSERT_TRUE(model::ConfigFile(file).ReadOutputConfig(config));
    EXPECT_EQ(config, data.OutputConfig);
}

// Close and Save before any table read the column sets: the records keep the
// sets of the program's configuration (their defaults where it holds none,
// which the step names), never the empty sets memory starts with.
TEST_F(RowConfig, CloseBeforeTheSetsWereReadWritesTheFilesSets) {
    // The program's own configuration file, apart from the mine.cfg saved below; the column sets
    // come from it when memory holds none.
    data.ConfigPath = (dir / "talvo.cfg").string();
    model::OutputConfig custom;
    custom.At(0, 1) = 31;
    custom.At(2, 1) = 7;
    custom.LinesPerPage() = 40;
    model::OutputConfig defaults;
    model::ApplyDefaultColumnSets(defaults);
    struct Case {
        const char* what;
        model::OutputConfig own;
        model::OutputConfig written;
        std::string message;
    };
    const Case cases[] = {
        {"the program's own sets", custom, custom, ""},
        {"none in the program's file either", {}, defaults,
         "Configuration file " + data.ConfigPath +
             ": output columns 1 to 20 (records 41 to 60) hold no values: default output columns used for them"},
    };
    for (const Case& c : cases) {
        model::ConfigFile(data.ConfigPath).WriteOutputConfig(c.own);
        // Memory is emptied for each case: the first case leaves its sets in data, and the second
        // would otherwise save those instead of falling back.
        data.OutputConfig = {};
        const fs::path file = dir / "mine.cfg";
        const ConfigStep s = WriteWholeConfig(file, data);
        ASSERT_TRUE(s.done) << c.what;
        EXPECT_EQ(s.message, c.message) << c.what;
        model::OutputConfig back;
        ASSERT_TRUE(model::ConfigFile(file).ReadOutputConfig(back));
        EXPECT_EQ(back, c.written) << c.what;
        EXPECT_EQ(data.OutputConfig, c.written) << c.what;
    }
}

TEST_F(RowConfig, ApplyWritesOnlyItsRecord) {
    const fs::path file = dir / "apply.cfg";
    ASSERT_TRUE(WriteWholeConfig(file, data).done);
    const std::vector<std::uint8_t> before = Bytes(file);
    data.ProfileRows[3].Colour = 42;
    ASSERT_TRUE(WriteRow(file, data, 3).done);
    const std::vector<std::uint8_t> after = Bytes(file);
    ASSERT_EQ(before.size(), after.size());
    // Row 3 fills bytes 384 to 511; every byte outside that range must be as before. The sizes are
    // compared first so that both vectors can be indexed alike.
    for (std::size_t b = 0; b < after.size(); ++b)
        if (b < 3 * 128 || b >= 4 * 128) {
            ASSERT_EQ(before[b], after[b]) << b;
        }
}

// Apply on a row file deleted or cut short since it was read: single
// records would leave a stub that Load refuses, so the whole file is
// written from the rows and sets in use, and the step says so. A file that
// cannot be written is left as it was, and the step says why.
TEST_F(RowConfig, ApplyOnAFileGoneOrCutShortWritesItWholeOrSaysWhyNot) {
    data.ProfileRows[model::kKeyPlanRow] = model::DefaultProfileRows()[model::kKeyPlanRow];
    // Values of the test's own in the key plan row, the sheet options and the sets; the file
    // written whole must carry them, and they are read back at the end of the loop.
    data.ProfileRows[model::kKeyPlanRow].HSpace = "40";
    data.ProfileRows[model::kSheetOptionRow].Colour = 2;
    data.OutputConfig.LinesPerPage() = 44;
    struct Case {
        const char* what;
        std::function<fs::path(const fs::path&)> spoil;   // returns the file Apply writes to
        const char* said;                                 // nullptr: the write fails
    };
    // The stub of 256 bytes is two records of 128. The other cut, 59 * 128 + 21 = 7573, leaves 59
    // whole records and 21 bytes of record 60, the last of the records 41 to 60 that hold the
    // column sets.
    const Case cases[] = {
        {"deleted", [](const fs::path& f) { fs::remove(f); return f; }, " was missing: written whole"},
        {"cut to a stub of two records",
         [](const fs::path& f) { fs::resize_file(f, 256); return f; }, " was cut short: written whole"},
        {"cut inside the last column set",
         [](const fs::path& f) { fs::resize_file(f, 59 * 128 + 21); return f; }, " was cut short: written whole"},
        {"deleted with its folder, a file now in the folder's place",
         [](const fs::path& f) {
             // With a plain file under the folder's name, no file can be created at the path below
             // it, whatever rights the test runs with.
             fs::remove_all(f.parent_path());
             std::ofstream(f.parent_path()) << "not a folder";
             return f;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        const fs::path folder = dir / "rows-in-use";
        // remove_all takes files and folders alike, which matters because the last case ends with
        // a plain file under this name. The empty folder also gives the count of one entry below
        // its meaning.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path file = folder / "mine.cfg";
        ASSERT_TRUE(WriteWholeConfig(file, data).done) << c.what;
        ASSERT_EQ(c.spoil(file), file);
        data.ProfileRows[3].Colour = 42;

        const ConfigStep s = WriteRow(file, data, 3);
        if (!c.said) {
            EXPECT_FALSE(s.done) << c.what;
            EXPECT_NE(s.message.find("Cannot write the configuration file " + file.string()), std::string::npos)
                << c.what << ": " << s.message;
            std::ifstream left(folder);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(left), {}), "not a folder") << c.what;
            continue;
        }
        ASSERT_TRUE(s.done) << c.what << ": " << s.message;
        EXPECT_EQ(s.message, "Profile configuration " + file.string() + c.said +
                                 " from the rows and output columns in use")
            << c.what;
        EXPECT_TRUE(model::ConfigFile(file).HoldsWholeLayout()) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
            << c.what << ": no temporary file left";
        model::ProfileRows loaded{};
        const ConfigStep load = LoadProfileRows(file, loaded);
        ASSERT_TRUE(load.done) << c.what << ": " << load.message;
        EXPECT_EQ(load.message, "") << c.what;
        for (std::size_t r = 0; r <= 25; ++r) EXPECT_EQ(loaded[r], data.ProfileRows[r]) << c.what << ", row " << r;
        // LoadProfileRows stops at row 25, so the sheet option and key plan rows are read back by
        // their own function, which returns a list of messages, empty here.
        model::ProfileRows options{};
        EXPECT_EQ(model::ReadSheetAndKeyPlanRows(file, options), std::vector<std::string>{}) << c.what;
        EXPECT_EQ(options[model::kSheetOptionRow], data.ProfileRows[model::kSheetOptionRow]) << c.what;
        EXPECT_EQ(options[model::kKeyPlanRow], data.ProfileRows[model::kKeyPlanRow]) << c.what;
        model::OutputConfig sets;
        ASSERT_TRUE(model::ConfigFile(file).ReadOutputConfig(sets)) << c.what;
        EXPECT_EQ(sets, data.OutputConfig) << c.what;
    }
}

// What Apply would write must read back as it was written: a box holding a
// value no row keeps is refused, naming the row and the value.
TEST_F(RowConfig, ApplyRefusesBoxesNoRowHolds) {
    struct Case {
        int row;
        // Index into the texts of RowFields: 0 is the selection box colour, 1 the colour, 3 the
        // row place, 4 the horizontal place, 7 the rotation and 8 the text height.
        int box;
        const char* typed;
        const char* fault;   // nullptr: taken
    };
    const Case cases[] = {
        {3, 1, "300", "Profile row 3 (INV.EL) not applied: the colour 300 is not a whole number from 0 to 256"},
        {3, 1, "-2", "Profile row 3 (INV.EL) not applied: the colour -2 is not a whole number from 0 to 256"},
        {3, 1, "2.5", "Profile row 3 (INV.EL) not applied: the colour 2.5 is not a whole number from 0 to 256"},
        {0, 1, "1E+15", "Profile row 0 (Viewbox) not applied: the colour 1E+15 is not a whole number from 0 to 256"},
        {0, 0, "999",
         "Profile row 0 (Viewbox) not applied: the selection box colour 999 is not a whole number from 0 to 256"},
        {7, 7, "720", "Profile row 7 (Diameter) not applied: the rotation 720 is not a number from -360 to 360"},
        {2, 8, "1E+30",
         "Profile row 2 (GR.EL) not applied: the text height 1E+30 is not a number from 0 to 100"},
        {9, 3, "2E+9",
         "Profile row 9 (Depth) not applied: the row place 2E+09 is not a number from -1000000 to 1000000"},
        {4, 4, "M3E+9", "Profile row 4 (Lateral) not applied: the horizontal place 3E+09 is not a number from "
                         "-1000000 to 1000000"},
        {3, 1, "abc", nullptr},   // not a number: 0, which Close writes as 3
        {3, 1, "256", nullptr},
        {7, 7, "-360", nullptr},
        {2, 8, "100", nullptr},
        {4, 4, "M-12.5", nullptr},
        {0, 0, "7", nullptr},
    };
    for (const Case& c : cases) {
        int k = c.row;
        // The boxes are filled afresh from data for every case and not stored, so a typed value
        // cannot reach the next case. In box 4 a leading M is left aside and the rest is held
        // against the range: M3E+9 is refused as 3E+09.
        RowFields f = FillRowFields(data.ProfileRows, k);
        ASSERT_EQ(k, c.row);
        f.text[static_cast<std::size_t>(c.box)] = c.typed;
        const std::string fault = RowFieldsFault(data.ProfileRows, k, f);
        EXPECT_EQ(fault, c.fault ? c.fault : "") << "row " << c.row << " box " << c.box << " " << c.typed;
    }
}

TEST_F(RowConfig, ShortOrDamagedFilesAreRefusedAndTheRowsStay) {
    const fs::path good = dir / "good.cfg";
    ASSERT_TRUE(WriteWholeConfig(good, data).done);
    std::vector<std::uint8_t> bytes = Bytes(good);

    const fs::path shortFile = dir / "short.cfg";
    // Ten whole records, so record 11 is the first one missing, as the message must say.
    model::ConfigFile(shortFile).WriteAll(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10 * 128));
    std::vector<std::uint8_t> bad = bytes;
    bad[5 * 128 + 3] = 0x01;   // a control character in a name
    const fs::path damaged = dir / "damaged.cfg";
    model::ConfigFile(damaged).WriteAll(bad);
    std::vector<std::uint8_t> noise = bytes;   // records 2 to 26 of random bytes
    // A fixed seed gives the same bytes in every run, as the standard defines this generator's
    // output.
    std::mt19937 gen(86);
    // Bytes 128 to 3327 are records 2 to 26, that is rows 1 to 25; record 1 stays as it was
    // written.
    for (std::size_t b = 128; b < 26 * 128; ++b) noise[b] = static_cast<std::uint8_t>(gen() & 0xFF);
    const fs::path random = dir / "random.cfg";
    model::ConfigFile(random).WriteAll(noise);

    model::ProfileRows rows = model::DefaultProfileRows();
    // A value of the test's own, so that a load that gave up halfway and left rows changed would
    // differ from keep.
    rows[1].Colour = 77;
    const model::ProfileRows keep = rows;
    const std::pair<fs::path, std::string> cases[] = {
        {shortFile, "Profile configuration " + shortFile.string() + " is short from record 11: rows unchanged"},
        {damaged, "Profile configuration " + damaged.string() + " holds values this program never writes in record 6 "
                  "(the name holds control characters in record 6): rows unchanged"},
        {random, "Profile configuration " + random.string() + " holds values this program never writes in records "
                 "2 to 26 ("},
        {dir / "missing.cfg", "Profile configuration " + (dir / "missing.cfg").string() + " not found: rows unchanged"},
    };
    for (const auto& [f, said] : cases) {
        const ConfigStep s = LoadProfileRows(f, rows);
        EXPECT_FALSE(s.done) << f;
        // rfind at position 0 tests for a prefix: the text expected for the random bytes ends at
        // the open bracket, because the reasons after it are not pinned down.
        EXPECT_EQ(s.message.rfind(said, 0), 0u) << s.message;
        EXPECT_NE(s.message.find("rows unchanged"), std::string::npos) << s.message;
        EXPECT_EQ(rows, keep);
    }
}

}  // namespace
}  // namespace talvo::profile::editor
