/*
 * Fills a temporary file beside the target and then gives it the target's name, so a reader sees
 * the old content or the new. The open descriptor fd_ is the state that the methods share: while
 * it is not negative, Abandon can still close and remove the temporary file. Seal gives the
 * descriptor up, so from there the commit methods remove the temporary name themselves when the
 * rename fails. WriteFileReplacing runs the whole sequence for a caller's write function and turns
 * its system errors into FileWriteError.
 */
#include "cad/file_write.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvo::cad {

namespace fs = std::filesystem;

namespace {

std::string Reason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// The leaf and pid of a temporary file name ".<leaf>.tmp<pid>-<n>", or a
// pid of 0.
std::pair<std::string_view, pid_t> TemporaryOwner(std::string_view name) {
    // ".plan.dxf.tmp412-3" gives the leaf "plan.dxf" and the pid 412. The leaf is a view into the
    // caller's name, which must outlive it.
    if (name.size() < 2 || name[0] != '.') return {{}, 0};
    name.remove_prefix(1);
    // The last ".tmp" counts, so a leaf that holds one itself stays whole: ".a.tmp.tmp5-0" has the
    // leaf "a.tmp".
    const std::size_t tmp = name.rfind(".tmp");
    if (tmp == std::string_view::npos || tmp == 0) return {{}, 0};
    const std::string_view leaf = name.substr(0, tmp);
    name.remove_prefix(tmp + 4);
    long pid = 0;
    const auto [dash, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // A pid of zero or below is refused because kill would take it for a process group, not for
    // one process.
    if (ec != std::errc() || dash == name.data() + name.size() || *dash != '-' || pid <= 0) return {{}, 0};
    unsigned long n = 0;
    const char* end = name.data() + name.size();
    const auto [stop, ec2] = std::from_chars(dash + 1, end, n);
    if (ec2 != std::errc() || stop != end || stop == dash + 1) return {{}, 0};
    return {leaf, static_cast<pid_t>(pid)};
}

}  // namespace

void RemoveKilledTemporaries(const fs::path& folder, const std::function<bool(std::string_view leaf)>& ours) {
    std::error_code ec;
    // An error from the folder ends the walk quietly; clearing leftovers does not stop a save.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto [leaf, owner] = TemporaryOwner(name);
        // Files with our own pid may belong to another save of this process. The probe below sends
        // signal 0, which delivers nothing, and any error but ESRCH leaves the file alone.
        if (owner == 0 || owner == ::getpid() || !ours(leaf)) continue;
        // A file of a process still running is another save in progress.
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        // lstat looks at the entry itself, so a symbolic link fails the regular file test and
        // stays.
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        ::unlink(it->path().c_str());
    }
}

namespace {

// Best effort: a folder that cannot be synced (some file systems refuse)
// still holds the renamed file.
void SyncFolder(const fs::path& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    (void)::fsync(dir);
    ::close(dir);
}

}  // namespace

void WriteAllTo(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // write may take fewer bytes than asked: 4096 taken of 10000 leaves 5904 for the next
        // round. A call interrupted by a signal is repeated unchanged.
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "write");
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

ReplacingFile::ReplacingFile(const fs::path& target) : target_(target) {
    const std::string leaf = target.filename().string();
    if (leaf.empty()) throw FileWriteError("no file name given");
    folder_ = target.parent_path();
    // A bare file name has no parent path; "." lets the folder be listed and synced like any
    // other.
    if (folder_.empty()) folder_ = ".";
    RemoveKilledTemporaries(folder_, [&](std::string_view l) { return l == leaf; });

    // A fresh name beside the target; O_EXCL never reuses another's file, and
    // the mode 0666 is narrowed by the umask as for any new file.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = (folder_ / ("." + leaf + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++))).string();
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a taken name is worth another number. Any other error ends the loop with errno
        // still set for the message below.
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) throw FileWriteError(Reason("cannot create a file in the folder", errno));
}

void ReplacingFile::Abandon() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temp_.c_str());
    // Marks the file as gone, so a second Abandon, from the destructor for instance, does nothing.
    fd_ = -1;
}

void ReplacingFile::Fail(const std::string& what, int error) {
    // The error comes in by value because close and unlink in here may overwrite errno.
    Abandon();
    throw FileWriteError(Reason(what, error));
}

void ReplacingFile::Seal() {
    // The content must reach the disk before the rename, or a power cut could leave the target's
    // name on a file with missing data.
    if (::fsync(fd_) != 0) Fail("cannot write the file", errno);
    const int fd = fd_;
    // Cleared before close, so that the destructor cannot close the same number again after a
    // failure.
    fd_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp_.c_str());
        throw FileWriteError(Reason("cannot write the file", error));
    }
}

bool ReplacingFile::CommitAsNew() {
    if (fd_ < 0) throw FileWriteError("the file is not open");
    Seal();
    int error = 0;
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
        error = errno;
        // A file system without the exclusive rename: a hard link is as
        // exclusive, and the temporary name goes after it.
        if (error == EINVAL || error == ENOSYS || error == ENOTSUP)
            error = ::link(temp_.c_str(), target_.c_str()) == 0 ? 0 : errno;
        ::unlink(temp_.c_str());
    }
    // Either way of taking the name, rename or link, reports a taken one as EEXIST.
    if (error == EEXIST) return false;
    if (error != 0) throw FileWriteError(Reason("cannot put the new file in place", error));
    SyncFolder(folder_);
    return true;
}

void ReplacingFile::Commit() {
    if (fd_ < 0) throw FileWriteError("the file is not open");
    struct stat st {};
    // Set through the descriptor while it is still open, so the file already has the old
    // permissions when it takes the name. Without a target the mode from creation stays.
    if (::stat(target_.c_str(), &st) == 0 && ::fchmod(fd_, st.st_mode & 07777) != 0)
        Fail("cannot set the file's permissions", errno);
    Seal();
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp_.c_str());
        throw FileWriteError(Reason("cannot replace the file", error));
    }
    SyncFolder(folder_);
}

void WriteFileReplacing(const fs::path& target, const std::function<void(int fd)>& write) {
    ReplacingFile file(target);
    try {
        // Exceptions not caught below pass on unchanged, and the destructor of `file` removes the
        // temporary file.
        write(file.fd());
    } catch (const std::system_error& e) {
        file.Abandon();
        throw FileWriteError(Reason("cannot write the file", e.code().value()));
    } catch (const std::bad_alloc&) {
        file.Abandon();
        throw FileWriteError(Reason("cannot write the file", ENOMEM));
    }
    file.Commit();
}

}  // namespace talvo::cad
