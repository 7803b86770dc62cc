#pragma once
// Packing the workbook's parts on every core. libxlsxwriter hands each part
// to minizip, which deflates it on the calling thread; the sheet of a large
// grid is tens of megabytes, and deflating it alone took as long as writing
// it. While a ParallelZipEntries lives on a thread, the entries minizip opens
// on that thread are deflated instead in pieces on a small pool, each piece
// primed with the 32 KiB before it, and handed to minizip as raw deflate data
// with their crc and size: the same entry, unpacked, as minizip's own.

#include <cstddef>
#include <memory>

namespace talvo::tables {

// The uncompressed bytes each piece of an entry holds; smaller entries are
// deflated whole on the calling thread.
inline constexpr std::size_t kPackPiece = 256 * 1024;

class ParallelZipEntries {
public:
    ParallelZipEntries();
    ParallelZipEntries(const ParallelZipEntries&) = delete;
    ParallelZipEntries& operator=(const ParallelZipEntries&) = delete;
    // Stops the pool; an entry still open is dropped (its zip file failed).
    ~ParallelZipEntries();

    class Packer;

private:
    std::unique_ptr<Packer> packer_;
};

}  // namespace talvo::tables
