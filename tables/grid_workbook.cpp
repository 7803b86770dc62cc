// The one file that talks to libxlsxwriter.
#include "tables/grid_workbook.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

#include <xlsxwriter.h>

namespace talvo::tables {

namespace fs = std::filesystem;

void WriteGridWorkbook(const GridControl& grid, const fs::path& path) {
    fs::path temp = path;
    temp += ".tmp-" + std::to_string(::getpid()) + ".xlsx";
    // Constant memory: rows are written in order and flushed, so a table of
    // every line of a large network stays small in memory.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(temp.c_str(), &options);
    if (!book) throw std::runtime_error("Cannot create the workbook " + path.string());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_error err = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    std::string text;
    for (std::int32_t r = 0; r < grid.Rows() && err == LXW_NO_ERROR; ++r)
        for (std::int32_t c = 1; c < grid.Cols() && err == LXW_NO_ERROR; ++c) {
            text.assign(grid.Text(r, c));
            text += ' ';
            err = worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c - 1), text.c_str(),
                                         nullptr);
        }
    const lxw_error closed = workbook_close(book);
    std::error_code ec;
    if (err != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        fs::remove(temp, ec);
        throw std::runtime_error("Cannot write the workbook " + path.string() + ": " +
                                 lxw_strerror(err != LXW_NO_ERROR ? err : closed));
    }
    fs::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw std::runtime_error("Cannot write the workbook " + path.string() + ": " + ec.message());
    }
}

}  // namespace talvo::tables
