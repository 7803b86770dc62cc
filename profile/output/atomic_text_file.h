#pragma once
// A text stream into the drawing host's replacing file: until Commit the
// target is untouched, and a failure or an abandoned file leaves nothing
// behind. Output is buffered and streamed, so a file larger than memory can
// be written.

#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <condition_variable>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>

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
    // Writes a full buffer on a thread of its own while the caller fills
    // the other: on a large file the kernel's copying into the page cache
    // overlaps the work that makes the text. A flush writes nothing by
    // itself (nobody reads the file before Commit); a write error shows at
    // the next full buffer or at Finish.
    class FdBuf : public std::streambuf {
    public:
        FdBuf();
        ~FdBuf() override;
        int fd = -1;
        bool failed = false;
        int error = 0;
        // Hands what is buffered to the writer; false once a write failed.
        bool Drain();
        // Drain, then waits until everything handed over is written.
        bool Finish();
        // Waits for the write in flight and notes its error; false once a write failed.
        bool Wait();

    protected:
        int_type overflow(int_type ch) override;
        int sync() override { return failed ? -1 : 0; }

    private:
        static bool WriteAll(int fd, const char* p, std::size_t left, int& error);
        void Run();

        // Both buffers in one block of huge-page memory: a fresh 4 KiB page
        // costs a fault each, two megabytes of them some milliseconds.
        char* block_ = nullptr;
        char* buffers_[2] = {};
        int current_ = 0;
        std::thread writer_;
        std::mutex m_;
        std::condition_variable cv_;
        // The write handed over, guarded by m_.
        const char* pending_ = nullptr;
        std::size_t pendingSize_ = 0;
        int pendingFd_ = -1;
        bool busy_ = false, stop_ = false;
        int writeError_ = 0;
    };

    [[noreturn]] void Fail(const std::string& what, int error);

    std::filesystem::path target_;
    std::unique_ptr<cad::ReplacingFile> file_;
    FdBuf buf_;
    std::ostream stream_;
};

}  // namespace talvo::profile::output
