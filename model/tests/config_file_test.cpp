// "talvo.cfg": byte layout, defaults of a created file, damaged files,
// where the file lives.
#include "model/config_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cad/cad_app.h"
#include "model/project_data.h"
#include "model/sheeting.h"
#include "test_support/scratch_dir.h"

namespace fs = std::filesystem;
using namespace talvo::model;

namespace {

fs::path FreshDir(const std::string& name) {
    fs::path dir = ::talvo::scratch::Root() / "config" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string Text(const std::vector<std::uint8_t>& b, std::size_t off, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(&b[off]), n);
}

float Single(const std::vector<std::uint8_t>& b, std::size_t off) {
    float f;
    std::memcpy(&f, &b[off], 4);   // the test host is little-endian
    return f;
}

std::int16_t Int16(const std::vector<std::uint8_t>& b, std::size_t off) {
    return static_cast<std::int16_t>(b[off] | (b[off + 1] << 8));
}

std::size_t Rec(int n) { return static_cast<std::size_t>(n - 1) * 128; }

}  // namespace

TEST(ConfigFile, CreatedFileMatchesTheLayoutByteForByte) {
    const fs::path dir = FreshDir("create");
    ProjectData data;
    data.ConfigPath = (dir / "talvo.cfg").string();
    const ConfigLoadResult res = LoadConfig(data, dir);
    ASSERT_TRUE(res.created);
    EXPECT_FALSE(res.failed);
    // Its sheet options row is zeros: the profile window shows "700m", and
    // the sheets are divided so.
    EXPECT_EQ(SheetFormat(data), 0);

    const auto b = ReadBytes(data.ConfigPath);
    ASSERT_GE(b.size(), Rec(60) + 22);

    // Record 1, row 0: name, visible, hspace and rowY never assigned.
    EXPECT_EQ(Text(b, Rec(1), 16), std::string(16, '\0'));
    EXPECT_EQ(Text(b, Rec(1) + 16, 7), "0.2    ");
    EXPECT_EQ(Text(b, Rec(1) + 23, 7), "5      ");
    EXPECT_EQ(Text(b, Rec(1) + 30, 14), std::string(14, '\0'));
    const std::uint8_t colour8[4] = {0x00, 0x00, 0x00, 0x41};   // 8.0f little-endian
    EXPECT_EQ(std::memcmp(&b[Rec(1) + 44], colour8, 4), 0);
    EXPECT_EQ(Single(b, Rec(1) + 48), 50.0f);
    EXPECT_EQ(Single(b, Rec(1) + 52), 120.0f);
    EXPECT_EQ(Single(b, Rec(1) + 56), 0.2f);

    // Row 6 keeps its leading blanks; row 15 is blank-padded.
    EXPECT_EQ(Text(b, Rec(7), 15), "       KM      ");
    EXPECT_EQ(Text(b, Rec(16), 15), "Vmax1          ");
    EXPECT_EQ(Text(b, Rec(16) + 15, 1), std::string(1, '\0'));   // rows 12..16 have no flag
    EXPECT_EQ(Text(b, Rec(16) + 30, 7), "M0     ");
    EXPECT_EQ(Text(b, Rec(26) + 37, 7), "-7     ");
    EXPECT_EQ(Single(b, Rec(26) + 48), -4.0f);
    EXPECT_EQ(Single(b, Rec(4) + 60), 90.0f);

    // Record 27 is never written by the creation: zero bytes.
    EXPECT_EQ(Text(b, Rec(27), 64), std::string(64, '\0'));
    // Record 28, the key plan row.
    EXPECT_EQ(Text(b, Rec(28) + 15, 1), "0");
    EXPECT_EQ(Text(b, Rec(28) + 16, 7), "16     ");
    EXPECT_EQ(Text(b, Rec(28) + 23, 7), std::string(7, '\0'));
    EXPECT_EQ(Text(b, Rec(28) + 30, 14), "72     30     ");
    EXPECT_EQ(Single(b, Rec(28) + 44), 100.0f);
    EXPECT_EQ(Single(b, Rec(28) + 52), 50.0f);
    EXPECT_EQ(Single(b, Rec(28) + 56), 0.0f);

    // Column sets: record 40 holds DividerFlag and LinesPerPage, never assigned.
    for (int t = 0; t <= 10; ++t) EXPECT_EQ(Int16(b, Rec(40) + 2 * t), 0) << t;
    const std::int16_t j1[6] = {1, 1, 1, 1, 1, 0};
    const std::int16_t j8[6] = {5, 20, 17, 39, 109, 0};
    const std::int16_t j13[6] = {0, 0, 29, 0, 0, 0};
    for (int t = 0; t < 6; ++t) {
        EXPECT_EQ(Int16(b, Rec(41) + 2 * t), j1[t]) << t;
        EXPECT_EQ(Int16(b, Rec(48) + 2 * t), j8[t]) << t;
        EXPECT_EQ(Int16(b, Rec(53) + 2 * t), j13[t]) << t;
    }

    // The drawing is asked for the layers of the visible rows and one style.
    std::set<std::string> layers;
    for (const auto& [name, colour] : res.layers) {
        EXPECT_EQ(name, std::to_string(colour));
        layers.insert(name);
    }
    EXPECT_EQ(layers, (std::set<std::string>{"3", "46", "2", "50", "4"}));
    EXPECT_EQ(std::set<std::string>(res.styles.begin(), res.styles.end()), std::set<std::string>{"ROMANS"});
}

