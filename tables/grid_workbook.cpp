// The one file that talks to libxlsxwriter.
#include "tables/grid_workbook.h"

#include <stdexcept>
#include <string>

#include <dlfcn.h>
#include <xlsxwriter.h>
#include <zlib.h>

#include "cad/file_write.h"

// libxlsxwriter packs the workbook through minizip (libminizip.so.1) at
// zlib's default level and has no option for another; at that level the
// packing costs as much as writing the sheet. This definition, exported by
// every program that links this file, takes minizip's calls (the dynamic
// linker looks in the program first) and forwards them to minizip's own
// function with the fastest level: still a plain deflated file, a little
// larger. The program has no other minizip user (its workbook reader uses
// libzip), and a caller that asks for a level of its own keeps it.
// The signature is minizip 1.1's (zip.h), fixed with its soname.
extern "C" int zipOpenNewFileInZip4_64(void* file, const char* filename, const void* zipfi,
                                       const void* extrafield_local, unsigned size_extrafield_local,
                                       const void* extrafield_global, unsigned size_extrafield_global,
                                       const char* comment, int method, int level, int raw, int windowBits,
                                       int memLevel, int strategy, const char* password,
                                       unsigned long crcForCrypting, unsigned long versionMadeBy,
                                       unsigned long flagBase, int zip64) {
    using Real = int (*)(void*, const char*, const void*, const void*, unsigned, const void*, unsigned, const char*,
                         int, int, int, int, int, int, const char*, unsigned long, unsigned long, unsigned long, int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "zipOpenNewFileInZip4_64"));
    constexpr int kZipInternalError = -104;   // ZIP_INTERNALERROR
    if (!real) return kZipInternalError;      // the caller reports the failed file
    if (method == Z_DEFLATED && level == Z_DEFAULT_COMPRESSION) level = Z_BEST_SPEED;
    return real(file, filename, zipfi, extrafield_local, size_extrafield_local, extrafield_global,
                size_extrafield_global, comment, method, level, raw, windowBits, memLevel, strategy, password,
                crcForCrypting, versionMadeBy, flagBase, zip64);
}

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
        // Constant memory: rows are written in order and flushed, so a table
        // of every line of a large network stays small in memory.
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
        const lxw_error closed = workbook_close(book);
        if (err != LXW_NO_ERROR || closed != LXW_NO_ERROR)
            throw fail(lxw_strerror(err != LXW_NO_ERROR ? err : closed));   // the file abandons itself
        file.Commit();
    } catch (const cad::FileWriteError& e) {
        throw fail(e.what());
    }
}

}  // namespace talvo::tables
