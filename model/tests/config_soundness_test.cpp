// Records of "talvo.cfg" holding values this program never writes (random
// bytes, a stray field) are named with their record numbers and replaced by
// the defaults, as records of zeros are; what the program's writers leave,
// up to their limits, is taken as it stands.
#include "model/config_soundness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>

#include "model/config_file.h"
#include "model/project_data.h"
#include "test_support/scratch_dir.h"

namespace fs = std::filesystem;
using namespace talvo::model;

namespace {

// Records are counted from 1, so record 1 starts at byte 0 and record 8 after seven record sizes.
// Rec(last + 1) therefore is the end of record last. An n of 0 would wrap to a huge unsigned
// offset, so callers pass 1 or more.
std::size_t Rec(int n) { return static_cast<std::size_t>(n - 1) * kConfigRecordSize; }

// Binary mode keeps line-end bytes from being converted on Windows, which the byte-for-byte
// comparisons below rely on. A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncating makes the file exactly as long as the vector, with no tail of an earlier case left
// behind. The stream closes on return, so the next reader sees the whole content.
void WriteBytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Records first..last filled with bytes from a fixed seed.
std::function<void(std::vector<std::uint8_t>&)> RandomRecords(int first, int last, unsigned seed) {
    // The arguments are captured by copy because the function runs long after RandomRecords has
    // returned. The generator is seeded inside it, so each run gives the same bytes, and since the
    // standard fixes the sequence of mt19937, a failure can be repeated on another platform. The
    // vector must already reach the end of the last record, as nothing here checks its length.
    return [=](std::vector<std::uint8_t>& b) {
        std::mt19937 gen(seed);
        for (std::size_t i = Rec(first); i < Rec(last + 1); ++i) b[i] = static_cast<std::uint8_t>(gen() & 0xFF);
    };
}

// Row r of the file changed by `change`, as a writer would encode it.
std::function<void(std::vector<std::uint8_t>&)> ChangedRow(int r, std::function<void(ProfileRow&)> change) {
    // The row is built afresh and not decoded from b, so it replaces the whole record: fields that
    // `change` leaves alone go back to their starting values, and a second ChangedRow on the same
    // row would undo the first.
    return [=](std::vector<std::uint8_t>& b) {
        // The sheet option row starts from an empty ProfileRow instead of a default one, so its
        // cases differ from an empty row by just the fields they set.
        ProfileRow row = r == kSheetOptionRow ? ProfileRow{} : DefaultProfileRows()[static_cast<std::size_t>(r)];
        change(row);
        const auto enc = EncodeProfileRow(row);
        // Row r lives in record r + 1, so row 25 is written at the start of record 26. This is
        // also why the messages name both numbers.
        std::copy(enc.begin(), enc.end(), b.begin() + static_cast<std::ptrdiff_t>(Rec(r + 1)));
    };
}

// A fresh file of the defaults, the whole layout long.
std::vector<std::uint8_t> DefaultFile(const fs::path& dir, const fs::path& path) {
    // LoadConfig creates the file only when there is none, so the previous case's damaged file has
    // to go first; the check on `created` proves that this happened.
    fs::remove(path);
    ProjectData maker;
    maker.ConfigPath = path.string();
    EXPECT_TRUE(LoadConfig(maker, dir).created);
    auto bytes = ReadBytes(path);
    // Pads with zeros up to the full layout, because the damage functions index into the vector
    // unchecked, as far as record 28.
    bytes.resize(kConfigLayoutBytes, 0);
    return bytes;
}

}  // namespace

