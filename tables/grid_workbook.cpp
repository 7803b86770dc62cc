#include "tables/grid_workbook.h"

#include <stdexcept>
#include <string>

#include "cad/file_write.h"
#include "tables/xlsx_writer.h"

namespace talvo::tables {

namespace fs = std::filesystem;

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
        std::string text;
        for (std::int32_t r = 0; r < grid.Rows(); ++r)
            for (std::int32_t c = 1; c < grid.Cols(); ++c) {
                text.assign(grid.Text(r, c));
                text += ' ';
                book.Text(r, c - 1, text);
            }
        book.Close();
        file.Commit();
    } catch (const cad::FileWriteError& e) {
        throw fail(e.what());
    } catch (const std::runtime_error& e) {
        throw fail(e.what());
    }
}

}  // namespace talvo::tables
