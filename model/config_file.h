#pragma once
// "talvo.cfg" and the profile configuration files of the same format: fixed
// 128-byte records, little-endian singles and 16-bit integers, blank-padded
// fixed-length texts. Records 1..26 hold profile rows 0..25, record 27 the
// sheet options (row 26), record 28 the key plan (row 27), records 40..60
// the output column sets j = 0..20.
//
// Every write goes through a temporary file beside the target and a rename,
// so a failure never leaves a half-written file.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cad/cad_doc.h"
#include "model/records.h"

namespace talvo::model {

struct ProjectData;

inline constexpr std::size_t kConfigRecordSize = 128;
inline constexpr std::size_t kProfileRecordBytes = 64;
inline constexpr std::size_t kColumnSetRecordBytes = 22;
inline constexpr int kFirstColumnSetRecord = 40;   // j = record - 40
inline constexpr int kLastColumnSetRecord = 60;
// The records the file's layout has: profile rows, options and column sets.
inline constexpr std::size_t kConfigLayoutBytes = kLastColumnSetRecord * kConfigRecordSize;
inline constexpr const char* kConfigFileName = "talvo.cfg";

// One record's defined bytes.
std::array<std::uint8_t, kProfileRecordBytes> EncodeProfileRow(const ProfileRow& row);
ProfileRow DecodeProfileRow(const std::uint8_t* bytes);   // 64 bytes
std::array<std::uint8_t, kColumnSetRecordBytes> EncodeColumnSetRow(const OutputConfig& config, int j);
void DecodeColumnSetRow(const std::uint8_t* bytes, OutputConfig& config, int j);   // 22 bytes

// The rows a freshly created file holds (rows 0..25 and 27; row 26 blank).
ProfileRows DefaultProfileRows();

// Whether a profile row holds nothing: every text field empty (NULs or
// blanks) and every number zero. Every writer leaves something in rows
// 0..25 and in the key plan row 27 (a text height, a colour above 0, a
// visibility letter or flag, the selection box colour), so such a row is a
// record zeroed or never written, not a setting. The sheet options row 26
// may rightly hold nothing: a new file has it as zeros.
bool ProfileRowHoldsNothing(const ProfileRow& row);
// Rows first..last (within 0..25 and 27) that hold nothing take the default
// rows; their numbers, rising.
std::vector<std::int32_t> ReplaceEmptyProfileRows(ProfileRows& rows, int first, int last);
// The log line for them: "<what> <file>: rows 0 to 25 (records 1 to 26)
// hold no values: default rows used for them".
std::string EmptyProfileRowsMessage(std::string_view what, const std::string& file,
                                    const std::vector<std::int32_t>& rows);
// The same line for rows replaced because they hold values this program
// never writes (`unsound`, see config_soundness.h) or nothing (`empty`):
// "<what> <file>: rows 1 to 25 (records 2 to 26) hold values this program
// never writes, row 26 (record 27) holds no values: default rows used for
// them". Either list may be empty, not both.
std::string ReplacedProfileRowsMessage(std::string_view what, const std::string& file,
                                       const std::vector<std::int32_t>& unsound,
                                       const std::vector<std::int32_t>& empty);
// Assigns the default column sets of Table1..Table5; other entries unchanged.
void ApplyDefaultColumnSets(OutputConfig& config);

// Whether column-set row j (record 40 + j) holds nothing: column j of every
// table, reserved ones included, is 0.
bool ColumnSetRowHoldsNothing(const OutputConfig& config, int j);
// Whether every row 1..20 holds nothing: no table has a column.
bool ColumnSetsHoldNothing(const OutputConfig& config);
// Column-set rows 1..20 that hold nothing where no writer leaves them take
// their default rows: every row, when no table has a column at all (each
// report would be its number column alone), and a row below one that holds
// a column (a set is stored from column 1 on, without gaps). The empty rows
// after the last that holds a column are where the sets end and stay.
// Returns the rows replaced, rising.
std::vector<std::int32_t> ReplaceEmptyColumnSetRows(OutputConfig& config);
// The log line for them: "<what> <file>: output columns 1 to 20 (records 41
// to 60) hold no values: the default columns used for them".
std::string EmptyColumnSetsMessage(std::string_view what, const std::string& file,
                                   const std::vector<std::int32_t>& rows);
// The same for column-set rows replaced because they hold values this
// program never writes or nothing.
std::string ReplacedColumnSetsMessage(std::string_view what, const std::string& file,
                                      const std::vector<std::int32_t>& unsound,
                                      const std::vector<std::int32_t>& empty);
// The column sets as their users take them: records 40..60 of the file at
// `path` when it is there (memory keeps what a missing or short file
// lacks), rows that hold values this program never writes and then rows
// that hold nothing replaced as above. Returns the log line naming what was
// replaced, or an empty text. Throws std::runtime_error
// when the file cannot be read; `config` is then as it was.
std::string ReadColumnSets(const std::string& path, OutputConfig& config);

// Where "talvo.cfg" lives: beside the program when the file is there and a
// save can replace it (the file and its folder writable), otherwise in
// $XDG_CONFIG_HOME/talvo (or ~/.config/talvo).
std::filesystem::path ResolveConfigPath(const std::filesystem::path& programDir);
// The same rule for another file of the program's own ("import.col").
std::filesystem::path ResolveConfigPath(const std::filesystem::path& programDir, std::string_view fileName);
// The rule with the write check given (the default asks access(); root is
// told yes for everything, so tests pass their own).
using CanWrite = std::function<bool(const std::filesystem::path&)>;
std::filesystem::path ResolveConfigPath(const std::filesystem::path& programDir, std::string_view fileName,
                                        const CanWrite& canWrite);

// Up to `limit` bytes of a regular file. A named pipe, a device or a folder
// is refused without waiting on it: std::runtime_error naming the file as
// `noun` and its path, and saying what to do.
std::vector<std::uint8_t> ReadRegularFile(const std::filesystem::path& path, std::size_t limit,
                                          std::string_view noun = "the file");

// The file as a sequence of records; reads and patches through rename.
class ConfigFile {
public:
    explicit ConfigFile(std::filesystem::path path) : path_(std::move(path)) {}
    const std::filesystem::path& path() const { return path_; }

