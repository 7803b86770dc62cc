#pragma once
// libxlsxwriter's temporary files kept in memory. Writing a workbook it
// puts the sheet's rows in one temporary file, copies them into another
// and reads that back for packing: three passes of tens of megabytes
// through the system's page cache, in small reads and writes, which cost
// as much as packing. While a ScratchFilesInMemory lives on a thread, the
// temporary files libxlsxwriter opens on that thread live in memory (huge
// pages: first touches of memory are dear), each up to a bound beyond which
// it moves to a temporary file on disk as before.

#include <cstddef>

namespace talvo::tables {

// The bound: several times the sheet of the largest network's line table.
inline constexpr std::size_t kScratchInMemory = std::size_t{256} << 20;

class ScratchFilesInMemory {
public:
    explicit ScratchFilesInMemory(std::size_t inMemory = kScratchInMemory);
    ScratchFilesInMemory(const ScratchFilesInMemory&) = delete;
    ScratchFilesInMemory& operator=(const ScratchFilesInMemory&) = delete;
    ~ScratchFilesInMemory();

    // Whether every write to a temporary file made on this thread since
    // this was made went through (libxlsxwriter does not check them).
    bool Whole() const;

private:
    std::size_t outer_;
    unsigned failures_;
};

}  // namespace talvo::tables