TEST(ConfigFile, SecondStartReadsRowsBackAndTheGapAsZero) {
    const fs::path dir = FreshDir("reread");
    ProjectData first;
    first.ConfigPath = (dir / "talvo.cfg").string();
    LoadConfig(first, dir);

    ProjectData second;
    second.ConfigPath = first.ConfigPath;
    second.ProfileRows[kSheetOptionRow].Colour = 2;   // replaced by the zero record
    const ConfigLoadResult res = LoadConfig(second, dir);
    EXPECT_FALSE(res.created);
    EXPECT_EQ(res.rowsRead, 27);
    EXPECT_TRUE(res.log.empty());
    for (int r = 0; r <= 25; ++r) EXPECT_EQ(second.ProfileRows[r], first.ProfileRows[r]) << r;
    EXPECT_EQ(second.ProfileRows[kSheetOptionRow], ProfileRow{});
    // The key plan row is not read at start.
    EXPECT_EQ(second.ProfileRows[kKeyPlanRow], ProfileRow{});
}

// A record of foreign values is replaced and named on its own; the records
// after it are read. A file cut short is read as far as it goes.
TEST(ConfigFile, ADamagedRecordIsReplacedAndTheRestRead) {
    const fs::path dir = FreshDir("damaged");
    const fs::path path = dir / "talvo.cfg";
    ProjectData maker;
    maker.ConfigPath = path.string();
    LoadConfig(maker, dir);

    // A user's change in rows 2 and 9, a NaN colour in row 4.
    ProfileRows rows = DefaultProfileRows();
    rows[2].Name = "CHANGED";
    rows[9].Name = "LATER";
    ConfigFile(path).WriteProfileRows(rows, 2, 9);
    auto bytes = ReadBytes(path);
    const std::uint8_t nan[4] = {0x00, 0x00, 0xC0, 0x7F};
    std::memcpy(&bytes[Rec(5) + 44], nan, 4);
    WriteBytes(path, bytes);

    ProjectData data;
    data.ConfigPath = path.string();
    ConfigLoadResult res = LoadConfig(data, dir);
    EXPECT_EQ(res.rowsRead, 27);
    ASSERT_EQ(res.log.size(), 1u);
    EXPECT_EQ(res.log[0], "Configuration file " + path.string() +
                              ": row 4 (record 5) holds values this program never writes: the default row used for it");
    EXPECT_EQ(data.ProfileRows[2].Name.Trimmed(), "CHANGED");
    EXPECT_EQ(data.ProfileRows[4], DefaultProfileRows()[4]);
    EXPECT_EQ(data.ProfileRows[9].Name.Trimmed(), "LATER");
    EXPECT_EQ(ReadBytes(path), bytes);   // reading never rewrites

    bytes.resize(Rec(10) + 30);
    WriteBytes(path, bytes);
    ProjectData shortRead;
    shortRead.ConfigPath = path.string();
    res = LoadConfig(shortRead, dir);
    EXPECT_EQ(res.rowsRead, 9);          // record 10 is cut
    ASSERT_EQ(res.log.size(), 2u);
    EXPECT_EQ(res.log[0], "Configuration file " + path.string() +
                              " is short from record 10: default rows used from there");
    EXPECT_NE(res.log[1].find("row 4 (record 5) holds values"), std::string::npos) << res.log[1];
    EXPECT_EQ(shortRead.ProfileRows[9], DefaultProfileRows()[9]);
    EXPECT_EQ(shortRead.ProfileRows[20], DefaultProfileRows()[20]);
}

