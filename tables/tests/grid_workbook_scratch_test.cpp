// libxlsxwriter's temporary files while the grid copy writes: in memory,
// moved to disk past their bound, or the library's own, they read back
// what was written through every stdio call the library makes.

#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include "tables/grid_workbook_scratch.h"

namespace talvo::tables {
namespace {

// Rows as the library writes them, a rewind and a read in small blocks, a
// tell at the end, and a write past the end (the gap reads as zeros).
std::string WriteAndReadBack(FILE* f, std::string* expected) {
    expected->clear();
    for (int i = 0; i < 20000; ++i) {
        const std::string row = "<row r=\"" + std::to_string(i) + "\"><c t=\"inlineStr\"><is><t>x</t></is></c></row>";
        std::fputs(row.c_str(), f);
        *expected += row;
    }
    std::fputc('.', f);
    *expected += '.';
    if (std::fseek(f, 10, SEEK_END) != 0 || std::fwrite("end", 1, 3, f) != 3) return "<seek or write failed>";
    *expected += std::string(10, '\0') + "end";
    if (std::fflush(f) != 0 || std::ftell(f) != static_cast<long>(expected->size())) return "<flush or tell failed>";
    std::rewind(f);
    std::string back;
    char block[4096];
    while (const std::size_t n = std::fread(block, 1, sizeof block, f)) back.append(block, n);
    return back;
}

TEST(GridWorkbookScratch, ReadsBackWhatWasWrittenInMemoryOnDiskOrTheLibrarys) {
    struct Case {
        const char* what;
        std::optional<std::size_t> inMemory;   // none: no scope, the library's own file
    };
    for (const Case& c : {Case{"in memory", kScratchInMemory}, Case{"moved to disk past its bound", 64 * 1024},
                          Case{"the library's own", std::nullopt}}) {
        SCOPED_TRACE(c.what);
        std::optional<ScratchFilesInMemory> scope;
        if (c.inMemory) scope.emplace(*c.inMemory);
        FILE* f = lxw_tmpfile(nullptr);
        ASSERT_NE(f, nullptr);
        std::string expected;
        EXPECT_EQ(WriteAndReadBack(f, &expected), expected);
        EXPECT_EQ(std::fclose(f), 0);
        if (scope) {
            EXPECT_TRUE(scope->Whole());
        }
    }
}

// Past its bound a file that cannot go to disk (no descriptor is left to
// open one) fails the write, and the scope tells: the library would not.
TEST(GridWorkbookScratch, AFileThatCannotMoveToDiskIsTold) {
    ScratchFilesInMemory scope(4096);
    FILE* f = lxw_tmpfile(nullptr);
    ASSERT_NE(f, nullptr);
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit none = limit;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    EXPECT_TRUE(scope.Whole());
    const std::string big(10000, 'x');
    std::fwrite(big.data(), 1, big.size(), f);
    std::fflush(f);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    EXPECT_FALSE(scope.Whole());
    std::fclose(f);
}

}  // namespace
}  // namespace talvo::tables
