#pragma once
// The 17 import fields of the spreadsheet exchange, the sheet column chosen
// for each and whether it is taken, and the column map "import.col" that
// keeps those choices between runs: 17 lines, line k+1 the column of field
// k, negated when the field is not taken, in the print-zone form.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace talvo::excel {

inline constexpr int kImportFieldCount = 17;
inline constexpr const char* kColumnMapFileName = "import.col";

enum ImportField : int {
    kFrom = 0, kTo, kGrUp, kGrDown, kLength, kArea1, kPop1, kArea2, kPop2,
    kDia, kSlope, kInvUp, kInvDown, kX1, kY1, kX2, kY2
};

// Caption of the field's check box and the column it has by default.
struct ImportFieldInfo {
    const char* caption;
    int defaultColumn;
};
const std::array<ImportFieldInfo, kImportFieldCount>& ImportFields();

// The window's boxes: the text of each column box and each check box.
struct ColumnMap {
    std::array<std::string, kImportFieldCount> columnText;
    std::array<bool, kImportFieldCount> taken;

    ColumnMap();   // the defaults, every field taken
    // The column of field k: the number at the start of its box's text
    // (0 when the text does not begin with one).
    double Column(int k) const;
};

// The file's text for the boxes, CR LF line ends.
std::string ColumnMapText(const ColumnMap& map);
// Applies the file's lines in order onto `map` (at most 17; a line without
// a number gives column 0; a negative column clears the field's box).
void ApplyColumnMapText(std::string_view text, ColumnMap& map);

// Where the map is read from and written to: beside the program when the
// file is there and writable, else in the user's configuration folder, as
// for "talvo.cfg"; a read-only map beside the program is still read.
struct ColumnMapPaths {
    std::filesystem::path read;    // empty when there is no map yet
    std::filesystem::path write;
};
ColumnMapPaths LocateColumnMap(const std::filesystem::path& programDir);

// Reads the map onto `map`; a missing or unreadable file leaves it as it is.
void LoadColumnMap(const std::filesystem::path& path, ColumnMap& map);
// Writes the map through a temporary file and a rename; throws
// std::runtime_error with the reason, the file then as it was.
void SaveColumnMap(const std::filesystem::path& path, const ColumnMap& map);

}  // namespace talvo::excel
