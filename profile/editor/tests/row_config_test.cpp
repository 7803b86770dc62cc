// Profile row configuration: the panel's boxes, Apply, Close, Save and Load
// through profile ".cfg" files.

#include "profile/editor/row_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "model/config_file.h"
#include "test_support/scratch_dir.h"

namespace talvo::profile::editor {
namespace {

namespace fs = std::filesystem;

struct RowConfig : ::testing::Test {
    fs::path dir;
    model::ProjectData data;
    void SetUp() override {
        dir = ::talvo::scratch::Dir("rows");
        data.ProfileRows = model::DefaultProfileRows();
        model::ApplyDefaultColumnSets(data.OutputConfig);
    }
    std::vector<std::uint8_t> Bytes(const fs::path& f) { return model::ConfigFile(f).ReadAll(); }
};

TEST_F(RowConfig, BoxesShowAndStoreEachKindOfField) {
    int k = 3;
    RowFields f = FillRowFields(data.ProfileRows, k);
    ASSERT_EQ(k, 3);
    EXPECT_EQ(f.text[3], "21.5   ") << "text fields are shown as stored";
    EXPECT_EQ(f.text[7], "90");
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
    RowFields v = FillRowFields(data.ProfileRows, zero);
    EXPECT_TRUE(v.isViewBox);
    v.text[0] = "7";
    v.text[1] = "250";
    StoreRowFields(data.ProfileRows, 0, v);
    EXPECT_EQ(data.ProfileRows[0].Style.View(), "7      ");
    EXPECT_EQ(data.ProfileRows[0].Colour, 250);

    data.ProfileRows[5].Middle = 7;   // cannot be shown
    int five = 5;
    FillRowFields(data.ProfileRows, five);
    EXPECT_EQ(five, 0);
    EXPECT_EQ(RowListItems(data.ProfileRows).size(), 25u);
    EXPECT_EQ(RowListItems(data.ProfileRows)[6], "KM");
}

TEST_F(RowConfig, SaveThenLoadGivesTheRowsBackNormalised) {
    const fs::path file = dir / "mine.cfg";
    data.ProfileRows[4].Colour = 0;
    data.ProfileRows[4].Visible = "y";
    data.ProfileRows[9].Name = "Depthxx";
    ASSERT_TRUE(WriteWholeConfig(file, data).done);
    EXPECT_EQ(data.ProfileRows[4].Colour, 3) << "in the table too";
    EXPECT_EQ(data.ProfileRows[4].Visible.View(), "Y");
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
    for (std::size_t b = 0; b < after.size(); ++b)
        if (b < 3 * 128 || b >= 4 * 128) {
            ASSERT_EQ(before[b], after[b]) << b;
        }
}

TEST_F(RowConfig, ShortOrDamagedFilesAreRefusedAndTheRowsStay) {
    const fs::path good = dir / "good.cfg";
    ASSERT_TRUE(WriteWholeConfig(good, data).done);
    std::vector<std::uint8_t> bytes = Bytes(good);

    const fs::path shortFile = dir / "short.cfg";
    model::ConfigFile(shortFile).WriteAll(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10 * 128));
    std::vector<std::uint8_t> bad = bytes;
    bad[5 * 128 + 3] = 0x01;   // a control character in a name
    const fs::path damaged = dir / "damaged.cfg";
    model::ConfigFile(damaged).WriteAll(bad);

    model::ProfileRows rows = model::DefaultProfileRows();
    rows[1].Colour = 77;
    const model::ProfileRows keep = rows;
    for (const fs::path& f : {shortFile, damaged, dir / "missing.cfg"}) {
        const ConfigStep s = LoadProfileRows(f, rows);
        EXPECT_FALSE(s.done) << f;
        EXPECT_NE(s.message.find("rows unchanged"), std::string::npos) << s.message;
        EXPECT_EQ(rows, keep);
    }
}

}  // namespace
}  // namespace talvo::profile::editor
