#include "profile/output/atomic_text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace talvo::profile::output {

namespace {
constexpr std::size_t kBufferSize = 1 << 20;
}

AtomicTextFile::FdBuf::FdBuf() : buffer_(kBufferSize, '\0') { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

bool AtomicTextFile::FdBuf::Drain() {
    if (failed) return false;
    const char* p = pbase();
    std::size_t left = static_cast<std::size_t>(pptr() - pbase());
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n == 0 ? EIO : errno;
            failed = true;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return true;
}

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
    std::filesystem::path folder = target_.parent_path();
    if (folder.empty()) folder = ".";
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && buf_.fd < 0; ++attempt) {
        const std::string leaf = "." + target_.filename().string() + ".tmp" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter++);
        temp_ = (folder / leaf).string();
        buf_.fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (buf_.fd < 0 && errno != EEXIST) break;
    }
    if (buf_.fd < 0) throw FileWriteError("Cannot write " + target_.string() + ": " + std::strerror(errno));
}

AtomicTextFile::~AtomicTextFile() { Abandon(); }

void AtomicTextFile::Abandon() {
    if (buf_.fd >= 0) {
        ::close(buf_.fd);
        ::unlink(temp_.c_str());
        buf_.fd = -1;
    }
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
    if (buf_.failed || !stream_.good()) Fail("Cannot write", buf_.error);
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && ::fchmod(buf_.fd, st.st_mode & 07777) != 0) Fail("Cannot write", errno);
    if (::fsync(buf_.fd) != 0) Fail("Cannot write", errno);
    const int fd = buf_.fd;
    buf_.fd = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        throw FileWriteError("Cannot write " + target_.string() + ": " + std::strerror(err));
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        throw FileWriteError("Cannot replace " + target_.string() + ": " + std::strerror(err));
    }
}

}  // namespace talvo::profile::output