// Rows that hold nothing (no text, every number zero) are no settings: no
// writer leaves one in rows 0..25. They take the default rows and are named;
// a row holding anything at all is kept as the engineer left it, and the
// sheet options row, which a new file holds as zeros, is never touched.
TEST(ConfigFile, RowsHoldingNothingTakeTheDefaultsAndAreNamed) {
    const fs::path dir = FreshDir("empty-rows");
    const fs::path path = dir / "talvo.cfg";
    const ProfileRows defaults = DefaultProfileRows();
    ProfileRow emptied;            // Apply on a row whose boxes were all cleared
    emptied.Visible = "N";
    emptied.TextHeight = "0";
    ProfileRow blanks;             // texts of blanks, numbers zero
    blanks.Name = "";
    blanks.Style = "";
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::vector<int> replaced;
        const char* logged;
    } const cases[] = {
        {"the whole file zeros", [](auto& b) { std::fill(b.begin(), b.end(), 0); },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25},
         ": rows 0 to 25 (records 1 to 26) hold no values: default rows used for them"},
        {"some records zeroed",
         [](auto& b) {
             for (int rec : {4, 8, 9, 10}) std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(Rec(rec)), 128, 0);
         },
         {3, 7, 8, 9}, ": rows 3 and 7 to 9 (records 4 and 8 to 10) hold no values: default rows used for them"},
        {"one record of blanks",
         [&](auto& b) {
             const auto enc = EncodeProfileRow(blanks);
             std::copy(enc.begin(), enc.end(), b.begin() + static_cast<std::ptrdiff_t>(Rec(13)));
         },
         {12}, ": row 12 (record 13) holds no values: the default row used for it"},
        {"a row the engineer emptied, and the sheet options zeroed",
         [&](auto& b) {
             const auto enc = EncodeProfileRow(emptied);
             std::copy(enc.begin(), enc.end(), b.begin() + static_cast<std::ptrdiff_t>(Rec(5)));
             std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(Rec(27)), 128, 0);
         },
         {}, nullptr},
    };
    for (const Case& c : cases) {
        fs::remove(path);
        ProjectData maker;
        maker.ConfigPath = path.string();
        ASSERT_TRUE(LoadConfig(maker, dir).created);
        auto bytes = ReadBytes(path);
        bytes.resize(kConfigLayoutBytes, 0);
        c.damage(bytes);
        WriteBytes(path, bytes);
        const ProfileRows before = [&] {
            ProfileRows rows{};
            ConfigFile(path).ReadProfileRows(rows, 0, 26);
            return rows;
        }();

        ProjectData data;
        data.ConfigPath = path.string();
        const ConfigLoadResult res = LoadConfig(data, dir);
        EXPECT_EQ(res.rowsRead, 27) << c.what;
        for (std::size_t r = 0; r <= 26; ++r) {
            const bool replaced = std::find(c.replaced.begin(), c.replaced.end(), int(r)) != c.replaced.end();
            EXPECT_EQ(data.ProfileRows[r], replaced ? defaults[r] : before[r]) << c.what << ", row " << r;
        }
        if (c.logged) {
            ASSERT_EQ(res.log.size(), 1u) << c.what;
            EXPECT_EQ(res.log[0], "Configuration file " + path.string() + c.logged);
        } else {
            EXPECT_TRUE(res.log.empty()) << c.what;
        }
        EXPECT_EQ(ReadBytes(path), bytes) << c.what << ": reading never rewrites";
    }
}

