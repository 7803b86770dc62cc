/*
 * Turns the column boxes and check boxes into one signed number per field and back: the size is
 * the column, the sign the tick. A field's position in the table is its index in both arrays and
 * its line in the text. Loading overlays a map that already holds values, so fields beyond the end
 * of a short text keep theirs. Locating the map only picks paths; loading and saving take
 * whichever path they are handed.
 */
#include "excel/column_map.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/leading_number.h"
#include "common/print_form.h"
#include "model/config_file.h"

namespace talvo::excel {

// The rows must stay in the order of the ImportField values, since fields are looked up by
// position.
const std::array<ImportFieldInfo, kImportFieldCount>& ImportFields() {
    static const std::array<ImportFieldInfo, kImportFieldCount> fields{{
        {" From", 1},     {" To", 2},      {" Gr.El.From", 3}, {" Gr.El.To", 4}, {"Length", 5},
        {" Area1", 7},    {" Pop1", 8},    {"Area2", 9},       {"Pop2", 10},     {"Dia", 11},
        {"Slope", 12},    {"Inv. El1", 14}, {"Inv.El2", 15},   {"X1", 19},       {"Y1", 20},
        {"X2", 21},       {"Y2", 22},
    }};
    return fields;
}

ColumnMap::ColumnMap() {
    for (int k = 0; k < kImportFieldCount; ++k) {
        columnText[static_cast<std::size_t>(k)] = std::to_string(ImportFields()[static_cast<std::size_t>(k)].defaultColumn);
        taken[static_cast<std::size_t>(k)] = true;
    }
}

// An index outside 0 to 16 throws std::out_of_range here.
double ColumnMap::Column(int k) const { return common::ReadLeadingNumber(columnText.at(static_cast<std::size_t>(k))); }

std::string ColumnMapText(const ColumnMap& map) {
    std::string out;
    for (int k = 0; k < kImportFieldCount; ++k) {
        double v = map.Column(k);
        if (!map.taken[static_cast<std::size_t>(k)]) v = -v;
        // Negative zero also compares equal to 0, so this assignment drops its sign.
        if (v == 0) v = 0;   // no "-0": a cleared field of column 0 is stored as 0
        common::PrintLine line;
        line.Number(v, common::Precision::Double).Zone();
        out += line.str();
        out += "\r\n";
    }
    return out;
}

void ApplyColumnMapText(std::string_view text, ColumnMap& map) {
    int k = 0;
    std::size_t start = 0;
    // An empty line still uses up a field, while the line end after the last number adds none.
    while (k < kImportFieldCount && start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const double v = common::ReadLeadingNumber(line);
        map.columnText[static_cast<std::size_t>(k)] = common::PlainForm(std::fabs(v));
        // "-7" gives column text "7" and clears the box; zero or a positive number leaves the box
        // as it was.
        if (v < 0) map.taken[static_cast<std::size_t>(k)] = false;
        ++k;
        start = end + 1;
    }
}

ColumnMapPaths LocateColumnMap(const std::filesystem::path& programDir) {
    ColumnMapPaths paths;
    paths.write = model::ResolveConfigPath(programDir, kColumnMapFileName);
    // With the error code, a failed file test counts as no file instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(paths.write, ec)) {
        paths.read = paths.write;
    } else if (const auto beside = programDir / kColumnMapFileName; std::filesystem::is_regular_file(beside, ec)) {
        paths.read = beside;
    }
    return paths;
}

void LoadColumnMap(const std::filesystem::path& path, ColumnMap& map) {
    if (path.empty()) return;
    // A column map is 17 short lines; a huge file is not one. A pipe of that
    // name is refused rather than waited on.
    std::vector<std::uint8_t> bytes;
    try {
        bytes = model::ReadRegularFile(path, 64 * 1024);
    } catch (const std::runtime_error&) {
        return;
    }
    ApplyColumnMapText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), map);
}

void SaveColumnMap(const std::filesystem::path& path, const ColumnMap& map) {
    const std::string text = ColumnMapText(map);
    model::ConfigFile(path).WriteAll(std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace talvo::excel
