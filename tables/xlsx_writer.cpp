// The one file that includes libxlsxwriter.
#include "tables/xlsx_writer.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <xlsxwriter.h>

namespace talvo::tables {

namespace {

// Decimals from 0 up to this have a format of their own, hence the 16 slots in Book.
constexpr int kMostDecimals = 15;

}  // namespace

// Keeps the library's types out of the header. The sheet and the formats belong to the workbook
// and go with it, so only the workbook is ever closed; a null workbook means there is nothing left
// to close.
struct XlsxWriter::Book {
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    std::string text;   // the cell's text with its terminating zero
    // The number formats made so far, by decimals ("0", "0.0", ...).
    std::array<lxw_format*, kMostDecimals + 1> decimals{};
};

namespace {

void Check(lxw_error err) {
    if (err != LXW_NO_ERROR) throw std::runtime_error(lxw_strerror(err));
}

}  // namespace

XlsxWriter::XlsxWriter(const std::string& path) : book_(std::make_unique<Book>()) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    book_->workbook = workbook_new_opt(path.c_str(), &options);
    if (!book_->workbook) throw std::runtime_error("the library cannot create it");
    book_->sheet = workbook_add_worksheet(book_->workbook, nullptr);
    if (!book_->sheet) {
        // The destructor does not run for an object whose constructor throws, so the workbook is
        // closed here.
        workbook_close(book_->workbook);
        book_->workbook = nullptr;
        throw std::runtime_error(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED));
    }
}

XlsxWriter::~XlsxWriter() {
    if (book_->workbook) workbook_close(book_->workbook);
}

void XlsxWriter::Text(std::int32_t row, std::int32_t col, std::string_view text) {
    // A string_view need not end in a zero, which the library's C string requires. The member's
    // buffer is used again from cell to cell. A zero inside the text would end it early.
    book_->text.assign(text);
    Check(worksheet_write_string(book_->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                                 book_->text.c_str(), nullptr));
}

void XlsxWriter::Number(std::int32_t row, std::int32_t col, double value, int decimals) {
    lxw_format* format = nullptr;
    if (decimals >= 0 && decimals <= kMostDecimals) {
        // A reference to the slot, so a format made here is kept for later cells with the same
        // decimals: 3 gives "0.000" once, however many cells use it. Decimals out of range leave
        // the format null.
        lxw_format*& made = book_->decimals[static_cast<std::size_t>(decimals)];
        if (!made) {
            made = workbook_add_format(book_->workbook);
            if (!made) throw std::runtime_error(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED));
            const std::string pattern = decimals == 0 ? "0" : "0." + std::string(static_cast<std::size_t>(decimals), '0');
            format_set_num_format(made, pattern.c_str());
        }
        format = made;
    }
    Check(worksheet_write_number(book_->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value,
                                 format));
}

void XlsxWriter::Close() {
    // The pointers are cleared before the library is called, as it frees the workbook even when
    // writing fails; the destructor then finds null and does not close it twice. No cell can be
    // written after this.
    lxw_workbook* workbook = book_->workbook;
    book_->workbook = nullptr;
    book_->sheet = nullptr;
    // The library writes the file here and tells only which step failed;
    // the system's reason is what the failed call left in errno.
    errno = 0;
    const lxw_error err = workbook_close(workbook);
    // Copied at once, since the calls that build the message may change errno themselves.
    const int system = errno;
    if (err != LXW_NO_ERROR) throw std::runtime_error(WorkbookWriteReason(lxw_strerror(err), system));
}

std::string WorkbookWriteReason(std::string_view libraryReason, int systemError) {
    // Zero means the system gave no reason, and the library's words stand alone. Otherwise they
    // follow in brackets, as in "No space left on device (...)".
    if (systemError == 0) return std::string(libraryReason);
    return std::string(std::strerror(systemError)) + " (" + std::string(libraryReason) + ")";
}

}  // namespace talvo::tables