    // Something is there by that name (a file, or a pipe that reads refuse).
    bool Exists() const;
    // The file's records as far as the layout goes (a longer file is read no
    // further); throws std::runtime_error when it cannot be read.
    std::vector<std::uint8_t> ReadAll() const;
    // The file holds more than the layout's records.
    bool LargerThanLayout() const;
    // The file is there and reaches to the end of record 60's defined bytes,
    // so that writing single records leaves no record missing.
    bool HoldsWholeLayout() const;
    // Rewrites the file with the given records replaced (record number from
    // 1, defined bytes). The rest of a written record and the records not
    // named keep their bytes; a record past the file's end starts as zeros. Throws std::runtime_error; the file is then as
    // it was.
    void WriteRecords(const std::vector<std::pair<int, std::vector<std::uint8_t>>>& records) const;
    // Replaces the whole file (through a temporary file and a rename).
    void WriteAll(const std::vector<std::uint8_t>& bytes) const;

    // Profile rows first..last (rows, not records), as they stand. Returns
    // the number of rows read before the file ended; whether what they hold
    // is sound is the caller's to judge (config_soundness.h).
    int ReadProfileRows(ProfileRows& rows, int first, int last) const;
    void WriteProfileRows(const ProfileRows& rows, int first, int last) const;
    // Column sets, records 40..60. Returns false (config unchanged for the
    // records missing) when the file is too short.
    bool ReadOutputConfig(OutputConfig& config) const;
    void WriteOutputConfig(const OutputConfig& config) const;
    // Every record of the layout: profile rows 0..27 as records 1..28 and
    // the column sets as records 40..60 (records 29..39 as the file held
    // them, zeros in a new file).
    void WriteWhole(const ProfileRows& rows, const OutputConfig& config) const;

private:
    // Writes `bytes` as the file's start; `keepTail` keeps the old file's
    // bytes past the layout after them.
    void Write(const std::vector<std::uint8_t>& bytes, bool keepTail) const;

    std::filesystem::path path_;
};

// What LoadConfig did, for the caller to log and to prepare the drawing.
struct ConfigLoadResult {
    bool created = false;        // the file was missing and has been written
    bool failed = false;         // the file could not be read or written
    int rowsRead = 0;            // rows 0.. taken from the file
    std::vector<std::string> log;
    // For a created file: layers named by a visible row's colour and the text
    // styles of rows 1..20, to be added to the drawing (in this order).
    std::vector<std::pair<std::string, int>> layers;
    std::vector<std::string> styles;
};

// Reads profile rows 0..26 from data.ConfigPath, or creates the file with
// the default rows and column sets when it is missing, wherever it is
// looked for. A file that ends early is read up to there and the remaining
// rows take the defaults; a row that holds values this program never
// writes, or nothing, takes its default row. Each is named in a log line.
ConfigLoadResult LoadConfig(ProjectData& data, const std::filesystem::path& programDir);

// The profile window's sheet options and key plan rows (26 and 27, records
// 27 and 28; from `first` on) from the file at `path` when it is there, as
// far as it goes; a row holding values this program never writes takes its
// default (zeros for the sheet options), as does a key plan row holding
// nothing. Returns the log line naming what was replaced, if anything.
// Throws std::runtime_error when the file cannot be read; `rows` are then
// as they were.
std::vector<std::string> ReadSheetAndKeyPlanRows(const std::filesystem::path& path, ProfileRows& rows,
                                                 int first = kSheetOptionRow);

// Layers and text styles a created file asks for (step of LoadConfig).
void ProfileLayersAndStyles(const ProfileRows& rows,
                            std::vector<std::pair<std::string, int>>& layers,
                            std::vector<std::string>& styles);

// Adds the layers (with their colours) and the text styles (font file named
// as the style) that LoadConfig asked for. Failures pass to the caller.
void PrepareProfileLayers(cad::CadDoc& doc, const ConfigLoadResult& result);

}  // namespace talvo::model
