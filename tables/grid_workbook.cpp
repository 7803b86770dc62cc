#include "tables/grid_workbook.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "cad/file_write.h"
#include "tables/xlsx_writer.h"

namespace talvo::tables {

namespace fs = std::filesystem;

namespace {

// Fields the catalogue shows as text: manhole names (1, 2, 90, 91), the
// conduit type (9), the lateral name (52), the option code (54), the
// profile row's name (79) and the lateral's number "L1" (89).
constexpr int kTextFields[] = {1, 2, 9, 52, 54, 79, 89, 90, 91};

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> SheetNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // The shape is checked first: from_chars alone would take "inf", "nan"
    // and hexadecimal forms, which a spreadsheet keeps as text.
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t start = i;
    std::size_t digits = 0;
    while (i < text.size() && Digit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && Digit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t exponent = i;
        while (i < text.size() && Digit(text[i])) ++i;
        if (i == exponent) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    double value = 0;
    const std::string_view body = text.substr(start);
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec != std::errc() || end != body.data() + body.size() || !std::isfinite(value)) return std::nullopt;
    // A spreadsheet has no negative zero.
    if (value == 0) return 0.0;
    return negative ? -value : value;
}

bool TextColumn(const GridControl& grid, std::int32_t c) {
    const int field = grid.FieldOf(c);
    return std::find(std::begin(kTextFields), std::end(kTextFields), field) != std::end(kTextFields);
}

void WriteGridWorkbook(const GridControl& grid, const fs::path& path) {
    const auto fail = [&](const std::string& why) {
        return std::runtime_error("Cannot write the workbook " + path.string() + ": " + why);
    };
    try {
        // The writer opens the file by name: it writes the host's temporary
        // file, which Commit syncs and renames into place. Declared first,
        // the file outlives the writer, so a failed workbook is closed
        // before its temporary file is removed.
        cad::ReplacingFile file(path);
        XlsxWriter book(file.path());
        std::vector<bool> textColumn(static_cast<std::size_t>(std::max(grid.Cols(), 0)));
        for (std::int32_t c = 1; c < grid.Cols(); ++c) textColumn[static_cast<std::size_t>(c)] = TextColumn(grid, c);
        std::string text;
        for (std::int32_t r = 0; r < grid.Rows(); ++r)
            for (std::int32_t c = 1; c < grid.Cols(); ++c) {
                const std::string& cell = grid.Text(r, c);
                if (!textColumn[static_cast<std::size_t>(c)]) {
                    if (const std::optional<double> number = SheetNumber(cell)) {
                        book.Number(r, c - 1, *number);
                        continue;
                    }
                }
                text.assign(cell);
                text += ' ';
                book.Text(r, c - 1, text);
            }
        book.Close();
        file.Commit();
    } catch (const std::runtime_error& e) {
        throw fail(e.what());
    }
}

}  // namespace talvo::tables
