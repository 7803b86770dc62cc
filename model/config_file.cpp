/*
 * Reads, checks and writes the configuration: a file of equal-sized records, numbered from 1, that
 * holds the profile rows and the output column sets. The encode and decode functions turn a row
 * into record bytes and back, ConfigFile moves records between file and memory, and free functions
 * supply defaults and replace rows that hold nothing. LoadConfig ties them together: it settles
 * the path, then reads an existing file through ReadExisting or creates one from the defaults, and
 * puts read and write failures in its result instead of throwing. Saving records rereads the file
 * first, so records not being written survive.
 */
#include "model/config_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cad/file_write.h"
#include "common/row_ranges.h"
#include "common/text.h"
#include "model/config_soundness.h"
#include "model/project_data.h"

namespace talvo::model {
namespace fs = std::filesystem;

namespace {

// Copies the bytes of `chars` without a length check: the text must fit between its offset and
// that of the next field. A shorter text leaves the record's zero fill behind it.
void PutText(std::uint8_t* out, std::string_view chars) {
    std::memcpy(out, chars.data(), chars.size());
}

// Takes all N bytes as they stand, NUL bytes and blanks included; nothing is trimmed here, so
// tests for an empty field must allow for both.
template <std::size_t N>
void GetText(const std::uint8_t* in, FixedText<N>& field) {
    std::memcpy(field.chars.data(), in, N);
}

// Stores the float's bits lowest byte first, whatever the byte order of the machine: 1.0f has the
// bits 0x3F800000 and is written as 00 00 80 3F. GetSingle puts them together in the same order.
void PutSingle(std::uint8_t* out, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int b = 0; b < 4; ++b) out[b] = static_cast<std::uint8_t>(bits >> (8 * b));
}

float GetSingle(const std::uint8_t* in) {
    std::uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) bits |= static_cast<std::uint32_t>(in[b]) << (8 * b);
    return std::bit_cast<float>(bits);
}

// Records count from 1, so record 1 starts at byte 0 and record 3 at twice the record size.
// WriteRecords refuses numbers below 1 before it comes here, as they would wrap round to a huge
// offset.
std::size_t RecordOffset(int record) {
    return static_cast<std::size_t>(record - 1) * kConfigRecordSize;
}

using Records = std::vector<std::pair<int, std::vector<std::uint8_t>>>;

const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

// "The configuration file /x/talvo.cfg is a named pipe, not a file: ..."
std::string NotAFileMessage(std::string_view noun, const fs::path& path, mode_t mode) {
    std::string text(noun);
    // The noun comes in as it reads inside a sentence ("the configuration file") and starts one
    // here. The cast to unsigned char is needed because toupper is undefined for negative values.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + " " + path.string() + " is " + KindOf(mode) +
           ", not a file: remove it or put a file of that name in its place";
}

// A descriptor that closes itself.
struct Fd {
    // OpenRegular fills an Fd owned by its caller, so the descriptor is closed even when a check
    // after the opening throws. Keep it uncopied: each copy would close the same descriptor.
    int fd = -1;
    ~Fd() { if (fd >= 0) ::close(fd); }
};