// The column sets hold nothing where no writer leaves them so: no table with
// a column at all, or an empty record below one that holds columns. Those
// records take their default rows and are named; the empty records after the
// last that holds columns are where the engineer's sets end, and stay, as
// does record 40 (divider and lines per page), which a new file holds as zeros.
TEST(ConfigFile, ColumnSetRecordsHoldingNothingTakeTheDefaultsAndAreNamed) {
    const fs::path dir = FreshDir("empty-sets");
    const fs::path path = dir / "talvo.cfg";
    OutputConfig defaults;
    ApplyDefaultColumnSets(defaults);
    OutputConfig shortSets;   // the engineer's: five columns in Table1, none elsewhere
    for (int j = 1; j <= 5; ++j) shortSets.At(0, j) = static_cast<std::int16_t>(j + 30);
    shortSets.LinesPerPage() = 40;
    auto zeroRecords = [](std::vector<int> records) {
        return [records](std::vector<std::uint8_t>& b) {
            for (int rec : records) std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(Rec(rec)), 128, 0);
        };
    };
    struct Case {
        const char* what;
        OutputConfig written;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::vector<int> replaced;   // rows j
        const char* logged;
    } const cases[] = {
        {"the whole file zeros", defaults, [](auto& b) { std::fill(b.begin(), b.end(), 0); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
         ": output columns 1 to 20 (records 41 to 60) hold no values: default output columns used for them"},
        {"records 41 and 43 zeroed", defaults, zeroRecords({41, 43}), {1, 3},
         ": output columns 1 and 3 (records 41 and 43) hold no values: default output columns used for them"},
        {"one record zeroed below columns", shortSets, zeroRecords({42}), {2},
         ": output column 2 (record 42) holds no values: the default output column used for it"},
        {"sets that end early, record 40 zeroed", shortSets, zeroRecords({40}), {}, nullptr},
    };
    for (const Case& c : cases) {
        fs::remove(path);
        ConfigFile(path).WriteOutputConfig(c.written);
        auto bytes = ReadBytes(path);
        c.damage(bytes);
        WriteBytes(path, bytes);
        OutputConfig before;
        ConfigFile(path).ReadOutputConfig(before);

        OutputConfig read;
        read.At(2, 1) = 77;   // memory, replaced by what the file holds
        const std::string log = ReadColumnSets(path.string(), read);
        for (int j = 0; j <= 20; ++j) {
            const bool replaced = std::find(c.replaced.begin(), c.replaced.end(), j) != c.replaced.end();
            for (int t = 0; t <= 10; ++t)
                EXPECT_EQ(read.At(t, j), (replaced ? defaults : before).At(t, j)) << c.what << ", t " << t << " j " << j;
        }
        EXPECT_EQ(log, c.logged ? "Configuration file " + path.string() + c.logged : std::string()) << c.what;
        EXPECT_EQ(ReadBytes(path), bytes) << c.what << ": reading never rewrites";
    }

    // No file: memory keeps its sets, nothing said.
    OutputConfig kept;
    EXPECT_EQ(ReadColumnSets((dir / "none.cfg").string(), kept), "");
    EXPECT_EQ(kept, OutputConfig{});
}

// The key plan row holds a flag, a height and a position whenever a writer
// left it; zeros take the default row. The sheet options row may hold zeros.
TEST(ConfigFile, AKeyPlanRowHoldingNothingTakesTheDefault) {
    ProfileRows rows{};
    EXPECT_EQ(ReplaceEmptyProfileRows(rows, kSheetOptionRow, kKeyPlanRow), std::vector<std::int32_t>{kKeyPlanRow});
    EXPECT_EQ(rows[kKeyPlanRow], DefaultProfileRows()[kKeyPlanRow]);
    EXPECT_EQ(rows[kSheetOptionRow], ProfileRow{});
    EXPECT_EQ(EmptyProfileRowsMessage("Configuration file", "/x/talvo.cfg", {kKeyPlanRow}),
              "Configuration file /x/talvo.cfg: row 27 (record 28) holds no values: the default row used for it");
}

TEST(ConfigFile, FailedCreationIsReportedAndLeavesNothingBehind) {
    const fs::path dir = FreshDir("blocked");
    fs::create_directories(dir / "talvo.cfg");   // a folder where the file should be
    ProjectData data;
    data.ConfigPath = (dir / "talvo.cfg").string();
    const ConfigLoadResult res = LoadConfig(data, dir);
    EXPECT_TRUE(res.failed);
    EXPECT_FALSE(res.created);
    EXPECT_FALSE(res.log.empty());
    int entries = 0;
    for (auto& e : fs::directory_iterator(dir)) { (void)e; ++entries; }
    EXPECT_EQ(entries, 1);   // no temporary file left
}

