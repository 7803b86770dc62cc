// The grid copy: the workbook read back by openpyxl holds every grid cell
// but the record-number column, as text followed by one blank.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tables/grid_workbook.h"
#include "tables/tests/designed_sample.h"

namespace talvo::tables {
namespace {

namespace fs = std::filesystem;

// Every cell of the workbook's active sheet as "row<TAB>col<TAB>value" lines;
// every entry of the package is checked whole (CRC) first.
std::string ReadBack(const fs::path& book, const fs::path& out) {
    const fs::path script = out.parent_path() / "read_book.py";
    std::ofstream(script) << "import sys, zipfile, openpyxl\n"
                             "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                             "    assert z.testzip() is None\n"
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

}  // namespace
}  // namespace talvo::tables
