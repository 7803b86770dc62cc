#pragma once
// A new workbook of one sheet, written row by row: the one wrapper of
// libxlsxwriter. Rows are kept on disk as they come (the library's constant
// memory mode), so a table of every line of a large network is never held
// whole; cells must be written in row order.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace talvo::tables {

class XlsxWriter {
public:
    // Creates the workbook at `path` (written there by Close). Throws
    // std::runtime_error with the library's reason.
    explicit XlsxWriter(const std::string& path);
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;
    // A workbook not closed is closed here; its errors are dropped.
    ~XlsxWriter();

    // Rows and columns from 0. Throw std::runtime_error with the library's
    // reason (a text longer than a cell holds, a cell beyond the sheet).
    void Text(std::int32_t row, std::int32_t col, std::string_view text);
    // A number shown with `decimals` decimals (0 to 15; otherwise the
    // spreadsheet's general form); the cell holds `value` whole.
    void Number(std::int32_t row, std::int32_t col, double value, int decimals = -1);
    // Packs and writes the file. Throws std::runtime_error with the reason:
    // the system's where the system refused (see WorkbookWriteReason).
    void Close();

private:
    struct Book;
    std::unique_ptr<Book> book_;
};

// The reason a workbook could not be written: the system's (errno, as
// "No space left on device") first where there is one, then the library's
// own words, which say only which step failed ("Zip generic error ...").
std::string WorkbookWriteReason(std::string_view libraryReason, int systemError);

}  // namespace talvo::tables
