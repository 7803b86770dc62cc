// The grid copy: the workbook read back by openpyxl holds every grid cell
// but the record-number column; texts that read as numbers are numbers
// shown with the text's decimals (a cell that shows its record holds the
// record's own value), names and other texts are text followed by one
// blank.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cad/file_write.h"
#include "common/format.h"
#include "common/text.h"
#include "tables/grid_workbook.h"
#include "tables/xlsx_writer.h"
#include "tables/tests/designed_sample.h"

namespace talvo::tables {
namespace {

namespace fs = std::filesystem;

TEST(GridWorkbook, TextsThatASpreadsheetTakesAsNumbers) {
    struct Case {
        const char* text;
        std::optional<double> number;
    };
    const Case cases[] = {
        {"0.109", 0.109},      {"12.50", 12.5},      {"  3.25 ", 3.25},   {"0012", 12},
        {"-1.5", -1.5},        {"+.5", 0.5},         {"12.", 12},         {"1E3", 1000},
        {"2.5e-2", 0.025},     {"-0", 0.0},          {"-0.00", 0.0},      {"0", 0},
        {"", std::nullopt},    {" ", std::nullopt},  {".", std::nullopt}, {"-", std::nullopt},
        {"1e", std::nullopt},  {"1e+", std::nullopt}, {"1.2.3", std::nullopt},
        {"1,000", std::nullopt}, {"12%", std::nullopt}, {"1/2", std::nullopt}, {"1:250", std::nullopt},
        {"0+125.50", std::nullopt}, {"MH12", std::nullopt}, {"12a", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"0x1A", std::nullopt}, {"1e999", std::nullopt}, {"--1", std::nullopt},
        {"1 2", std::nullopt}, {"\t5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const std::optional<double> got = SheetNumber(c.text);
        ASSERT_EQ(got.has_value(), c.number.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.number);
            EXPECT_FALSE(std::signbit(*got) && *got == 0) << "no negative zero";
        }
    }
}

// Every cell of the workbook's active sheet, by "row,col", as "n <value>
// <number format>" (17 digits) or "s <text>"; every entry of the package is
// checked whole (CRC) first.
std::map<std::string, std::string> ReadBack(const fs::path& book, const fs::path& out) {
    const fs::path script = out.parent_path() / "read_book.py";
    std::ofstream(script) << "import sys, zipfile, openpyxl\n"
                             "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                             "    assert z.testzip() is None\n"
                             "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                             "with open(sys.argv[2], 'w', encoding='utf-8', newline='') as f:\n"
                             "    for row in ws.iter_rows():\n"
                             "        for c in row:\n"
                             "            if c.value is None:\n"
                             "                continue\n"
                             "            assert c.data_type in 'ns', (c.coordinate, c.data_type)\n"
                             "            v = '%.17g %s' % (c.value, c.number_format) if c.data_type == 'n' else c.value\n"
                             "            f.write('%d,%d\\t%s %s\\n' % (c.row, c.column, c.data_type, v))\n";
    std::map<std::string, std::string> cells;
    const std::string cmd = std::string(TALVO_PYTHON) + " " + script.string() + " " + book.string() + " " + out.string();
    if (std::system(cmd.c_str()) != 0) {
        cells["failed"] = "openpyxl";
        return cells;
    }
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        cells[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return cells;
}

std::string Number17(double v, const std::string& format) {
    char s[40];
    std::snprintf(s, sizeof s, "%.17g", v);
    return std::string("n ") + s + " " + format;
}

std::string At(std::int32_t r, std::int32_t c) { return std::to_string(r + 1) + "," + std::to_string(c); }

TEST(GridWorkbook, NumbersAsNumbersNamesAndOtherTextsAsText) {
    const fs::path dir = testing::ScratchDir("workbook");
    testing::DesignedSample sample;
    ASSERT_NO_FATAL_FAILURE(sample.Build(dir));
    GridControl grid({sample.data(), sample.doc, sample.bench->reporter, sample.bench->prompter});
    grid.ShowSewerTable();
    std::int32_t from = 0, length = 0;
    for (std::int32_t c = 1; c < grid.Cols(); ++c) {
        if (grid.FieldOf(c) == 1) from = c;
        if (grid.FieldOf(c) == 40) length = c;
    }
    ASSERT_GT(from, 0);
    ASSERT_GT(length, 0);
    ASSERT_GE(grid.Rows(), 8);
    // Texts typed into the length column, and a manhole named like a number.
    const std::pair<const char*, std::string> typed[] = {
        {"", "s  "}, {"12.50", Number17(12.5, "0.00")}, {" 0.109", Number17(0.109, "0.000")}, {"0012", Number17(12, "0")},
        {"1/2", "s 1/2 "}, {"ab", "s ab "},
    };
    for (std::int32_t k = 0; k < 6; ++k) grid.SetText(2 + k, length, typed[k].first);
    grid.SetText(2, from, "0012");
    const fs::path book = dir / "grid.xlsx";
    WriteGridWorkbook(grid, book);

    const std::map<std::string, std::string> cells = ReadBack(book, dir / "cells.txt");
    std::int32_t numbers = 0, finerSlopes = 0;
    for (std::int32_t r = 0; r < grid.Rows(); ++r)
        for (std::int32_t c = 1; c < grid.Cols(); ++c) {
            SCOPED_TRACE(At(r, c) + " \"" + grid.Text(r, c) + "\"");
            const auto cell = cells.find(At(r, c));
            ASSERT_NE(cell, cells.end());
            const std::string text = "s " + grid.Text(r, c) + " ";
            if (r < 2 || TextColumn(grid, c)) {
                EXPECT_EQ(cell->second, text);   // headers, names and codes
            } else if (c == length && r < 8) {
                EXPECT_EQ(cell->second, typed[r - 2].second);
            } else if (!grid.Text(r, c).empty()) {
                // A designed value: the record's own, shown with the
                // column's decimals.
                std::istringstream in(cell->second);
                std::string kind, format;
                double value = 0;
                in >> kind >> value >> format;
                const std::string& shown = grid.Text(r, c);
                const std::size_t point = shown.find('.');
                const int decimals = point == std::string::npos ? 0 : static_cast<int>(shown.size() - point - 1);
                EXPECT_EQ(kind, "n");
                EXPECT_EQ(format, decimals == 0 ? "0" : "0." + std::string(static_cast<std::size_t>(decimals), '0'));
                EXPECT_EQ(common::Trim(common::FormatNumber(value, decimals)), shown);
                if (grid.FieldOf(c) == 32) {
                    const float slope = sample.data().SewerLines[static_cast<std::size_t>(r - 1)].Slope;
                    EXPECT_EQ(static_cast<float>(value), slope);
                    finerSlopes += value != std::stod(shown);
                }
                ++numbers;
            } else {
                EXPECT_EQ(cell->second, "s  ");
            }
        }
    EXPECT_EQ(cells.at(At(2, from)), "s 0012 ");
    EXPECT_GT(numbers, 10 * (grid.Rows() - 2));
    EXPECT_GT(finerSlopes, 5) << "slopes the table shows rounded keep their own value";
    EXPECT_EQ(cells.size(), static_cast<std::size_t>(grid.Rows()) * static_cast<std::size_t>(grid.Cols() - 1));

    // A second copy replaces the first whole. A cell the library refuses
    // (longer than a sheet cell holds) and a folder that cannot take the
    // file are told; the workbook written before stays as it was.
    grid.SetText(3, length, "7.5");
    WriteGridWorkbook(grid, book);
    const std::map<std::string, std::string> second = ReadBack(book, dir / "cells.txt");
    EXPECT_EQ(second.at(At(3, length)), Number17(7.5, "0.0"));
    grid.SetText(3, 2, std::string(40000, 'x'));
    EXPECT_THROW(WriteGridWorkbook(grid, book), std::runtime_error);
    EXPECT_EQ(ReadBack(book, dir / "cells.txt"), second);
    EXPECT_THROW(WriteGridWorkbook(grid, dir / "missing" / "grid.xlsx"), std::runtime_error);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// A copy's temporary file left by a process killed halfway through it.
pid_t KilledCopy(const fs::path& workbook) {
    const pid_t child = ::fork();
    if (child == 0) {
        cad::ReplacingFile file(workbook);
        (void)!::write(file.fd(), "PK", 2);
        ::raise(SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    return child;
}

// The temporary files of copies killed halfway go at the next copy, each
// under a name of its own; nothing else in the folder is touched.
TEST(GridWorkbook, NextCopyClearsWhatKilledCopiesLeft) {
    const fs::path dir = testing::ScratchDir("copies");
    const fs::path elsewhere = testing::ScratchDir("copies-elsewhere");
    const std::string stamp = "talvo-grid-20261215-101010-";
    pid_t dead = 0;
    std::vector<fs::path> killed;
    for (const char* ms : {"001", "002", "003-2"}) {
        dead = KilledCopy(dir / (stamp + ms + ".xlsx"));
        for (const auto& e : fs::directory_iterator(dir))
            if (std::find(killed.begin(), killed.end(), e.path()) == killed.end()) killed.push_back(e.path());
    }
    ASSERT_EQ(killed.size(), 3u);

    // A copy still being written by another process.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    const pid_t writing = ::fork();
    if (writing == 0) {
        ::close(gate[1]);
        char c;
        (void)!::read(gate[0], &c, 1);
        ::_exit(0);
    }
    ::close(gate[0]);

    const std::string deadPid = std::to_string(dead);
    const std::string tail = ".xlsx.tmp" + deadPid + "-0";
    std::ofstream(elsewhere / "target") << "not ours";
    struct Kept {
        const char* why;
        std::string name;
    };
    const Kept kept[] = {
        {"a copy of a running process", "." + stamp + "004.xlsx.tmp" + std::to_string(writing) + "-0"},
        {"a copy of this process", "." + stamp + "005.xlsx.tmp" + std::to_string(::getpid()) + "-0"},
        {"an earlier workbook", stamp + "001.xlsx"},
        {"another file's temporary file", ".report.prn.tmp" + deadPid + "-0"},
        {"a name not of a copy", ".talvo-grid-x" + tail},
        {"a stamp too short", "." + stamp + "01" + tail},
        {"a count too long", "." + stamp + "011-100" + tail},
        {"a count that is no number", "." + stamp + "012-x" + tail},
        {"no leading dot", stamp + "006" + tail},
        {"a count that is no number", "." + stamp + "007.xlsx.tmp" + deadPid + "-x"},
        {"no count", "." + stamp + "008.xlsx.tmp" + deadPid + "-"},
        {"a link", "." + stamp + "009" + tail},
        {"a folder", "." + stamp + "010" + tail},
    };
    for (const Kept& k : kept) {
        const fs::path p = dir / k.name;
        if (std::string(k.why) == "a link")
            fs::create_symlink(elsewhere / "target", p);
        else if (std::string(k.why) == "a folder")
            fs::create_directory(p);
        else
            std::ofstream(p) << k.why;
    }

    model::ProjectData data;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    GridControl grid({data, nullptr, reporter, prompter});
    grid.SetText(2, 1, "1.5");
    const fs::path book = CopyGridToWorkbook(grid, dir);
    EXPECT_EQ(book.parent_path(), dir);
    EXPECT_EQ(book.filename().string().size(), stamp.size() + 3 + 5);
    EXPECT_EQ(book.filename().string().substr(0, 11), "talvo-grid-");

    for (const fs::path& p : killed) EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
    for (const Kept& k : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(dir / k.name))) << k.why;
    EXPECT_TRUE(fs::exists(book));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(std::size(kept)) + 1);
    EXPECT_TRUE(fs::exists(elsewhere / "target"));
    ::close(gate[1]);
    ::waitpid(writing, nullptr, 0);
}

// A workbook the system refuses says the system's reason ("No space left on
// device"), not only the library's step ("Zip generic error"): the mapping,
// then the library itself writing past a file-size limit in a child process
// (a full file system is not to be had here; the reason comes the same way).
TEST(GridWorkbook, AWorkbookTheSystemRefusesSaysTheSystemsReason) {
    EXPECT_EQ(WorkbookWriteReason("Zip generic error ZIP_ERRNO while creating the xlsx file.", ENOSPC),
              "No space left on device (Zip generic error ZIP_ERRNO while creating the xlsx file.)");
    EXPECT_EQ(WorkbookWriteReason("Memory error, failed to malloc() required memory.", 0),
              "Memory error, failed to malloc() required memory.");

    const fs::path dir = testing::ScratchDir("workbook-refused");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(out[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{2048, 2048};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        model::ProjectData data;
        cad::MemoryReporter reporter;
        cad::ScriptedPrompter prompter;
        GridControl grid({data, nullptr, reporter, prompter});
        grid.SetText(2, 1, "1.5");
        std::string said = "written";
        try {
            WriteGridWorkbook(grid, dir / "grid.xlsx");
        } catch (const std::exception& e) {
            said = e.what();
        }
        (void)!::write(out[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, std::size_t(n));
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(said.rfind("Cannot write the workbook " + (dir / "grid.xlsx").string() + ": File too large (", 0), 0u)
        << said;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0) << "nothing left behind";
}

// Copies made in a row, many within one millisecond, each take a name of
// their own: none is written over an earlier one.
TEST(GridWorkbook, EachCopyTakesANewName) {
    const fs::path dir = testing::ScratchDir("copies-in-a-row");
    model::ProjectData data;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    GridControl grid({data, nullptr, reporter, prompter});
    auto bytes = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream o;
        o << in.rdbuf();
        return o.str();
    };
    std::map<fs::path, std::string> books;
    for (int k = 0; k < 12; ++k) {
        grid.SetText(2, 1, "copy " + std::to_string(k));
        const fs::path book = CopyGridToWorkbook(grid, dir);
        EXPECT_EQ(books.count(book), 0u) << book;
        books[book] = bytes(book);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(books.size()));
    // Each still holds what the grid held when it was copied.
    for (const auto& [book, content] : books) EXPECT_EQ(bytes(book), content) << book;
}

}  // namespace
}  // namespace talvo::tables
