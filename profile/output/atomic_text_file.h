#pragma once
// A text stream into the drawing host's replacing file: until Commit the
// target is untouched, and a failure or an abandoned file leaves nothing
// behind. Output is buffered and streamed, so a file larger than memory can
// be written.

#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>

#include "cad/file_write.h"

namespace talvo::profile::output {

class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AtomicTextFile {
public:
    // Creates the temporary file; throws FileWriteError when it cannot.
    explicit AtomicTextFile(std::filesystem::path target);
    AtomicTextFile(const AtomicTextFile&) = delete;
    AtomicTextFile& operator=(const AtomicTextFile&) = delete;
    // Removes the temporary file unless committed.
    ~AtomicTextFile();

    // Where the text goes. A write error sets the stream's badbit; Commit
    // then fails with the system's reason.
    std::ostream& Stream() { return stream_; }
    void Write(std::string_view text) { stream_.write(text.data(), static_cast<std::streamsize>(text.size())); }
    bool Failed() const { return !stream_.good() || buf_.failed; }
    // Flushes, syncs and renames over the target; throws FileWriteError
    // (the temporary file is removed then).
    void Commit();
    // Drops the temporary file; the target stays as it was.
    void Abandon();
    const std::filesystem::path& Target() const { return target_; }

private:
    class FdBuf : public std::streambuf {
    public:
        FdBuf();
        int fd = -1;
        bool failed = false;
        int error = 0;
        bool Drain();

    protected:
        int_type overflow(int_type ch) override;
        int sync() override { return Drain() ? 0 : -1; }

    private:
        std::string buffer_;
    };

    [[noreturn]] void Fail(const std::string& what, int error);

    std::filesystem::path target_;
    std::unique_ptr<cad::ReplacingFile> file_;
    FdBuf buf_;
    std::ostream stream_;
};

}  // namespace talvo::profile::output
