// The one file that talks to libxlsxwriter.
#include "tables/grid_workbook.h"

#include <stdexcept>
#include <string>

#include <xlsxwriter.h>

#include "cad/file_write.h"
#include "tables/grid_workbook_packer.h"
#include "tables/grid_workbook_scratch.h"

namespace talvo::tables {

namespace fs = std::filesystem;

void WriteGridWorkbook(const GridControl& grid, const fs::path& path) {
    const auto fail = [&](const std::string& why) {
        return std::runtime_error("Cannot write the workbook " + path.string() + ": " + why);
    };
    try {
        // libxlsxwriter opens the file by name: it writes the host's
        // temporary file, which Commit syncs and renames into place.
        cad::ReplacingFile file(path);
        ScratchFilesInMemory scratch;
        // Constant memory: rows are written in order and flushed to a
        // temporary file as text, so the cells of a table of every line of a
        // large network are never held all at once.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(file.path().c_str(), &options);
        if (!book) throw fail("the library cannot create it");
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        lxw_error err = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
        std::string text;
        for (std::int32_t r = 0; r < grid.Rows() && err == LXW_NO_ERROR; ++r)
            for (std::int32_t c = 1; c < grid.Cols() && err == LXW_NO_ERROR; ++c) {
                text.assign(grid.Text(r, c));
                text += ' ';
                err = worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c - 1),
                                             text.c_str(), nullptr);
            }
        const lxw_error closed = [&] {
            ParallelZipEntries packing;
            return workbook_close(book);
        }();
        if (err != LXW_NO_ERROR || closed != LXW_NO_ERROR)
            throw fail(lxw_strerror(err != LXW_NO_ERROR ? err : closed));   // the file abandons itself
        if (!scratch.Whole()) throw fail("a temporary file could not be written");
        file.Commit();
    } catch (const cad::FileWriteError& e) {
        throw fail(e.what());
    }
}

}  // namespace talvo::tables