// Start reads records 1..27, the profile window records 27 and 28: every
// record of foreign values among them takes its default row and is named.
TEST(ConfigSoundness, ProfileRecordsOfForeignValuesAreNamedAndDefaulted) {
    const fs::path dir = ::talvo::scratch::Root();
    const fs::path path = dir / "talvo.cfg";
    const ProfileRows defaults = DefaultProfileRows();
    // One way of damaging the file and what must come of it. `replaced` lists the rows expected to
    // hold defaults afterwards; the other rows must read as they stand in the file. `named` may be
    // just the start of the message, and null means that nothing may be logged.
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::vector<int> replaced;   // rows
        const char* named;           // after "Configuration file <path>: "
    };
    const Case cases[] = {
        {"records 1 to 28 of random bytes", RandomRecords(1, 28, 86),
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27},
         "rows 0 to 27 (records 1 to 28) hold values this program never writes: default rows used for them"},
        {"one record of random bytes", RandomRecords(8, 8, 7), {7},
         "row 7 (record 8) holds values this program never writes: the default row used for it"},
        {"a view box colour outside the palette", ChangedRow(0, [](ProfileRow& r) { r.Colour = 2.985041E+14f; }), {0},
         "row 0 (record 1) holds values this program never writes: the default row used for it"},
        {"a selection box colour outside the palette", ChangedRow(0, [](ProfileRow& r) { r.Style = "999"; }), {0},
         "row 0 (record 1)"},
        {"a colour below the palette", ChangedRow(3, [](ProfileRow& r) { r.Colour = -1; }), {3}, "row 3 (record 4)"},
        {"a colour between two", ChangedRow(3, [](ProfileRow& r) { r.Colour = 2.5f; }), {3}, "row 3 (record 4)"},
        {"a middle setting the box cannot show", ChangedRow(5, [](ProfileRow& r) { r.Middle = 7; }), {5},
         "row 5 (record 6)"},
        {"a text height out of range", ChangedRow(2, [](ProfileRow& r) { r.TextHeight = "1E+30"; }), {2},
         "row 2 (record 3)"},
        {"a row place out of range", ChangedRow(9, [](ProfileRow& r) { r.RowY = "-9E+99"; }), {9},
         "row 9 (record 10)"},
        {"a middle offset out of range", ChangedRow(4, [](ProfileRow& r) { r.HSpace = "M9E+99"; }), {4},
         "row 4 (record 5)"},
        {"an infinite divide-line length", ChangedRow(8, [](ProfileRow& r) { r.DivideLen = std::numeric_limits<float>::infinity(); }), {8},
         "row 8 (record 9)"},
        {"a rotation past a turn", ChangedRow(6, [](ProfileRow& r) { r.Rotation = 720; }), {6}, "row 6 (record 7)"},
        {"a visibility flag of another letter", ChangedRow(1, [](ProfileRow& r) { r.Visible = "Q"; }), {1},
         "row 1 (record 2)"},
        {"a control character in a style", ChangedRow(17, [](ProfileRow& r) { r.Style = "ROM\x01NS"; }), {17},
         "row 17 (record 18)"},
        {"a zoom preset past the bar", ChangedRow(25, [](ProfileRow& r) { r.DivideLen = 300; }), {25},
         "row 25 (record 26)"},
        {"a sheet size option of none", ChangedRow(kSheetOptionRow, [](ProfileRow& r) { r.Colour = 5; }),
         {kSheetOptionRow}, "row 26 (record 27)"},
        {"a custom sheet length below the least", ChangedRow(kSheetOptionRow, [](ProfileRow& r) { r.Rotation = 100; }),
         {kSheetOptionRow}, "row 26 (record 27)"},
        {"a mono flag between two", ChangedRow(kSheetOptionRow, [](ProfileRow& r) { r.DivideLen = 0.5f; }),
         {kSheetOptionRow}, "row 26 (record 27)"},
        {"a key plan scale of none", ChangedRow(kKeyPlanRow, [](ProfileRow& r) { r.Colour = 9; }), {kKeyPlanRow},
         "row 27 (record 28)"},
        {"a key plan position out of range", ChangedRow(kKeyPlanRow, [](ProfileRow& r) { r.HSpace = "9E+99"; }),
         {kKeyPlanRow}, "row 27 (record 28)"},
        // What the writers leave, at the ends of their ranges.
        {"values at the limits",
         [](std::vector<std::uint8_t>& b) {
             // For row 0 the selection box colour is kept as text in Style, so 256 and "0" try
             // both ends of the palette, one in each field.
             ChangedRow(0, [](ProfileRow& r) { r.Colour = 256; r.Style = "0"; })(b);
             // An ordinary row with its fields at their limits: -360 is still a permitted turn,
             // where 720 in row 6 is refused. The lower-case "n" and "m" check that flag and
             // offset letters are taken in either case.
             ChangedRow(3, [](ProfileRow& r) {
                 r.Colour = 0;
                 r.Visible = "n";
                 r.TextHeight = "100";
                 r.RowY = "-1000000";
                 r.HSpace = "m-1000000";
                 r.Rotation = -360;
                 r.Middle = 2;
             })(b);
             // Bytes above 127 are letters here, not control characters. Where char is signed they
             // are negative, so a plain "less than 0x20" test would wrongly refuse them. The text
             // in HSpace must pass on this row as well.
             ChangedRow(21, [](ProfileRow& r) { r.HSpace = "abc"; r.Style = "\xC4\xD6"; })(b);
             // The rules depend on the row: a Middle of -12.5 is fine in row 25, while a Middle of
             // 7 in row 5 is refused. A DivideLen of 0 passes where 300 does not.
             ChangedRow(25, [](ProfileRow& r) { r.VSpace = 100; r.DivideLen = 0; r.Middle = -12.5f; r.RowY = "12.5"; })(b);
             // In this row Rotation carries the custom sheet length, so 8000 is kept although 720
             // is too much for row 6, and 100 is refused as too short.
             ChangedRow(kSheetOptionRow, [](ProfileRow& r) { r.Colour = 3; r.DivideLen = 1; r.Rotation = 8000; })(b);
             // The key plan row has its own reading of the fields too: "1" passes as its Visible,
             // and the RowY need not be a number, while an HSpace of "9E+99" is refused in the
             // cases above.
             ChangedRow(kKeyPlanRow, [](ProfileRow& r) {
                 r.Colour = 5;
                 r.Visible = "1";
                 r.TextHeight = "31";
                 r.HSpace = "-250";
                 r.RowY = "abc";
             })(b);
         },
         {}, nullptr},
    };
    // Each case damages a fresh file, reads it the way the program does, first Start and then the
    // profile window, and then checks the rows, the messages and the untouched file in that order.
    for (const Case& c : cases) {
        auto bytes = DefaultFile(dir, path);
        c.damage(bytes);
        WriteBytes(path, bytes);
        // The rows as the file holds them, read before LoadConfig. They are the expected values
        // for rows that are not replaced; the defaults would not do, since the case at the limits
        // changes several rows that must survive.
        ProfileRows before{};
        ConfigFile(path).ReadProfileRows(before, 0, kKeyPlanRow);

        ProjectData data;
        data.ConfigPath = path.string();
        const ConfigLoadResult res = LoadConfig(data, dir);
        std::vector<std::string> log = res.log;
        // The window's set-up then reads the key plan row.
        const std::vector<std::string> window = ReadSheetAndKeyPlanRows(path, data.ProfileRows, kKeyPlanRow);
        // Start's messages come first and the window's after them, which is what lets the checks
        // below tell log[0] from log[1].
        log.insert(log.end(), window.begin(), window.end());

        for (int r = 0; r <= kKeyPlanRow; ++r) {
            const bool replaced = std::find(c.replaced.begin(), c.replaced.end(), r) != c.replaced.end();
            // Random bytes can decode to NaN, which never equals itself. That does no harm here,
            // because the random rows are among the replaced ones and so are compared with the
            // defaults.
            const ProfileRow& want = replaced ? defaults[static_cast<std::size_t>(r)] : before[static_cast<std::size_t>(r)];
            EXPECT_EQ(data.ProfileRows[static_cast<std::size_t>(r)], want) << c.what << ", row " << r;
        }
        const std::string file = "Configuration file " + path.string() + ": ";
        std::string named;
        for (const std::string& line : log) named += line + "\n";
        if (!c.named) {
            // Values at the limits must pass without a word: a single logged line fails the case,
            // and the joined text shows which row was refused.
            EXPECT_TRUE(log.empty()) << c.what << ": " << named;
        } else if (c.replaced.size() == 28) {
            // Start names rows 0..26, the window the key plan row.
            ASSERT_EQ(log.size(), 2u) << c.what << ": " << named;
            EXPECT_EQ(log[0], file + "rows 0 to 26 (records 1 to 27) hold values this program never writes: "
                                     "default rows used for them");
            EXPECT_EQ(log[1], file + "row 27 (record 28) holds values this program never writes: "
                                     "the default row used for it");
        } else {
            // One damaged row gives one line in total, whichever of the two readers met it: rows
            // up to 26 are named by Start and row 27 by the window.
            ASSERT_EQ(log.size(), 1u) << c.what << ": " << named;
            // rfind with position 0 can match only at the very beginning, so this is a "starts
            // with" test.
            EXPECT_EQ(log[0].rfind(file + c.named, 0), 0u) << c.what << ": " << log[0];
            // Many cases give `named` only as far as the record number, so the rest of the wording
            // is checked here.
            EXPECT_NE(log[0].find("holds values this program never writes: the default row used for it"),
                      std::string::npos)
                << log[0];
        }
        // Defaults replace foreign values in memory only. The file must keep its bytes, so that
        // damaged records are still there after a mere read.
        EXPECT_EQ(ReadBytes(path), bytes) << c.what << ": reading never rewrites";
    }
}

