// The grid copy: the workbook read back by openpyxl holds every grid cell
// but the record-number column, as text followed by one blank; a sheet
// packed in many pieces unpacks to the bytes libxlsxwriter wrote.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include "tables/grid_workbook.h"
#include "tables/grid_workbook_packer.h"
#include "tables/tests/designed_sample.h"

namespace talvo::tables {
namespace {

namespace fs = std::filesystem;

// Every cell of the workbook's active sheet as "row<TAB>col<TAB>value" lines.
// The package is checked first: every entry whole (CRC), and deflated at
// the fastest level (minizip marks the level an entry is opened at in its
// flags, the level its pieces are deflated at), which shows the writer's
// level choice reached minizip in this program.
std::string ReadBack(const fs::path& book, const fs::path& out) {
    const fs::path script = out.parent_path() / "read_book.py";
    std::ofstream(script) << "import sys, zipfile, openpyxl\n"
                             "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                             "    assert z.testzip() is None\n"
                             "    for i in z.infolist():\n"
                             "        assert i.compress_type == zipfile.ZIP_DEFLATED, i.filename\n"
                             "        assert i.flag_bits & 6 == 6, (i.filename, i.flag_bits)\n"
                             "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                             "with open(sys.argv[2], 'w', encoding='utf-8', newline='') as f:\n"
                             "    for row in ws.iter_rows():\n"
                             "        for c in row:\n"
                             "            if c.value is not None:\n"
                             "                assert c.data_type == 's', (c.coordinate, c.data_type)\n"
                             "                f.write('%d\\t%d\\t%s\\n' % (c.row, c.column, c.value))\n";
    const std::string cmd = std::string(TALVO_PYTHON) + " " + script.string() + " " + book.string() + " " + out.string();
    if (std::system(cmd.c_str()) != 0) return "<openpyxl failed>";
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(GridWorkbook, HoldsEveryCellAsTextWithATrailingBlank) {
    const fs::path dir = testing::ScratchDir("workbook");
    testing::DesignedSample sample;
    ASSERT_NO_FATAL_FAILURE(sample.Build(dir));
    GridControl grid({sample.data(), sample.doc, sample.bench->reporter, sample.bench->prompter});
    grid.ShowOutputTable();
    grid.SetText(3, 2, "");   // an empty cell becomes a single blank
    const fs::path book = dir / "grid.xlsx";
    WriteGridWorkbook(grid, book);

    std::string expected;
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 1; c < grid.Cols(); ++c)
            expected += std::to_string(r + 1) + "\t" + std::to_string(c) + "\t" + grid.Text(r, c) + " \n";
    EXPECT_EQ(ReadBack(book, dir / "cells.txt"), expected);

    // A second copy replaces the first whole. A cell the library refuses
    // (longer than a sheet cell holds) and a folder that cannot take the
    // file are told; the workbook written before stays as it was.
    grid.SetText(3, 2, "12.50");
    WriteGridWorkbook(grid, book);
    const std::string second = ReadBack(book, dir / "cells.txt");
    EXPECT_NE(second.find("4\t2\t12.50 \n"), std::string::npos);
    grid.SetText(3, 2, std::string(40000, '9'));
    EXPECT_THROW(WriteGridWorkbook(grid, book), std::runtime_error);
    EXPECT_EQ(ReadBack(book, dir / "cells.txt"), second);
    EXPECT_THROW(WriteGridWorkbook(grid, dir / "missing" / "grid.xlsx"), std::runtime_error);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// The grid written cell by cell straight through libxlsxwriter, as the copy
// writes it: its parts are packed whole, by minizip itself.
void WriteWithLibraryAlone(const GridControl& grid, const fs::path& path) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    ASSERT_NE(book, nullptr);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 1; c < grid.Cols(); ++c)
            worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c - 1),
                                   (grid.Text(r, c) + " ").c_str(), nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

// Compares the packages entry by entry (the creation time aside), each
// entry's bytes against its crc and size and its deflated data as one raw
// stream that ends where the entry ends; the sheet is as small as deflating
// it at the fastest level makes it, not as the default level would. Prints
// the sheet's size.
std::string ComparePackages(const fs::path& book, const fs::path& reference) {
    const fs::path script = book.parent_path() / "compare_books.py";
    std::ofstream(script) << "import sys, zipfile, zlib, struct\n"
                             "a, b = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])\n"
                             "assert a.namelist() == b.namelist(), (a.namelist(), b.namelist())\n"
                             "raw = open(sys.argv[1], 'rb').read()\n"
                             "for i in a.infolist():\n"
                             "    data = a.read(i)\n"
                             "    assert len(data) == i.file_size and zlib.crc32(data) == i.CRC, i.filename\n"
                             "    if i.filename != 'docProps/core.xml':\n"
                             "        assert data == b.read(i.filename), i.filename\n"
                             "    at = i.header_offset\n"
                             "    n, m = struct.unpack('<HH', raw[at + 26:at + 30])\n"
                             "    d = zlib.decompressobj(-15)\n"
                             "    assert d.decompress(raw[at + 30 + n + m:at + 30 + n + m + i.compress_size]) == data\n"
                             "    assert d.eof and not d.unused_data, i.filename\n"
                             "sheet = a.getinfo('xl/worksheets/sheet1.xml')\n"
                             "def packed(level):\n"
                             "    c = zlib.compressobj(level, zlib.DEFLATED, -15)\n"
                             "    return len(c.compress(a.read(sheet)) + c.flush())\n"
                             "assert abs(sheet.compress_size - packed(1)) < abs(sheet.compress_size - packed(6))\n"
                             "print(sheet.file_size)\n";
    const fs::path out = book.parent_path() / "compare.txt";
    const std::string cmd = std::string(TALVO_PYTHON) + " " + script.string() + " " + book.string() + " " +
                            reference.string() + " > " + out.string();
    if (std::system(cmd.c_str()) != 0) return "<comparison failed>";
    std::ifstream in(out);
    std::string size;
    std::getline(in, size);
    return size;
}

TEST(GridWorkbook, SheetPackedInPiecesUnpacksToTheLibrarysBytes) {
    const fs::path dir = testing::ScratchDir("workbook");
    testing::DesignedSample sample;
    ASSERT_NO_FATAL_FAILURE(sample.Build(dir));
    GridControl grid({sample.data(), sample.doc, sample.bench->reporter, sample.bench->prompter});
    grid.ShowOutputTable();
    // Long cells of a few words in a random order: matches reach back
    // across the seams between pieces, which only the piece's dictionary
    // resolves.
    const char* words[] = {"MH12", "0.450", "storm", "1:250", "invert", "102.35", "lateral", "&<>"};
    std::mt19937 random(14);
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 1; c < grid.Cols(); ++c) {
            std::string text;
            while (text.size() < 600) text += std::string(words[random() % 8]) + " ";
            grid.SetText(r, c, text);
        }
    const fs::path book = dir / "pieces.xlsx";
    const fs::path reference = dir / "whole.xlsx";
    WriteGridWorkbook(grid, book);
    ASSERT_NO_FATAL_FAILURE(WriteWithLibraryAlone(grid, reference));

    const std::string sheetSize = ComparePackages(book, reference);
    ASSERT_NE(sheetSize.find_first_of("0123456789"), std::string::npos) << sheetSize;
    EXPECT_GT(std::stoull(sheetSize), 4 * kPackPiece);
}

}  // namespace
}  // namespace talvo::tables