TEST(ConfigFile, ColumnSetsRoundTripWithReservedTablesAndNegatives) {
    const fs::path dir = FreshDir("columns");
    const ConfigFile file(dir / "talvo.cfg");
    OutputConfig out;
    ApplyDefaultColumnSets(out);
    out.DividerFlag() = 1;
    out.LinesPerPage() = 55;
    out.At(10, 20) = -32768;
    out.At(7, 3) = 32767;
    file.WriteOutputConfig(out);
    EXPECT_EQ(fs::file_size(file.path()), 60u * 128u);

    OutputConfig in;
    ASSERT_TRUE(file.ReadOutputConfig(in));
    EXPECT_EQ(in, out);

    // Writing the column sets keeps the profile rows already in the file.
    ProfileRows rows = DefaultProfileRows();
    file.WriteProfileRows(rows, 0, 25);
    file.WriteOutputConfig(out);
    ProfileRows back{};
    EXPECT_EQ(file.ReadProfileRows(back, 0, 25), 26);
    EXPECT_EQ(back[7], rows[7]);
}

TEST(ConfigFile, ConfigPathPrefersAWritableFileBesideTheProgram) {
    const fs::path dir = FreshDir("where");
    const fs::path program = dir / "bin";
    const fs::path xdg = dir / "xdg";
    const fs::path home = dir / "home";
    fs::create_directories(program);
    const std::string oldXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";

    setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(ResolveConfigPath(program), xdg / "talvo" / "talvo.cfg");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(ResolveConfigPath(program), home / ".config" / "talvo" / "talvo.cfg");
    WriteBytes(program / "talvo.cfg", {});
    EXPECT_EQ(ResolveConfigPath(program), program / "talvo.cfg");

    // Creating in the user's folder makes the folder.
    ProjectData data;
    fs::remove(program / "talvo.cfg");
    EXPECT_TRUE(LoadConfig(data, program).created);
    EXPECT_TRUE(fs::exists(home / ".config" / "talvo" / "talvo.cfg"));

    // A missing file anywhere else (the profile window's Load and Save
    // reach any path) is written with the defaults, not copied from the
    // one beside the program, and asks for the layers and styles.
    ProfileRows rows = DefaultProfileRows();
    rows[3].Name = "SHIPPED";
    ConfigFile(program / "talvo.cfg").WriteProfileRows(rows, 0, 26);
    ProjectData other;
    other.ConfigPath = (dir / "user" / "talvo.cfg").string();
    fs::create_directories(dir / "user");
    const ConfigLoadResult res = LoadConfig(other, program);
    EXPECT_TRUE(res.created);
    EXPECT_EQ(other.ProfileRows[3].Name.Trimmed(), DefaultProfileRows()[3].Name.Trimmed());
    EXPECT_FALSE(res.layers.empty());
    EXPECT_FALSE(res.styles.empty());
    EXPECT_NE(ReadBytes(other.ConfigPath), ReadBytes(program / "talvo.cfg"));

    if (oldXdg.empty()) unsetenv("XDG_CONFIG_HOME"); else setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
    setenv("HOME", oldHome.c_str(), 1);
}

TEST(ConfigFile, CreatingTheFilePreparesTheDrawingsProfileLayers) {
    const fs::path dir = FreshDir("layers");
    ProjectData data;
    data.ConfigPath = (dir / "talvo.cfg").string();
    const ConfigLoadResult res = LoadConfig(data, dir);
    talvo::cad::CadApp app;
    talvo::cad::CadDoc& doc = app.NewDocument();
    PrepareProfileLayers(doc, res);
    for (const auto& [name, colour] : std::vector<std::pair<std::string, int>>{{"3", 3}, {"46", 46}, {"2", 2}, {"50", 50}, {"4", 4}})
        EXPECT_EQ(doc.Layers().Item(name).Color(), colour) << name;
    EXPECT_FALSE(doc.Layers().Has("8"));   // row 0 is not a drawn row
    ASSERT_TRUE(doc.TextStyles().Find("ROMANS"));
    EXPECT_EQ(doc.TextStyles().Find("ROMANS")->FontFile(), "ROMANS");
}

