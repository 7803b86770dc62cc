#pragma once
// Reading .xlsx workbooks: the one place that knows the archive (libzip); its
// parts are read as XML streams (xml_stream.h), never whole, so memory grows
// with the cells kept. Nothing here writes; the workbook file is only read.
//
// A workbook from elsewhere is untrusted input: every part is read with a cap
// on its uncompressed size, counts are capped, cell references and shared
// string indices are checked, and a part with a document type declaration is
// refused (entity declarations have no place in a workbook). Every refusal is
// a WorkbookError whose message names the file and what is wrong with it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace talvo::excel {

class WorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Caps on what one workbook may make us read or hold.
struct WorkbookLimits {
    std::uint64_t maxPartBytes = 256ull << 20;    // one part, uncompressed
    std::uint64_t maxTotalBytes = 512ull << 20;   // every part read, together
    std::size_t maxSharedStrings = 4'000'000;
    std::size_t maxCells = 20'000'000;            // cells of one sheet
    // Elements among a sheet's cells beyond the few each row and cell
    // needs (rich text in a cell takes some); junk costs time to parse.
    std::size_t maxStrayElements = 1'000'000;
    std::size_t maxSheets = 4096;
};

// The sheet's own limits: column XFD, row 1,048,576.
inline constexpr std::int32_t kMaxSheetColumn = 16384;
inline constexpr std::int32_t kMaxSheetRow = 1048576;

enum class CellKind : std::uint8_t { Empty, Number, Text, Boolean, Error };

// One cell's value as the sheet holds it. Dates are numbers (their serial
// day number): the sheet stores them so, only their style says "date"; a
// date written as ISO 8601 text (type "d") is read as its serial number too.
struct CellValue {
    CellKind kind = CellKind::Empty;
    double number = 0;       // Number; 1 or 0 for Boolean
    std::string_view text;   // Text; the error's text ("#DIV/0!") for Error

    bool Blank() const { return kind == CellKind::Empty || (kind == CellKind::Text && text.empty()); }
};

struct SheetInfo {
    std::string name;
    std::string part;          // archive path of its XML; empty for a chart sheet
    bool worksheet = false;    // false: chart or dialog sheet, holds no cells
};

// Texts kept end to end in one block: one allocation for all of them.
class TextTable {
public:
    std::size_t size() const { return ends_.size(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(chars_).substr(begin, ends_[i] - begin);
    }
    // Returns the new text's index.
    std::uint32_t Add(std::string_view text) {
        chars_.append(text);
        ends_.push_back(chars_.size());
        return static_cast<std::uint32_t>(ends_.size() - 1);
    }
    std::size_t Bytes() const { return chars_.size(); }

private:
    std::string chars_;
    std::vector<std::size_t> ends_;
};

// The cells of one worksheet, read once; looked up by row and column.
class Worksheet {
public:
    // Number of rows of the used range counted from row 1: the last row
    // that holds a cell element (0 for an empty sheet).
    std::int32_t LastRow() const { return lastRow_; }
    std::int32_t LastColumn() const { return lastColumn_; }
    // Cells that hold a value (a cell element without one is not kept).
    std::size_t CellCount() const { return cells_.size(); }
    // Row and column from 1; outside the sheet or without a cell: Empty.
    CellValue Cell(std::int32_t row, std::int32_t column) const;
    const std::string& Name() const { return name_; }

private:
    friend class Workbook;
    friend class SheetReader;
    // 16 bytes: a dense sheet holds millions of them.
    struct StoredCell {
        std::int32_t row = 0;
        std::int16_t column = 0;
        CellKind kind = CellKind::Empty;
        bool shared = false;           // text in the shared table, else in own_
        union {
            double number = 0;
            std::uint32_t text;        // index of the text
        };
    };
    std::string name_;
    std::int32_t lastRow_ = 0;
    std::int32_t lastColumn_ = 0;
    std::vector<std::uint32_t> rowStart_;   // rows 0..lastRow_+1 into cells_
    std::vector<StoredCell> cells_;         // by row, then column
    TextTable own_;                         // inline and formula texts
    std::shared_ptr<const TextTable> shared_;
};

class Workbook {
public:
    // Opens the archive and reads its sheet list and shared strings.
    // Throws WorkbookError.
    static Workbook Open(const std::filesystem::path& path, const WorkbookLimits& limits = {});

    const std::vector<SheetInfo>& Sheets() const { return sheets_; }
    // Index in Sheets() of the sheet the workbook was saved with in front.
    std::size_t ActiveSheet() const { return active_; }
    // The sheet of that name (exact, then without regard to case).
    // Throws WorkbookError for an unknown name, a chart sheet or a damaged part.
    Worksheet ReadSheet(std::string_view name) const;
    const std::filesystem::path& Path() const { return path_; }

    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    ~Workbook();

private:
    Workbook() = default;
    struct Archive;
    std::filesystem::path path_;
    WorkbookLimits limits_;
    std::unique_ptr<Archive> archive_;
    std::vector<SheetInfo> sheets_;
    std::size_t active_ = 0;
    bool date1904_ = false;   // serial numbers of dates count from 1904
    std::shared_ptr<const TextTable> shared_;
};

// "A1"-style reference into row and column; false when it is malformed or
// beyond the sheet's limits.
bool ParseCellReference(std::string_view ref, std::int32_t& row, std::int32_t& column);

// The serial number of an ISO 8601 date, date and time, or time of day
// ("2024-01-31", "2024-01-31T06:00:00", "06:00"), as the spreadsheet
// programs count: the 1900 system keeps its fictitious 1900-02-29 (day 60);
// the 1904 system counts from 1904-01-01 (day 0). False when the text is
// no such date.
bool DateSerial(std::string_view iso, bool date1904, double& serial);

}  // namespace talvo::excel
