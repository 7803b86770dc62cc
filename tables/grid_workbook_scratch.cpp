// libxlsxwriter opens every temporary file through its lxw_tmpfile
// (utility.h), called through its own symbol table: the definition below,
// exported by every program that links this file, is found first by the
// dynamic linker. It forwards to the library's own (dlsym(RTLD_NEXT))
// unless a ScratchFilesInMemory lives on the calling thread. The library
// uses these files through stdio only (write, seek, tell, read, close).
#include "tables/grid_workbook_scratch.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

thread_local std::size_t inMemoryBound = 0;   // 0: files on disk
thread_local unsigned failedWrites = 0;

using TmpfileFn = FILE* (*)(char*);
const TmpfileFn realTmpfile = reinterpret_cast<TmpfileFn>(::dlsym(RTLD_NEXT, "lxw_tmpfile"));

constexpr std::size_t kHuge = std::size_t{2} << 20;

bool WriteAllAt(int fd, const unsigned char* data, std::size_t n, std::size_t at) {
    while (n > 0) {
        const ssize_t done = ::pwrite(fd, data, n, static_cast<off_t>(at));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        n -= static_cast<std::size_t>(done);
        at += static_cast<std::size_t>(done);
    }
    return true;
}

// A stdio stream over memory reserved up to the bound (pages come as they
// are first written); past the bound its content moves to a temporary file
// of the library's own, read and written at the stream's offset.
class Scratch {
public:
    static FILE* Open(std::size_t bound, const char* tmpdir) {
        auto* s = new Scratch(bound, tmpdir ? tmpdir : "");
        void* map = ::mmap(nullptr, bound + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                           -1, 0);
        if (map == MAP_FAILED) {
            delete s;
            return nullptr;
        }
        s->map_ = static_cast<unsigned char*>(map);
        s->base_ = s->map_ + (kHuge - reinterpret_cast<std::uintptr_t>(s->map_) % kHuge) % kHuge;
        ::madvise(s->base_, bound, MADV_HUGEPAGE);
        FILE* f = ::fopencookie(s, "w+", {&Scratch::Read, &Scratch::Write, &Scratch::Seek, &Scratch::Close});
        if (!f) Close(s);
        return f;
    }

private:
    Scratch(std::size_t bound, std::string tmpdir) : bound_(bound), tmpdir_(std::move(tmpdir)) {}

    static ssize_t Read(void* cookie, char* buf, std::size_t n) {
        auto& s = *static_cast<Scratch*>(cookie);
        if (s.disk_) {
            const ssize_t got = ::pread(::fileno(s.disk_), buf, n, static_cast<off_t>(s.pos_));
            if (got > 0) s.pos_ += static_cast<std::size_t>(got);
            return got;
        }
        const std::size_t k = s.pos_ < s.len_ ? std::min(n, s.len_ - s.pos_) : 0;
        if (k) std::memcpy(buf, s.base_ + s.pos_, k);
        s.pos_ += k;
        return static_cast<ssize_t>(k);
    }

    static ssize_t Write(void* cookie, const char* buf, std::size_t n) {
        auto& s = *static_cast<Scratch*>(cookie);
        const auto* data = reinterpret_cast<const unsigned char*>(buf);
        if (!s.disk_ && s.pos_ + n > s.bound_ && !s.MoveToDisk()) {
            ++failedWrites;
            return -1;
        }
        if (s.disk_) {
            if (!WriteAllAt(::fileno(s.disk_), data, n, s.pos_)) {
                ++failedWrites;
                return -1;
            }
        } else {
            std::memcpy(s.base_ + s.pos_, data, n);   // a gap a seek left is zeros, as fresh pages are
        }
        s.pos_ += n;
        s.len_ = std::max(s.len_, s.pos_);
        return static_cast<ssize_t>(n);
    }

    static int Seek(void* cookie, off64_t* offset, int whence) {
        auto& s = *static_cast<Scratch*>(cookie);
        const off64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off64_t>(s.pos_)
                                                                         : static_cast<off64_t>(s.len_);
        if (*offset < -from) {
            errno = EINVAL;
            return -1;
        }
        *offset += from;
        s.pos_ = static_cast<std::size_t>(*offset);
        return 0;
    }

    static int Close(void* cookie) {
        auto* s = static_cast<Scratch*>(cookie);
        const int rc = s->disk_ ? std::fclose(s->disk_) : 0;
        if (s->map_) ::munmap(s->map_, s->bound_ + kHuge);
        delete s;
        return rc;
    }

    bool MoveToDisk() {
        disk_ = realTmpfile ? realTmpfile(tmpdir_.empty() ? nullptr : tmpdir_.data()) : nullptr;
        if (!disk_) return false;
        if (!WriteAllAt(::fileno(disk_), base_, len_, 0)) return false;
        ::munmap(map_, bound_ + kHuge);
        map_ = base_ = nullptr;
        return true;
    }

    unsigned char* map_ = nullptr;
    unsigned char* base_ = nullptr;
    std::size_t bound_;
    std::string tmpdir_;
    std::size_t len_ = 0, pos_ = 0;
    FILE* disk_ = nullptr;
};

}  // namespace

extern "C" FILE* lxw_tmpfile(char* tmpdir) {
    if (inMemoryBound) try {
            if (FILE* f = Scratch::Open(inMemoryBound, tmpdir)) return f;
        } catch (...) {   // nothing may leave for the library's C frames: the file goes on disk
        }
    return realTmpfile ? realTmpfile(tmpdir) : nullptr;
}

namespace talvo::tables {

ScratchFilesInMemory::ScratchFilesInMemory(std::size_t inMemory) : outer_(inMemoryBound), failures_(failedWrites) {
    inMemoryBound = inMemory;
}

ScratchFilesInMemory::~ScratchFilesInMemory() { inMemoryBound = outer_; }

bool ScratchFilesInMemory::Whole() const { return failedWrites == failures_; }

}  // namespace talvo::tables
