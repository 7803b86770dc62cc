#pragma once
// What a file on disk is at one moment, to tell later whether anything
// wrote it since. Its device and inode (a file replaced by a rename, as
// editors and our own saves replace it, is a new inode), its size and its
// modification time in nanoseconds: one stat, so a save of a drawing of any
// size reads nothing back. The file system takes that time from a clock
// that ticks in milliseconds or seconds, so a write in the same tick as the
// one before it may leave the time as it was: a file written shortly before
// its stamp is taken (a drawing just saved) is stamped with a hash of its
// content as well, which a later look compares.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace talvo::cad {

struct FileStamp {
    bool present = false;   // a file was there
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    // Only for a file written within the clock's coarsest tick before it
    // was stamped (nullopt too when it could not be read).
    std::optional<std::uint64_t> contentHash;
};

// The stamp of the file at `path` as it is now (symbolic links followed);
// `present` false when nothing can be found there.
FileStamp StampOf(const std::filesystem::path& path);

// Whether the file at `path` is no longer the one stamped: another inode,
// size or time, or, for a stamp with a hash, other content. A file gone
// since, or a stamp of no file, counts as no change.
bool ChangedSince(const FileStamp& stamp, const std::filesystem::path& path);

}  // namespace talvo::cad