// Each rule names the field and its value, so that the editor can say why
// it does not take a box.
TEST(ConfigSoundness, AFaultNamesTheFieldAndItsValue) {
    // The row is reset to its default before each fault, so that just one field is wrong and the
    // message can only be about that one.
    ProfileRow row = DefaultProfileRows()[3];
    row.Colour = 300;
    EXPECT_EQ(ProfileRowFault(row, 3), "the colour 300 is not a whole number from 0 to 256");
    row = DefaultProfileRows()[3];
    // NaN fails every comparison, so a check of the form "below -360 or above 360" would let it
    // through. The text must also read "NaN" whatever the platform prints.
    row.Rotation = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(ProfileRowFault(row, 3), "the rotation NaN is not a number from -360 to 360");
    row = DefaultProfileRows()[3];
    row.Name = "A\tB";
    EXPECT_EQ(ProfileRowFault(row, 3), "the name holds control characters");
    // An empty string means no fault. The default rows have to pass under their own row's rules,
    // since they are what a refused row is replaced by.
    for (int r = 0; r < kProfileRowCount; ++r) {
        EXPECT_EQ(ProfileRowFault(DefaultProfileRows()[static_cast<std::size_t>(r)], r), "") << "default row " << r;
        EXPECT_EQ(ProfileRowFault(ProfileRow{}, r), "") << "a row of zeros is no foreign value, row " << r;
    }
}