// Opening a named pipe for reading waits for a writer, so the file is opened
// without waiting and refused unless the opened thing is a regular file.
void OpenRegular(const fs::path& path, std::string_view noun, Fd& out) {
    out.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (out.fd < 0)
        throw std::runtime_error("Cannot open " + std::string(noun) + " " + path.string() + ": " + std::strerror(errno));
    // The check is made on the open descriptor, not on the path, so it speaks of the very file
    // that will be read even if the name is given to something else meanwhile.
    struct stat st {};
    if (::fstat(out.fd, &st) != 0)
        throw std::runtime_error("Cannot read " + std::string(noun) + " " + path.string() + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw std::runtime_error(NotAFileMessage(noun, path, st.st_mode));
}

// Reads up to `limit` bytes from the descriptor's current position.
std::vector<std::uint8_t> ReadUpTo(const fs::path& path, std::string_view noun, int fd, std::size_t limit) {
    std::vector<std::uint8_t> bytes(limit);
    std::size_t got = 0;
    // One read may return fewer bytes than asked for, so the loop goes on until the limit or the
    // end of the file, and starts again after a signal. A result shorter than `limit` therefore
    // means that the file ended.
    while (got < limit) {
        const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw std::runtime_error("Cannot read " + std::string(noun) + " " + path.string() + ": " + std::strerror(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// Profile rows first..last as records row + 1.
void AddProfileRecords(Records& records, const ProfileRows& rows, int first, int last) {
    // A `last` beyond the table is cut off by the second condition, but `first` is not checked and
    // must not be negative.
    for (int r = first; r <= last && r < kProfileRowCount; ++r) {
        const auto enc = EncodeProfileRow(rows[static_cast<std::size_t>(r)]);
        records.emplace_back(r + 1, std::vector<std::uint8_t>(enc.begin(), enc.end()));
    }
}

void AddColumnSetRecords(Records& records, const OutputConfig& config) {
    for (int rec = kFirstColumnSetRecord; rec <= kLastColumnSetRecord; ++rec) {
        const auto enc = EncodeColumnSetRow(config, rec - kFirstColumnSetRecord);
        records.emplace_back(rec, std::vector<std::uint8_t>(enc.begin(), enc.end()));
    }
}

}  // namespace

// The six texts fill bytes 0 to 43 and the five singles bytes 44 to 63, four bytes each; bytes
// after that stay zero. The offsets are the file format: DecodeProfileRow repeats them, and a
// change to one without the other misreads existing files.
std::array<std::uint8_t, kProfileRecordBytes> EncodeProfileRow(const ProfileRow& row) {
    std::array<std::uint8_t, kProfileRecordBytes> out{};
    PutText(&out[0], row.Name.View());
    PutText(&out[15], row.Visible.View());
    PutText(&out[16], row.TextHeight.View());
    PutText(&out[23], row.Style.View());
    PutText(&out[30], row.HSpace.View());
    PutText(&out[37], row.RowY.View());
    PutSingle(&out[44], row.Colour);
    PutSingle(&out[48], row.Middle);
    PutSingle(&out[52], row.DivideLen);
    PutSingle(&out[56], row.VSpace);
    PutSingle(&out[60], row.Rotation);
    return out;
}

ProfileRow DecodeProfileRow(const std::uint8_t* in) {
    ProfileRow row;
    GetText(in + 0, row.Name);
    GetText(in + 15, row.Visible);
    GetText(in + 16, row.TextHeight);
    GetText(in + 23, row.Style);
    GetText(in + 30, row.HSpace);
    GetText(in + 37, row.RowY);
    row.Colour = GetSingle(in + 44);
    row.Middle = GetSingle(in + 48);
    row.DivideLen = GetSingle(in + 52);
    row.VSpace = GetSingle(in + 56);
    row.Rotation = GetSingle(in + 60);
    return row;
}

// Record j holds row j across all eleven sets, not one set: set t takes the two bytes at 2t, low
// byte first. A value of 258 in set 3 gives byte 6 = 2 and byte 7 = 1.
std::array<std::uint8_t, kColumnSetRecordBytes> EncodeColumnSetRow(const OutputConfig& config, int j) {
    std::array<std::uint8_t, kColumnSetRecordBytes> out{};
    for (int t = 0; t <= 10; ++t) {
        const auto v = static_cast<std::uint16_t>(config.At(t, j));
        out[static_cast<std::size_t>(2 * t)] = static_cast<std::uint8_t>(v & 0xFF);
        out[static_cast<std::size_t>(2 * t + 1)] = static_cast<std::uint8_t>(v >> 8);
    }
    return out;
}

void DecodeColumnSetRow(const std::uint8_t* in, OutputConfig& config, int j) {
    for (int t = 0; t <= 10; ++t) {
        // The two bytes are joined unsigned and only then turned into a signed value, so FE FF
        // becomes 0xFFFE and then -2, as it was before encoding.
        const auto v = static_cast<std::uint16_t>(in[2 * t] | (in[2 * t + 1] << 8));
        config.At(t, j) = static_cast<std::int16_t>(v);
    }
}

// Builds the whole table in memory and touches no file. The definitions stop at row 25, so the
// sheet options row keeps its initial state, and a null text leaves its field unassigned, which
// differs from assigning blanks.
ProfileRows DefaultProfileRows() {
    struct Def {
        int row;
        const char* name;      // nullptr = never assigned
        const char* visible;
        const char* hspace;
        const char* rowY;
        float colour, middle, divideLen, rotation;
    };
    static const Def kDefs[] = {
        {0, nullptr, nullptr, nullptr, nullptr, 8, 50, 120, 0},
        {1, "Mhname", "Y", nullptr, "17", 3, 1, 0, 0},
        {2, "GR.EL", "Y", nullptr, "20", 3, 0, 0, 90},
        {3, "INV.EL", "Y", nullptr, "21.5", 3, 0, 3, 90},
        {4, "Lateral", "Y", "M0", "16", 3, 0, 0, 0},
        {5, "DIST", "Y", "M0", "18.5", 3, 0, 0, 0},
        {6, "       KM", "Y", nullptr, "18.5", 3, 0, 0, 90},
        {7, "Diameter", "Y", "M0", "23.5", 3, 1, 0, 0},
        {8, "SLOPE", "Y", "M0", "24.5", 3, 1, 4.5f, 0},
        {9, "Depth", "Y", "0", "22.5", 3, 0, 0, 90},
        {10, "Gr", "N", "M", "22", 3, 1, 0, 0},
        {11, "Cover", "N", "0", "27", 3, 0, 0, 90},
        {12, "Qdesign", nullptr, "M0", nullptr, 3, 1, 0, 0},
        {13, "Vdesign", nullptr, "M0", nullptr, 3, 1, 0, 0},
        {14, "Qmax1", nullptr, "M0", nullptr, 3, 1, 0, 0},
        {15, "Vmax1", nullptr, "M0", nullptr, 3, 1, 0, 0},
        {16, "Line#", nullptr, "M0", nullptr, 3, 1, 0, 0},
        {17, "Base line", "Y", nullptr, nullptr, 46, 0, 0, 0},
        {18, "GR.line", "Y", nullptr, nullptr, 2, 0, 0, 0},
        {19, "Axline", "Y", nullptr, nullptr, 50, 0, 0, 0},
        {20, "project line", "Y", nullptr, nullptr, 4, 0, 0, 0},
        {21, nullptr, nullptr, "0", nullptr, 3, 0, 0, 0},
        {22, "Lateral info", nullptr, nullptr, nullptr, 3, 0, 0, 0},
        {23, nullptr, nullptr, nullptr, nullptr, 3, 0, 0, 0},
        {24, nullptr, nullptr, nullptr, nullptr, 3, 0, 0, 0},
        {25, nullptr, nullptr, nullptr, "-7", 3, -4, 50, 0},
    };
    ProfileRows rows{};
    for (const Def& d : kDefs) {
        ProfileRow& r = rows[static_cast<std::size_t>(d.row)];
        if (d.name) r.Name = d.name;
        if (d.visible) r.Visible = d.visible;
        // Text height, vertical space and style are the same for rows 1 to 25, so they are set
        // here and have no column in the table; row 0 differs in its style only.
        r.TextHeight = "0.2";
        r.Style = d.row == 0 ? "5" : "ROMANS";
        if (d.hspace) r.HSpace = d.hspace;
        if (d.rowY) r.RowY = d.rowY;
        r.Colour = d.colour;
        r.Middle = d.middle;
        r.DivideLen = d.divideLen;
        r.VSpace = 0.2f;
        r.Rotation = d.rotation;
    }
    // Filled apart from the table because the loop above would give this row the common text
    // height, style and vertical space.
    ProfileRow& key = rows[kKeyPlanRow];
    key.Visible = "0";
    key.TextHeight = "16";
    key.HSpace = "72";
    key.RowY = "30";
    key.Colour = 100;
    key.DivideLen = 50;
    return rows;
}

bool ProfileRowHoldsNothing(const ProfileRow& row) {
    const auto empty = [](std::string_view text) {
        // The length 2 must be given: built from the bare literal, the view would end at the NUL
        // and the test would no longer skip anything.
        return text.find_first_not_of(std::string_view("\0 ", 2)) == std::string_view::npos;
    };
    return empty(row.Name.View()) && empty(row.Visible.View()) && empty(row.TextHeight.View()) &&
           empty(row.Style.View()) && empty(row.HSpace.View()) && empty(row.RowY.View()) && row.Colour == 0 &&
           row.Middle == 0 && row.DivideLen == 0 && row.VSpace == 0 && row.Rotation == 0;
}

// Puts the default row in place of each row in the range that holds nothing, and returns the row
// numbers for the message. The range is cut to the table at both ends.
std::vector<std::int32_t> ReplaceEmptyProfileRows(ProfileRows& rows, int first, int last) {
    std::vector<std::int32_t> replaced;
    const ProfileRows defaults = DefaultProfileRows();
    for (int r = std::max(first, 0); r <= last && r < kProfileRowCount; ++r) {
        auto& row = rows[static_cast<std::size_t>(r)];
        // The sheet options row is passed over because all zeros is a regular state for it:
        // LoadConfig creates new files that way.
        if (r == kSheetOptionRow || !ProfileRowHoldsNothing(row)) continue;
        row = defaults[static_cast<std::size_t>(r)];
        replaced.push_back(r);
    }
    return replaced;
}

namespace {

// "rows 3 and 7 (records 4 and 8) hold <state>"; `record` is the record of
// row 0.
std::string RecordsHold(std::string_view noun, const std::vector<std::int32_t>& rows, std::int32_t record,
                        std::string_view state) {
    // `record` shifts row numbers to record numbers: with 1, as for profile rows, rows 3 and 7
    // become records 4 and 8.
    std::vector<std::int32_t> records;
    for (const std::int32_t r : rows) records.push_back(r + record);
    const bool one = rows.size() == 1;
    return std::string(noun) + (one ? "" : "s") + " " + common::RowRanges(rows) + " (" +
           (one ? "record " : "records ") + common::RowRanges(records) + ") " + (one ? "holds " : "hold ") +
           std::string(state);
}

// "<what> <file>: rows 1 to 5 (records 2 to 6) hold values this program
// never writes, row 7 (record 8) holds no values: default rows used for
// them"; either list may be empty, not both.
std::string ReplacedRecordsMessage(std::string_view what, const std::string& file, std::string_view noun,
                                   std::int32_t record, const std::vector<std::int32_t>& unsound,
                                   const std::vector<std::int32_t>& empty) {
    std::string text = std::string(what) + " " + file + ": ";
    if (!unsound.empty()) text += RecordsHold(noun, unsound, record, "values this program never writes");
    if (!unsound.empty() && !empty.empty()) text += ", ";
    if (!empty.empty()) text += RecordsHold(noun, empty, record, "no values");
    // The wording follows the total of both lists: one unsound and one empty row make two, so the
    // text ends in the plural although each part before it is in the singular.
    const bool one = unsound.size() + empty.size() == 1;
    return text + ": " + (one ? "the default " + std::string(noun) + " used for it"
                              : "default " + std::string(noun) + "s used for them");
}

}  // namespace

std::string EmptyProfileRowsMessage(std::string_view what, const std::string& file,
                                    const std::vector<std::int32_t>& rows) {
    return ReplacedRecordsMessage(what, file, "row", 1, {}, rows);
}

std::string ReplacedProfileRowsMessage(std::string_view what, const std::string& file,
                                       const std::vector<std::int32_t>& unsound,
                                       const std::vector<std::int32_t>& empty) {
    return ReplacedRecordsMessage(what, file, "row", 1, unsound, empty);
}

// Position j of a list goes to row j + 1, as row 0 is not part of the lists: the third entry of
// the first list sets At(0, 3) to 37. Places beyond a list's end are not cleared, so what `config`
// held there stays.
void ApplyDefaultColumnSets(OutputConfig& config) {
    static const std::vector<std::vector<std::int16_t>> kSets = {
        {1, 2, 37, 38, 39, 40, 7, 5, 9, 54},
        {1, 2, 8, 6, 10, 15, 17, 20, 24, 27, 31, 32},
        {1, 2, 31, 32, 34, 35, 30, 17, 18, 27, 28, 19, 29},
        {1, 2, 40, 37, 38, 41, 42, 39, 32, 31, 43, 44},
        {1, 37, 41, 43, 31, 107, 108, 109},
    };
    for (std::size_t t = 0; t < kSets.size(); ++t)
        for (std::size_t j = 0; j < kSets[t].size(); ++j)
            config.At(static_cast<int>(t), static_cast<int>(j + 1)) = kSets[t][j];
}

bool ColumnSetRowHoldsNothing(const OutputConfig& config, int j) {
    for (int t = 0; t <= 10; ++t)
        if (config.At(t, j) != 0) return false;
    return true;
}

namespace {
constexpr int kLastColumnSetRow = kLastColumnSetRecord - kFirstColumnSetRecord;

// The last row 1..20 that holds something; 0 for none.
int LastHeldColumnSetRow(const OutputConfig& config) {
    // Searches from the end because lists of different length share the rows: a row counts as held
    // as soon as one set has a value in it.
    for (int j = kLastColumnSetRow; j >= 1; --j)
        if (!ColumnSetRowHoldsNothing(config, j)) return j;
    return 0;
}
}  // namespace

bool ColumnSetsHoldNothing(const OutputConfig& config) { return LastHeldColumnSetRow(config) == 0; }

// Empty rows after the last held one are just the end of the lists and stay; only gaps before it
// are filled. With rows 1 to 5 and 8 held, rows 6 and 7 take the defaults and 9 to 20 are left
// alone. With no row held, all of 1 to 20 are replaced.
std::vector<std::int32_t> ReplaceEmptyColumnSetRows(OutputConfig& config) {
    const int lastHeld = LastHeldColumnSetRow(config);
    const int through = lastHeld == 0 ? kLastColumnSetRow : lastHeld;
    OutputConfig defaults;
    ApplyDefaultColumnSets(defaults);
    std::vector<std::int32_t> replaced;
    for (int j = 1; j <= through; ++j) {
        if (!ColumnSetRowHoldsNothing(config, j)) continue;
        for (int t = 0; t <= 10; ++t) config.At(t, j) = defaults.At(t, j);
        replaced.push_back(j);
    }
    return replaced;
}

std::string EmptyColumnSetsMessage(std::string_view what, const std::string& file,
                                   const std::vector<std::int32_t>& rows) {
    return ReplacedRecordsMessage(what, file, "output column", kFirstColumnSetRecord, {}, rows);
}

std::string ReplacedColumnSetsMessage(std::string_view what, const std::string& file,
                                      const std::vector<std::int32_t>& unsound,
                                      const std::vector<std::int32_t>& empty) {
    return ReplacedRecordsMessage(what, file, "output column", kFirstColumnSetRecord, unsound, empty);
}

std::string ReadColumnSets(const std::string& path, OutputConfig& config) {
    const ConfigFile file(path);
    if (path.empty() || !file.Exists()) return {};
    // Reading starts from the caller's values, so rows that a short file lacks keep them. The work
    // is done on a copy: when reading throws, `config` is unchanged.
    OutputConfig read = config;
    file.ReadOutputConfig(read);
    // Foreign values first: a row they fill takes its default columns, and
    // the empty rows are then judged among what is left.
    const std::vector<std::int32_t> unsound = ReplaceUnsoundColumnSetRows(read);
    const std::vector<std::int32_t> empty = ReplaceEmptyColumnSetRows(read);
    config = read;
    if (unsound.empty() && empty.empty()) return {};
    return ReplacedColumnSetsMessage("Configuration file", path, unsound, empty);
}

fs::path ResolveConfigPath(const fs::path& programDir) { return ResolveConfigPath(programDir, kConfigFileName); }

// Asks only whether writing is permitted and opens nothing. ResolveConfigPath takes the test as a
// parameter, so a caller can put another in its place.
bool CanWriteByAccess(const fs::path& path) { return ::access(path.c_str(), W_OK) == 0; }

fs::path ResolveConfigPath(const fs::path& programDir, std::string_view fileName) {
    return ResolveConfigPath(programDir, fileName, CanWriteByAccess);
}

// Picks the file beside the program if it exists and can be read and replaced, else a path in the
// user's configuration folder, which need not exist yet. With HOME=/home/a and XDG_CONFIG_HOME
// unset or empty, that is /home/a/.config/talvo/ and the file name.
fs::path ResolveConfigPath(const fs::path& programDir, std::string_view fileName, const CanWrite& canWrite) {
    const fs::path beside = programDir / fileName;
    // An empty program folder means the current one; it needs a name here because an empty path
    // cannot be tested for access.
    const fs::path folder = programDir.empty() ? fs::path(".") : programDir;
    std::error_code ec;
    // A save writes a temporary file in the folder and renames it over the
    // file, so the folder must take new files, not only the file changes.
    if (fs::is_regular_file(beside, ec) && ::access(beside.c_str(), R_OK) == 0 && canWrite(folder) &&
        canWrite(beside))
        return beside;
    fs::path dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        dir = fs::path(xdg) / "talvo";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        dir = fs::path(home) / ".config" / "talvo";
    } else {
        return beside;   // nowhere better to go
    }
    return dir / fileName;
}

std::vector<std::uint8_t> ReadRegularFile(const fs::path& path, std::size_t limit, std::string_view noun) {
    Fd file;
    OpenRegular(path, noun, file);
    return ReadUpTo(path, noun, file.fd, limit);
}

bool ConfigFile::Exists() const {
    std::error_code ec;
    return fs::exists(path_, ec);
}

std::vector<std::uint8_t> ConfigFile::ReadAll() const {
    // Only the records the layout has: a file of any size costs no more.
    return ReadRegularFile(path_, kConfigLayoutBytes, "the configuration file");
}

bool ConfigFile::HoldsWholeLayout() const {
    std::error_code ec;
    const auto size = fs::file_size(path_, ec);
    // The last record needs only its used bytes, not the padding up to the full record size, so a
    // file that ends right after the last column row counts as whole.
    return !ec && size >= RecordOffset(kLastColumnSetRecord) + kColumnSetRecordBytes;
}

bool ConfigFile::LargerThanLayout() const {
    std::error_code ec;
    const auto size = fs::file_size(path_, ec);
    return !ec && size > kConfigLayoutBytes;
}

// Reads the present file, lays the given records over it and writes the result back, so all other
// records keep their bytes. Data shorter than a record replaces only its beginning.
void ConfigFile::WriteRecords(const std::vector<std::pair<int, std::vector<std::uint8_t>>>& records) const {
    std::vector<std::uint8_t> bytes;
    if (Exists()) bytes = ReadAll();
    for (const auto& [record, data] : records) {
        if (record < 1 || data.size() > kConfigRecordSize)
            throw std::invalid_argument("configuration record out of range");
        const std::size_t off = RecordOffset(record);
        // A record beyond the end makes the file grow to the end of that record, with zeros in any
        // gap. LoadConfig relies on this for the sheet options row.
        if (bytes.size() < off + kConfigRecordSize) bytes.resize(off + kConfigRecordSize, 0);
        std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(off));
    }
    Write(bytes, true);
}

void ConfigFile::WriteAll(const std::vector<std::uint8_t>& bytes) const { Write(bytes, false); }

// Replaces the file in one step. With `keepTail`, whatever the old file holds after `bytes` is
// carried over; without it, `bytes` becomes the whole file.
void ConfigFile::Write(const std::vector<std::uint8_t>& bytes, bool keepTail) const {
    std::error_code ec;
    // A pipe or a device of that name is the user's, not ours to replace.
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw std::runtime_error(NotAFileMessage("the configuration file", path_, st.st_mode));
    // An error in making the folder is not looked at here: the write below then fails and reports
    // it.
    if (path_.has_parent_path()) fs::create_directories(path_.parent_path(), ec);
    try {
        cad::WriteFileReplacing(path_, [&](int fd) {
            cad::WriteAllTo(fd, bytes.data(), bytes.size());
            // Fewer bytes than the layout mean that ReadAll had reached the end of the old file,
            // so there is no tail to carry over.
            if (!keepTail || bytes.size() < kConfigLayoutBytes) return;
            // Bytes past the layout are not ours to drop.
            Fd old;
            try {
                OpenRegular(path_, "the configuration file", old);
            } catch (const std::runtime_error&) {
                return;   // no old file
            }
            // The old file is still under its name while this callback runs, since the rename
            // comes after it. Copying starts where `bytes` ends and goes in pieces of 64 KiB, so a
            // large tail is not held in memory.
            if (::lseek(old.fd, static_cast<off_t>(bytes.size()), SEEK_SET) < 0) return;
            for (;;) {
                const std::vector<std::uint8_t> chunk =
                    ReadUpTo(path_, "the configuration file", old.fd, std::size_t{1} << 16);
                if (chunk.empty()) break;
                cad::WriteAllTo(fd, chunk.data(), chunk.size());
            }
        });
    } catch (const cad::FileWriteError& e) {
        throw std::runtime_error("Cannot write the configuration file " + path_.string() + ": " + e.what());
    }
}

int ConfigFile::ReadProfileRows(ProfileRows& rows, int first, int last) const {
    const std::vector<std::uint8_t> bytes = ReadAll();
    int read = 0;
    for (int r = first; r <= last && r < kProfileRowCount; ++r) {
        const std::size_t off = RecordOffset(r + 1);
        // A row counts as read only if all its used bytes are there. The first incomplete one ends
        // the loop, so the result n means that rows first to first + n - 1 were read and later
        // ones are untouched.
        if (bytes.size() < off + kProfileRecordBytes) break;
        rows[static_cast<std::size_t>(r)] = DecodeProfileRow(&bytes[off]);
        ++read;
    }
    return read;
}

void ConfigFile::WriteProfileRows(const ProfileRows& rows, int first, int last) const {
    Records records;
    AddProfileRecords(records, rows, first, last);
    WriteRecords(records);
}

bool ConfigFile::ReadOutputConfig(OutputConfig& config) const {
    const std::vector<std::uint8_t> bytes = ReadAll();
    for (int rec = kFirstColumnSetRecord; rec <= kLastColumnSetRecord; ++rec) {
        const std::size_t off = RecordOffset(rec);
        // When the file ends early, the rows before that point are already decoded into `config`;
        // false says only that the set is not complete.
        if (bytes.size() < off + kColumnSetRecordBytes) return false;
        DecodeColumnSetRow(&bytes[off], config, rec - kFirstColumnSetRecord);
    }
    return true;
}

void ConfigFile::WriteOutputConfig(const OutputConfig& config) const {
    Records records;
    AddColumnSetRecords(records, config);
    WriteRecords(records);
}

void ConfigFile::WriteWhole(const ProfileRows& rows, const OutputConfig& config) const {
    Records records;
    AddProfileRecords(records, rows, 0, kKeyPlanRow);
    AddColumnSetRecords(records, config);
    WriteRecords(records);
}

// Appends to both lists without clearing them or dropping repeats. The default rows give layer "3"
// nine times, for rows 1 to 9, and then "46", "2", "50" and "4". Styles are taken from rows that
// are not visible as well.
void ProfileLayersAndStyles(const ProfileRows& rows,
                            std::vector<std::pair<std::string, int>>& layers,
                            std::vector<std::string>& styles) {
    for (int r = 1; r <= 20; ++r) {
        const ProfileRow& row = rows[static_cast<std::size_t>(r)];
        if (row.Visible.View() == "Y") {
            // The layer is named by the colour as a whole number ("46").
            const int colour = static_cast<int>(std::lround(row.Colour));
            layers.emplace_back(std::to_string(colour), colour);
        }
        const std::string_view style = common::TrimLeft(row.Style.Content());
        if (!style.empty()) styles.emplace_back(style);
    }
}

// LoadConfig fills the two lists only when it found no file; after reading an existing one they
// are empty and nothing is added here. A style's name serves as its font file too.
void PrepareProfileLayers(cad::CadDoc& doc, const ConfigLoadResult& result) {
    for (const auto& [name, colour] : result.layers) doc.Layers().Add(name).SetColor(colour);
    for (const std::string& style : result.styles) doc.TextStyles().Add(style).SetFontFile(style);
}

namespace {

// The read half of LoadConfig: rows 0..26, the rest of a short file from
// the defaults, rows of foreign values or of nothing replaced.
ConfigLoadResult ReadExisting(ProjectData& data, const ConfigFile& file, ConfigLoadResult result) {
    try {
        // All checks and replacements work on a copy that is taken over at the end, so an
        // exception on the way leaves the project's rows as they were.
        ProfileRows rows = data.ProfileRows;
        result.rowsRead = file.ReadProfileRows(rows, 0, kSheetOptionRow);
        // Rows count from 0, so the number of rows read is also the first missing row: after 10
        // rows, rows 10 to 26 take the defaults and the message names record 11.
        if (result.rowsRead <= kSheetOptionRow) {
            const ProfileRows defaults = DefaultProfileRows();
            for (int r = result.rowsRead; r <= kSheetOptionRow; ++r)
                rows[static_cast<std::size_t>(r)] = defaults[static_cast<std::size_t>(r)];
            result.log.push_back("Configuration file " + data.ConfigPath + " is short from record " +
                                 std::to_string(result.rowsRead + 1) + ": default rows used from there");
        }
        // Only rows that came from the file are searched for foreign values. The search for empty
        // rows stops before the sheet options row, which may be all zeros.
        const std::vector<std::int32_t> unsound = ReplaceUnsoundProfileRows(rows, 0, result.rowsRead - 1);
        const std::vector<std::int32_t> empty = ReplaceEmptyProfileRows(rows, 0, kSheetOptionRow - 1);
        if (!unsound.empty() || !empty.empty())
            result.log.push_back(ReplacedProfileRowsMessage("Configuration file", data.ConfigPath, unsound, empty));
        for (int r = 0; r <= kSheetOptionRow; ++r)
            data.ProfileRows[static_cast<std::size_t>(r)] = rows[static_cast<std::size_t>(r)];
        if (file.LargerThanLayout())
            result.log.push_back("Configuration file " + data.ConfigPath + " is larger than its " +
                                 std::to_string(kLastColumnSetRecord) + " records: the rest is not read");
    } catch (const std::exception& e) {
        result.failed = true;
        result.log.push_back(e.what());
    }
    return result;
}

}  // namespace

std::vector<std::string> ReadSheetAndKeyPlanRows(const fs::path& path, ProfileRows& rows, int first) {
    const ConfigFile file(path);
    if (!file.Exists()) return {};
    // Only the rows from the sheet options to the key plan can be read here, whatever `first` asks
    // for. A read failure is thrown to the caller, not logged as in LoadConfig.
    first = std::clamp(first, kSheetOptionRow, kKeyPlanRow);
    ProfileRows read = rows;
    const int n = file.ReadProfileRows(read, first, kKeyPlanRow);
    // If the file has none of these rows, n is 0 and `last` falls below `first`, so the copy loop
    // below does nothing and `rows` stays as it was.
    const int last = first + n - 1;
    const std::vector<std::int32_t> unsound = ReplaceUnsoundProfileRows(read, first, last);
    // The key plan row is tested for emptiness only when it was really read; otherwise the
    // caller's own row would be judged as if it came from the file.
    const std::vector<std::int32_t> empty =
        last == kKeyPlanRow ? ReplaceEmptyProfileRows(read, kKeyPlanRow, kKeyPlanRow) : std::vector<std::int32_t>{};
    for (int r = first; r <= last; ++r) rows[static_cast<std::size_t>(r)] = read[static_cast<std::size_t>(r)];
    if (unsound.empty() && empty.empty()) return {};
    return {ReplacedProfileRowsMessage("Configuration file", path.string(), unsound, empty)};
}

ConfigLoadResult LoadConfig(ProjectData& data, const fs::path& programDir) {
    ConfigLoadResult result;
    // The path found is kept in the project data, so later loads use the same file and do not
    // search again.
    if (data.ConfigPath.empty()) data.ConfigPath = ResolveConfigPath(programDir).string();
    const ConfigFile file(data.ConfigPath);

    if (file.Exists()) return ReadExisting(data, file, result);

    const ProfileRows defaults = DefaultProfileRows();
    // The sheet options in memory stay as they are, apart from the colour, which is set to 0
    // below.
    for (int r = 0; r < kProfileRowCount; ++r)
        if (r != kSheetOptionRow) data.ProfileRows[static_cast<std::size_t>(r)] = defaults[static_cast<std::size_t>(r)];
    data.ProfileRows[kSheetOptionRow].Colour = 0;
    ApplyDefaultColumnSets(data.OutputConfig);

    // A new file holds the sheet options row (record 27) as zeros.
    Records records;
    // The sheet options record is left out of the list; the records after it make WriteRecords
    // fill the gap with zeros.
    AddProfileRecords(records, data.ProfileRows, 0, kSheetOptionRow - 1);
    AddProfileRecords(records, data.ProfileRows, kKeyPlanRow, kKeyPlanRow);
    AddColumnSetRecords(records, data.OutputConfig);
    try {
        file.WriteRecords(records);
        result.created = true;
    } catch (const std::exception& e) {
        result.failed = true;
        result.log.push_back(e.what());
    }
    // Runs after a failed write too: the defaults are in use either way, and the drawing needs
    // their layers and styles.
    ProfileLayersAndStyles(data.ProfileRows, result.layers, result.styles);
    return result;
}

}  // namespace talvo::model
