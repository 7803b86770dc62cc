#include "profile/output/atomic_text_file.h"

#include <unistd.h>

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
    try {
        file_ = std::make_unique<cad::ReplacingFile>(target_);
    } catch (const cad::FileWriteError& e) {
        throw FileWriteError("Cannot write " + target_.string() + ": " + e.what());
    }
    buf_.fd = file_->fd();
}

AtomicTextFile::~AtomicTextFile() { Abandon(); }

void AtomicTextFile::Abandon() {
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
    if (buf_.failed || !stream_.good()) Fail("Cannot write", buf_.error);
    buf_.fd = -1;
    try {
        file_->Commit();
    } catch (const cad::FileWriteError& e) {
        throw FileWriteError("Cannot write " + target_.string() + ": " + e.what());
    }
}

}  // namespace talvo::profile::output
