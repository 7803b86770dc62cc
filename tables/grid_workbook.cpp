#include "tables/grid_workbook.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "cad/file_write.h"
#include "common/text.h"
#include "tables/grid_internal.h"
#include "tables/xlsx_writer.h"


namespace talvo::tables {

namespace fs = std::filesystem;

namespace {

// Fields the catalogue shows as text: manhole names (1, 2, 90, 91), the
// conduit type (9), the lateral name (52), the option code (54), the
// profile row's name (79) and the lateral's number "L1" (89).
constexpr int kTextFields[] = {1, 2, 9, 52, 54, 79, 89, 90, 91};

bool Digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::string_view kCopyPrefix = "talvo-grid-";
constexpr std::string_view kCopySuffix = ".xlsx";

// Takes `n` digits from the front of `s`.
bool TakeDigits(std::string_view& s, std::size_t n) {
    if (s.size() < n || !std::all_of(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), Digit)) return false;
    s.remove_prefix(n);
    return true;
}

bool Take(std::string_view& s, std::string_view head) {
    if (s.substr(0, head.size()) != head) return false;
    s.remove_prefix(head.size());
    return true;
}

// Whether `leaf` is a name CopyGridToWorkbook gives: "talvo-grid-" and a
// stamp "yyyyMMdd-HHmmss-zzz", perhaps a count "-2" to "-99", before ".xlsx".
bool CopyLeaf(std::string_view leaf) {
    if (!(Take(leaf, kCopyPrefix) && TakeDigits(leaf, 8) && Take(leaf, "-") && TakeDigits(leaf, 6) &&
          Take(leaf, "-") && TakeDigits(leaf, 3)))
        return false;
    if (Take(leaf, "-") && !TakeDigits(leaf, 1)) return false;
    if (!leaf.empty() && Digit(leaf.front())) leaf.remove_prefix(1);
    return leaf == kCopySuffix;
}

// "talvo-grid-" and the local time's stamp, without the suffix.
std::string CopyStem() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    char millis[8];
    std::snprintf(millis, sizeof millis, "-%03d", static_cast<int>(ms));
    return std::string(kCopyPrefix) + stamp + millis;
}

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

namespace {

// The decimals a number's text shows ("0.0021": 4); -1 for a text with an
// exponent, which the spreadsheet's general form shows.
int ShownDecimals(std::string_view text) {
    text = common::Trim(text);
    if (text.find_first_of("eE") != std::string_view::npos) return -1;
    const std::size_t point = text.find('.');
    return point == std::string_view::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

// What a cell holds for a record's number `held`: a single-precision value
// as its shortest decimal (0.0021333 rather than 0.00213330006226897),
// which reads back as the same value; `shown`, the text's number, where
// `held` is no finite number.
double CellValue(double held, double shown) {
    if (!std::isfinite(held)) return shown;
    if (held == 0) return 0.0;   // a spreadsheet has no negative zero
    const auto single = static_cast<float>(held);
    if (static_cast<double>(single) != held) return held;
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, single);
    double value = held;
    std::from_chars(digits, written.ptr, value);
    return value;
}

// Writes the workbook at `path`, through a temporary file beside it; with
// `asNew` only where no file has that name (false then, nothing written).
bool WriteWorkbookFile(GridControl& grid, const fs::path& path, bool asNew) {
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
                        // The cell shows the table's decimals and holds the
                        // record's own value, so that a workbook read back
                        // untouched gives every record as it was.
                        const std::optional<double> held = grid.RecordNumber(r, c);
                        book.Number(r, c - 1, held ? CellValue(*held, *number) : *number, ShownDecimals(cell));
                        continue;
                    }
                }
                text.assign(cell);
                text += ' ';
                book.Text(r, c - 1, text);
            }
        book.Close();
        if (asNew) return file.CommitAsNew();
        file.Commit();
        return true;
    } catch (const std::runtime_error& e) {
        throw fail(e.what());
    }
}

}  // namespace

void WriteGridWorkbook(GridControl& grid, const fs::path& path) { WriteWorkbookFile(grid, path, false); }

fs::path CopyGridToWorkbook(GridControl& grid, const fs::path& folder) {
    // The copy holds the records as they are, never older values.
    const GridEdit upToDate(grid);
    cad::RemoveKilledTemporaries(folder, CopyLeaf);
    const std::string stem = CopyStem();
    // A name already there (a copy of the same millisecond, a clock set
    // back) is passed over; the exclusive commit catches one taken meanwhile.
    for (int n = 1; n < 100; ++n) {
        const fs::path path = folder / (stem + (n == 1 ? "" : "-" + std::to_string(n)) + std::string(kCopySuffix));
        std::error_code ec;
        if (fs::exists(fs::symlink_status(path, ec))) continue;
        if (WriteWorkbookFile(grid, path, true)) return path;
    }
    throw std::runtime_error("Cannot write the workbook " + (folder / (stem + std::string(kCopySuffix))).string() +
                             ": every name of this moment is taken in the folder");
}

WorkbookPlace WorkbookFolder(const fs::path& drawingFolder, const fs::path& temporary) {
    if (drawingFolder.empty()) return {temporary, true};
    return {drawingFolder, false};
}

std::string WorkbookCopiedMessage(const fs::path& path, bool temporary, bool asked) {
    std::string m = "The grid is copied to " + path.string();
    if (temporary)
        m += " (the drawing has not been saved, so the copy lies in the temporary folder, which the system may "
             "clear: save the workbook elsewhere to keep it)";
    m += asked ? "; asked the desktop to open it" : ": no program here opens spreadsheets";
    return m;
}

std::string WorkbookNotOpenedMessage(const fs::path& path, std::string_view why) {
    return "Set EXCEL: the desktop did not open " + path.string() + ": " + std::string(why) +
           "; open the workbook from its folder with a spreadsheet program";
}

}  // namespace talvo::tables
