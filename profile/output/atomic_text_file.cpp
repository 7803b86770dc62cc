#include "profile/output/atomic_text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talvo::profile::output {

namespace {
constexpr std::size_t kBufferSize = 1 << 20;

// A large file that the new one replaces, held open across the rename:
// the system frees its pages when the last reference goes, tens of
// milliseconds for a file of a hundred megabytes, and the close that does
// it is left to a thread of its own. -1 when there is no such file.
int HoldReplaced(const std::filesystem::path& target) {
    constexpr std::uintmax_t kLarge = std::uintmax_t{16} << 20;
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::symlink_status(target, ec);
    if (ec || !std::filesystem::is_regular_file(st)) return -1;
    const std::uintmax_t size = std::filesystem::file_size(target, ec);
    if (ec || size < kLarge) return -1;
    return ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

void CloseAside(int fd) {
    if (fd < 0) return;
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (...) {
        ::close(fd);
    }
}

}  // namespace

AtomicTextFile::FdBuf::FdBuf() {
    block_ = new char[2 * kBufferSize];
    buffers_[0] = block_;
    buffers_[1] = block_ + kBufferSize;
    setp(buffers_[0], buffers_[0] + kBufferSize);
    try {
        writer_ = std::thread([this] { Run(); });
    } catch (...) {
        // No thread: every buffer is written where it fills.
    }
}

AtomicTextFile::FdBuf::~FdBuf() {
    if (writer_.joinable()) {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        writer_.join();
    }
    delete[] block_;
}

bool AtomicTextFile::FdBuf::WriteAll(int fd, const char* p, std::size_t left, int& error) {
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n == 0 ? EIO : errno;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void AtomicTextFile::FdBuf::Run() {
    off_t written = 0;   // the file's length: only this thread writes
    std::unique_lock lock(m_);
    for (;;) {
        cv_.wait(lock, [&] { return busy_ || stop_; });
        if (!busy_) return;
        const char* p = pending_;
        const std::size_t size = pendingSize_;
        const int fd = pendingFd_;
        lock.unlock();
        int error = 0;
        if (WriteAll(fd, p, size, error)) {
            // The disk starts on what is written while the rest is made:
            // the fsync of Commit then finds little left to do.
            ::sync_file_range(fd, written, static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
            written += static_cast<off_t>(size);
        }
        lock.lock();
        if (error != 0 && writeError_ == 0) writeError_ = error;
        busy_ = false;
        cv_.notify_all();
    }
}

bool AtomicTextFile::FdBuf::Wait() {
    if (writer_.joinable()) {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return !busy_; });
        if (writeError_ != 0) {
            error = writeError_;
            failed = true;
        }
    }
    return !failed;
}

bool AtomicTextFile::FdBuf::Drain() {
    if (failed || !Wait()) return false;
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    if (size > 0) {
        if (!writer_.joinable()) {
            if (!WriteAll(fd, pbase(), size, error)) {
                failed = true;
                return false;
            }
        } else {
            {
                std::lock_guard lock(m_);
                pending_ = pbase();
                pendingSize_ = size;
                pendingFd_ = fd;
                busy_ = true;
            }
            cv_.notify_all();
            current_ = 1 - current_;   // the writer holds the other buffer now
        }
    }
    setp(buffers_[current_], buffers_[current_] + kBufferSize);
    return true;
}

bool AtomicTextFile::FdBuf::Finish() { return Drain() && Wait(); }

AtomicTextFile::FdBuf::int_type AtomicTextFile::FdBuf::overflow(int_type ch) {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

AtomicTextFile::AtomicTextFile(std::filesystem::path target) : target_(std::move(target)), stream_(&buf_) {
    if (target_.filename().empty()) throw FileWriteError("No file name given");
    try {
        file_ = std::make_unique<cad::ReplacingFile>(target_);
    } catch (const cad::FileWriteError& e) {
        throw FileWriteError("Cannot write " + target_.string() + ": " + e.what());
    }
    buf_.fd = file_->fd();
}

AtomicTextFile::~AtomicTextFile() { Abandon(); }

void AtomicTextFile::Abandon() {
    // No write may still be on its way into the file being dropped.
    buf_.Wait();
    if (file_) file_->Abandon();
    buf_.fd = -1;
    stream_.setstate(std::ios::badbit);
}

void AtomicTextFile::Fail(const std::string& what, int error) {
    const std::string message = what + " " + target_.string() + ": " + std::strerror(error ? error : EIO);
    Abandon();
    throw FileWriteError(message);
}

void AtomicTextFile::Commit() {
    if (buf_.fd < 0) throw FileWriteError("The file " + target_.string() + " is not open");
    stream_.flush();
    if (!buf_.Finish() || !stream_.good()) Fail("Cannot write", buf_.error);
    buf_.fd = -1;
    const int replaced = HoldReplaced(target_);
    try {
        file_->Commit();
    } catch (const cad::FileWriteError& e) {
        CloseAside(replaced);
        throw FileWriteError("Cannot write " + target_.string() + ": " + e.what());
    }
    CloseAside(replaced);
}

}  // namespace talvo::profile::output