TEST(ConfigFile, AFileLargerThanItsLayoutIsReadNoFurtherAndKeepsItsTail) {
    const fs::path dir = FreshDir("large");
    const fs::path path = dir / "talvo.cfg";
    ProjectData data;
    data.ConfigPath = path.string();
    ASSERT_TRUE(LoadConfig(data, dir).created);
    // Four megabytes past the layout, as an outside program might leave.
    std::vector<std::uint8_t> bytes = ReadBytes(path);
    bytes.resize(kConfigLayoutBytes, 0);
    bytes.resize(kConfigLayoutBytes + (4u << 20), 0x5A);
    WriteBytes(path, bytes);

    const ConfigFile file(path);
    EXPECT_EQ(file.ReadAll().size(), kConfigLayoutBytes);
    ProjectData again;
    again.ConfigPath = path.string();
    const ConfigLoadResult res = LoadConfig(again, dir);
    EXPECT_FALSE(res.failed);
    ASSERT_EQ(res.log.size(), 1u);
    EXPECT_NE(res.log[0].find("is larger than its 60 records"), std::string::npos) << res.log[0];
    EXPECT_EQ(res.rowsRead, 27);
    for (int r = 0; r < 27; ++r) EXPECT_EQ(again.ProfileRows[r], data.ProfileRows[r]) << r;

    // Writing records changes them and nothing past the layout.
    OutputConfig changed = data.OutputConfig;
    changed.At(0, 1) = 99;
    file.WriteOutputConfig(changed);
    const std::vector<std::uint8_t> after = ReadBytes(path);
    ASSERT_EQ(after.size(), bytes.size());
    EXPECT_TRUE(std::equal(after.begin() + kConfigLayoutBytes, after.end(), bytes.begin() + kConfigLayoutBytes));
    OutputConfig read;
    ASSERT_TRUE(file.ReadOutputConfig(read));
    EXPECT_EQ(read.At(0, 1), 99);
}

// A write moves only the bytes of its row or column set: the rest of the
// record (which another program may use) and the other records stay.
TEST(ConfigFile, AWriteKeepsTheBytesOutsideItsRowOrSet) {
    const fs::path dir = FreshDir("partial");
    const fs::path path = dir / "talvo.cfg";
    const std::vector<std::uint8_t> before(kConfigLayoutBytes, 0x5A);
    const ConfigFile file(path);
    struct Case {
        const char* what;
        std::function<void()> write;
        std::vector<int> records;   // the records written
        std::size_t bytes;          // defined bytes of each
    };
    const ProfileRows rows = DefaultProfileRows();
    OutputConfig sets;
    ApplyDefaultColumnSets(sets);
    const std::vector<Case> cases = {
        {"one profile row", [&] { file.WriteProfileRows(rows, 3, 3); }, {4}, kProfileRecordBytes},
        {"the sheet options and key plan", [&] { file.WriteProfileRows(rows, 26, 27); }, {27, 28}, kProfileRecordBytes},
        {"the column sets", [&] { file.WriteOutputConfig(sets); },
         {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60}, kColumnSetRecordBytes},
    };
    for (const Case& c : cases) {
        WriteBytes(path, before);
        c.write();
        const std::vector<std::uint8_t> after = ReadBytes(path);
        ASSERT_EQ(after.size(), before.size()) << c.what;
        std::vector<bool> written(after.size(), false);
        for (int rec : c.records)
            for (std::size_t k = 0; k < c.bytes; ++k) written[Rec(rec) + k] = true;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (written[i]) continue;
            EXPECT_EQ(after[i], 0x5A) << c.what << ": byte " << i % 128 << " of record " << i / 128 + 1;
            if (after[i] != 0x5A) break;
            ++kept;
        }
        EXPECT_EQ(kept, after.size() - c.records.size() * c.bytes) << c.what;
        // And what was written reads back.
        if (c.bytes == kProfileRecordBytes) {
            ProfileRows back{};
            EXPECT_EQ(file.ReadProfileRows(back, c.records.front() - 1, c.records.front() - 1), 1) << c.what;
            EXPECT_EQ(back[static_cast<std::size_t>(c.records.front() - 1)],
                      rows[static_cast<std::size_t>(c.records.front() - 1)]) << c.what;
        } else {
            OutputConfig back;
            ASSERT_TRUE(file.ReadOutputConfig(back));
            EXPECT_EQ(back, sets) << c.what;
        }
    }

    // A record past the file's end starts from zeros around its bytes.
    WriteBytes(path, std::vector<std::uint8_t>(128, 0x5A));
    file.WriteProfileRows(rows, 3, 3);
    const std::vector<std::uint8_t> grown = ReadBytes(path);
    ASSERT_EQ(grown.size(), Rec(5));
    EXPECT_EQ(Text(grown, 0, 128), std::string(128, '\x5A'));
    EXPECT_EQ(Text(grown, Rec(2), 256), std::string(256, '\0'));
    EXPECT_EQ(Text(grown, Rec(4) + 64, 64), std::string(64, '\0'));
}