// Records 40..60: a field no output table lists, a negative one (which the
// tables would print as its positive), a divider flag or page length no
// writer leaves. The reserved tables 7..11 are carried as they are.
TEST(ConfigSoundness, ColumnSetRecordsOfForeignValuesAreNamedAndDefaulted) {
    const fs::path dir = ::talvo::scratch::Root();
    const fs::path path = dir / "talvo.cfg";
    OutputConfig defaults;
    ApplyDefaultColumnSets(defaults);
    // These sets differ from the defaults on purpose. If the file held the defaults, a column
    // wrongly replaced would look the same as one read correctly.
    OutputConfig own = defaults;   // the engineer's sets, within every limit
    own.DividerFlag() = 1;
    // Eleven lines pass here, while the case with a page of five is refused.
    own.LinesPerPage() = 11;
    // 120, 105 and 72 are fields that must be kept, while the cases below refuse 121 as past the
    // list and 80 as lying in a gap between its parts.
    own.At(5, 1) = 120;
    own.At(5, 2) = 105;
    own.At(5, 3) = 72;
    // The lowest 16-bit value sits in a reserved table, where the rule against negative fields
    // must not apply.
    own.At(8, 4) = -32768;   // reserved
    // Overwrites one 16-bit value, low byte first, in table t of column j. Each column is one
    // record with its tables side by side: set(1, 5, -56) writes C8 and then FF at offset 2 of
    // record 45. Column 0 holds the divider flag at t 0 and the page length at t 1 instead of
    // fields.
    auto set = [](int t, int j, std::int16_t v) {
        return [=](std::vector<std::uint8_t>& b) {
            const std::size_t off = Rec(kFirstColumnSetRecord + j) + 2 * static_cast<std::size_t>(t);
            b[off] = static_cast<std::uint8_t>(v & 0xFF);
            b[off + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
        };
    };
    // As in the profile test, except that `replaced` lists columns j and the message is one
    // string, not a list of lines.
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::vector<int> replaced;   // rows j
        const char* named;           // after "Configuration file <path>: "
    };
    const Case cases[] = {
        {"records 40 to 60 of random bytes", RandomRecords(40, 60, 86),
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
         "output columns 0 to 20 (records 40 to 60) hold values this program never writes: "
         "default output columns used for them"},
        {"a negative field", set(1, 5, -56), {5},
         "output column 5 (record 45) holds values this program never writes: the default output column used for it"},
        {"a field past the list", set(0, 2, 121), {2}, "output column 2 (record 42) holds values"},
        {"a field between the list's parts", set(4, 9, 80), {9}, "output column 9 (record 49) holds values"},
        {"a divider flag of 2", set(0, 0, 2), {0}, "output column 0 (record 40) holds values"},
        {"a page of five lines", set(1, 0, 5), {0}, "output column 0 (record 40) holds values"},
        {"a foreign record among empty ones",
         [&](std::vector<std::uint8_t>& b) {
             set(0, 3, -33)(b);
             // Clears column 4 in all eleven tables, so its record holds no values at all. That is
             // a different reason for taking the default than the foreign value in column 3, and
             // the single message has to give both.
             for (int t = 0; t <= 10; ++t) set(t, 4, 0)(b);
         },
         {3, 4},
         "output column 3 (record 43) holds values this program never writes, output column 4 (record 44) holds "
         "no values: default output columns used for them"},
        {"the engineer's sets at their limits, random reserved tables",
         [&](std::vector<std::uint8_t>& b) {
             // The random values cover t 6 to 10 of the columns, negative ones included, and none
             // may be reported.
             std::mt19937 gen(86);
             for (int j = 0; j <= 20; ++j)
                 for (int t = 6; t <= 10; ++t) set(t, j, static_cast<std::int16_t>(gen() & 0xFFFF))(b);
         },
         {}, nullptr},
    };
    for (const Case& c : cases) {
        fs::remove(path);
        // The file is made by the program's own writer, so before the damage it holds only what a
        // writer leaves.
        ConfigFile(path).WriteOutputConfig(own);
        auto bytes = ReadBytes(path);
        c.damage(bytes);
        WriteBytes(path, bytes);
        // Read before ReadColumnSets, this gives the expected values for the columns that are
        // kept.
        OutputConfig before;
        ConfigFile(path).ReadOutputConfig(before);

        OutputConfig read;
        const std::string log = ReadColumnSets(path.string(), read);
        // A refused column is replaced as a whole, so the comparison covers the reserved tables
        // too: with a negative field in column 5, every table's entry for that column must be the
        // default.
        for (int j = 0; j <= 20; ++j) {
            const bool replaced = std::find(c.replaced.begin(), c.replaced.end(), j) != c.replaced.end();
            for (int t = 0; t <= 10; ++t)
                EXPECT_EQ(read.At(t, j), (replaced ? defaults : before).At(t, j))
                    << c.what << ", t " << t << " j " << j;
        }
        const std::string file = "Configuration file " + path.string() + ": ";
        if (c.named) {
            EXPECT_EQ(log.rfind(file + c.named, 0), 0u) << c.what << ": " << log;
        } else {
            EXPECT_EQ(log, "") << c.what;
        }
        EXPECT_EQ(ReadBytes(path), bytes) << c.what << ": reading never rewrites";
    }
}
