#include "cad/file_stamp.h"

#include <array>
#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvo::cad {

namespace {

// Coarser than any clock a Linux file system keeps times by (FAT's two
// seconds included), and a clock a little behind another host's.
constexpr std::int64_t kCoarsestTickNs = 2'000'000'000;

std::int64_t Ns(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

bool Stat(const std::filesystem::path& path, FileStamp& s) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    s.present = true;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.modifiedNs = Ns(st.st_mtim);
    return true;
}

// FNV-1a over the whole file; nullopt when it cannot be read.
std::optional<std::uint64_t> HashOf(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::uint64_t hash = 14695981039346656037ull;
    std::array<unsigned char, 1 << 16> chunk;
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        for (ssize_t i = 0; i < n; ++i) hash = (hash ^ chunk[static_cast<std::size_t>(i)]) * 1099511628211ull;
    }
    ::close(fd);
    return hash;
}

bool SameFile(const FileStamp& a, const FileStamp& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modifiedNs == b.modifiedNs;
}

}  // namespace

FileStamp StampOf(const std::filesystem::path& path) {
    FileStamp s;
    if (!Stat(path, s)) return {};
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (s.modifiedNs > Ns(now) - kCoarsestTickNs) {
        s.contentHash = HashOf(path);
        // Written again while it was read: the hash may be of neither.
        FileStamp after;
        if (!Stat(path, after) || !SameFile(s, after)) s.contentHash.reset();
    }
    return s;
}

bool ChangedSince(const FileStamp& stamp, const std::filesystem::path& path) {
    if (!stamp.present) return false;
    FileStamp now;
    if (!Stat(path, now)) return false;
    if (!SameFile(stamp, now)) return true;
    return stamp.contentHash && HashOf(path) != stamp.contentHash;
}

}  // namespace talvo::cad