// The copy beside the program is taken only when a save can replace it: a
// save writes a temporary file in the folder and renames it over the file.
TEST(ConfigFile, TheCopyBesideTheProgramIsChosenOnlyWhereASaveWorks) {
    const fs::path dir = FreshDir("choice");
    const fs::path program = dir / "bin";
    const fs::path xdg = dir / "xdg";
    fs::create_directories(program);
    const std::string oldXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);

    struct Case {
        const char* what;
        bool filePresent, folderWritable, fileWritable;
        bool beside;
    };
    const Case cases[] = {
        {"file and folder writable", true, true, true, true},
        {"writable file in a folder the user cannot write", true, false, true, false},
        {"read-only file in a writable folder", true, true, false, false},
        {"nothing writable", true, false, false, false},
        {"no file beside the program", false, true, true, false},
    };
    for (const char* name : {"talvo.cfg", "import.col"}) {
        for (const Case& c : cases) {
            fs::remove(program / name);
            if (c.filePresent) WriteBytes(program / name, {1});
            const CanWrite canWrite = [&](const fs::path& p) {
                return p == program ? c.folderWritable : c.fileWritable;
            };
            const fs::path chosen = ResolveConfigPath(program, name, canWrite);
            EXPECT_EQ(chosen, c.beside ? program / name : xdg / "talvo" / name) << name << ": " << c.what;
        }
    }
    if (oldXdg.empty()) unsetenv("XDG_CONFIG_HOME"); else setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
}

// The same choice with the system's own check, as a user who may write the
// file but not its root-owned folder: possible only when the tests run as
// root and can drop to another user in a child process.
TEST(ConfigFile, AUserWritableFileInARootOwnedFolderIsPassedOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder another user cannot write";
    const fs::path dir = FreshDir("dropped");
    const fs::path program = dir / "bin", xdg = dir / "xdg";
    fs::create_directories(program);
    fs::create_directories(xdg);
    WriteBytes(program / "talvo.cfg", {1});
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(program / "talvo.cfg", fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                                                fs::perms::others_exec));
    fs::permissions(xdg, fs::perms::all);
    constexpr uid_t kNobody = 65534;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 2: could not drop; 0: the user's folder chosen; 1: the one beside the program.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        // 3: the test folder is out of that user's reach, so nothing is shown.
        if (::access((program / "talvo.cfg").c_str(), R_OK | W_OK) != 0) ::_exit(3);
        ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
        const fs::path chosen = ResolveConfigPath(program);
        ::_exit(chosen == xdg / "talvo" / "talvo.cfg" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "could not drop to another user";
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "the test folder is out of the other user's reach";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the copy beside the program was chosen though its folder is not writable";
}

// A named pipe (or a folder) where the configuration should be is refused
// with a message at once, never waited on, and left where it is.
TEST(ConfigFile, APipeInPlaceOfTheFileIsRefusedWithoutWaiting) {
    const fs::path dir = FreshDir("fifo");
    const fs::path path = dir / "talvo.cfg";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    ::alarm(20);   // a read that waits on the pipe ends the test here

    ProjectData data;
    data.ConfigPath = path.string();
    data.ProfileRows[3].Name = "KEPT";
    const ConfigLoadResult res = LoadConfig(data, dir);
    EXPECT_TRUE(res.failed);
    EXPECT_FALSE(res.created);
    ASSERT_EQ(res.log.size(), 1u);
    EXPECT_EQ(res.log[0], "The configuration file " + path.string() +
                              " is a named pipe, not a file: remove it or put a file of that name in its place");
    EXPECT_EQ(data.ProfileRows[3].Name.Trimmed(), "KEPT");

    const ConfigFile file(path);
    ProfileRows rows{};
    OutputConfig sets;
    const std::vector<std::pair<const char*, std::function<void()>>> uses = {
        {"read rows", [&] { file.ReadProfileRows(rows, 0, 26); }},
        {"read sets", [&] { file.ReadOutputConfig(sets); }},
        {"write a row", [&] { file.WriteProfileRows(DefaultProfileRows(), 3, 3); }},
        {"write sets", [&] { file.WriteOutputConfig(sets); }},
        {"replace", [&] { file.WriteAll({1, 2, 3}); }},
    };
    for (const auto& [what, use] : uses) {
        try {
            use();
            ADD_FAILURE() << what << " took the pipe";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("is a named pipe, not a file"), std::string::npos) << what;
        }
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_THROW(ReadRegularFile(dir, 10), std::runtime_error);   // a folder
    ::alarm(0);
}
