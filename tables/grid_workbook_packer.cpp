// The one file that talks to minizip. libxlsxwriter calls minizip
// (libminizip.so.1) and has no option for the level or the way it packs;
// the definitions below, exported by every program that links this file,
// take minizip's calls (the dynamic linker looks in the program first) and
// forward them to minizip's own functions, found with dlsym(RTLD_NEXT).
// The program has no other minizip user (its workbook reader uses libzip).
// The signatures are minizip 1.1's (zip.h), fixed with its soname.
#include "tables/grid_workbook_packer.h"

#include "common/large_memory.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <zlib.h>

namespace {

using talvo::tables::kPackPiece;

constexpr int kZipOk = 0;                  // ZIP_OK
constexpr int kZipInternalError = -104;    // ZIP_INTERNALERROR
constexpr std::size_t kWindow = 32768;     // deflate's reach back: a piece's dictionary
constexpr unsigned kMaxWorkers = 8;

using OpenFn = int (*)(void*, const char*, const void*, const void*, unsigned, const void*, unsigned, const char*, int,
                       int, int, int, int, int, const char*, unsigned long, unsigned long, unsigned long, int);
using WriteFn = int (*)(void*, const void*, unsigned);
using CloseFn = int (*)(void*);
using CloseRawFn = int (*)(void*, std::uint64_t, unsigned long);

template <class Fn>
Fn Real(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}
const OpenFn realOpen = Real<OpenFn>("zipOpenNewFileInZip4_64");
const WriteFn realWrite = Real<WriteFn>("zipWriteInFileInZip");
const CloseFn realClose = Real<CloseFn>("zipCloseFileInZip");
const CloseRawFn realCloseRaw = Real<CloseRawFn>("zipCloseFileInZipRaw64");

struct DeflateParams {
    int level = Z_BEST_SPEED, memLevel = 8, strategy = Z_DEFAULT_STRATEGY;
    bool operator==(const DeflateParams&) const = default;
};

// A reusable raw deflate stream.
class Deflater {
public:
    Deflater() = default;
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() {
        if (ready_) deflateEnd(&z_);
    }
    bool Start(const DeflateParams& p) {
        if (ready_ && p == params_) return deflateReset(&z_) == Z_OK;
        if (ready_) deflateEnd(&z_);
        z_ = {};
        ready_ = deflateInit2(&z_, p.level, Z_DEFLATED, -MAX_WBITS, p.memLevel, p.strategy) == Z_OK;
        params_ = p;
        return ready_;
    }
    z_stream& z() { return z_; }

private:
    z_stream z_{};
    DeflateParams params_;
    bool ready_ = false;
};

// A piece of an entry: up to kPackPiece bytes after the kWindow bytes
// before them, and room for their deflated form.
struct Piece {
    unsigned char* dict = nullptr;
    unsigned char* in = nullptr;
    unsigned char* out = nullptr;
    std::size_t dictLen = 0, inLen = 0, outLen = 0;
    DeflateParams params;
    bool last = false;
    bool done = false;
    bool failed = false;
    unsigned long crc = 0;
};

const std::size_t kOutRoom = compressBound(kPackPiece) + 64;   // plus the flush marker

// Deflates the piece as the continuation of a raw deflate stream: a piece
// but the last ends on a byte boundary (sync flush), the last ends the stream.
void Compress(Piece& p, Deflater& d) {
    p.crc = crc32(0, p.in, static_cast<uInt>(p.inLen));
    if (!d.Start(p.params) ||
        (p.dictLen && deflateSetDictionary(&d.z(), p.dict, static_cast<uInt>(p.dictLen)) != Z_OK)) {
        p.failed = true;
        return;
    }
    z_stream& z = d.z();
    z.next_in = p.in;
    z.avail_in = static_cast<uInt>(p.inLen);
    z.next_out = p.out;
    z.avail_out = static_cast<uInt>(kOutRoom);
    const int rc = deflate(&z, p.last ? Z_FINISH : Z_SYNC_FLUSH);
    p.failed = p.last ? rc != Z_STREAM_END : rc != Z_OK || z.avail_in != 0 || z.avail_out == 0;
    p.outLen = kOutRoom - z.avail_out;
}

// Memory that is mapped fresh and dropped whole; none leaves Ready() false.
class Region {
public:
    explicit Region(std::size_t size) : size_(size) {
        try {
            base_ = static_cast<unsigned char*>(talvo::common::AllocateLarge(size_));
        } catch (const std::bad_alloc&) {
            base_ = nullptr;
        }
    }
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    ~Region() { talvo::common::FreeLarge(base_, size_); }
    unsigned char* data() const { return base_; }

private:
    std::size_t size_;
    unsigned char* base_ = nullptr;
};

}  // namespace

namespace talvo::tables {

class ParallelZipEntries::Packer {
public:
    Packer()
        : workers_(std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers)),
          pieces_(2 * workers_),
          region_(pieces_.size() * (kWindow + kPackPiece + kOutRoom)) {
        unsigned char* at = region_.data();
        if (!at) return;
        for (Piece& p : pieces_) {
            p.dict = at;
            p.in = at + kWindow;
            p.out = p.in + kPackPiece;
            at = p.out + kOutRoom;
            free_.push_back(&p);
        }
    }
    ~Packer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        for (std::thread& t : pool_) t.join();
    }

    bool Owns(void* file) const { return file && file == entry_; }

    // Whether entries can be taken over: the memory and minizip's raw
    // functions are there.
    bool Ready() const { return region_.data() && realWrite && realCloseRaw; }

    // The entry minizip has just opened raw for us.
    void Begin(void* file, const DeflateParams& params) {
        error_ = kZipInternalError;   // what an entry left unclosed still holds is dropped
        WriteFinished(true);
        if (filling_) free_.push_back(filling_);
        filling_ = nullptr;
        entry_ = file;
        params_ = params;
        size_ = 0;
        crc_ = 0;
        tailLen_ = 0;
        error_ = kZipOk;
    }

    int Write(const void* buf, unsigned len) {
        const auto* from = static_cast<const unsigned char*>(buf);
        while (len > 0 && error_ == kZipOk) {
            if (!filling_ && !(filling_ = NextFree())) break;
            const std::size_t n = std::min<std::size_t>(len, kPackPiece - filling_->inLen);
            std::memcpy(filling_->in + filling_->inLen, from, n);
            filling_->inLen += n;
            from += n;
            len -= static_cast<unsigned>(n);
            if (filling_->inLen == kPackPiece) {
                Submit(filling_);
                filling_ = nullptr;
                WriteFinished(false);
            }
        }
        return error_;
    }

    // The last piece is deflated here while the pool finishes the others;
    // minizip gets the entry's size and crc.
    int Close() {
        Piece* last = filling_ ? filling_ : NextFree();
        filling_ = nullptr;
        if (last) {
            last->last = true;
            Compress(*last, own_);
            std::lock_guard lock(mutex_);
            last->done = true;
            order_.push_back(last);
        }
        WriteFinished(true);
        const int closed = realCloseRaw(entry_, size_, crc_);
        entry_ = nullptr;
        return error_ != kZipOk ? error_ : closed;
    }

private:
    // A piece to fill, primed with the entry's last kWindow bytes; waits for
    // the oldest piece in flight when none is free.
    Piece* NextFree() {
        while (free_.empty() && !order_.empty()) WriteFinished(false, true);
        if (free_.empty()) {
            error_ = kZipInternalError;
            return nullptr;
        }
        Piece* p = free_.back();
        free_.pop_back();
        p->dictLen = tailLen_;
        std::memcpy(p->dict, tail_, tailLen_);
        p->inLen = 0;
        p->params = params_;
        p->last = p->done = p->failed = false;
        return p;
    }

    void Submit(Piece* p) {
        std::memcpy(tail_, p->in + p->inLen - kWindow, kWindow);
        tailLen_ = kWindow;
        if (pool_.empty() && !alone_) try {
                for (unsigned i = 0; i < workers_; ++i) pool_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                alone_ = pool_.empty();   // no thread to be had: deflate here
            }
        std::lock_guard lock(mutex_);
        order_.push_back(p);
        if (alone_) {
            Compress(*p, own_);
            p->done = true;
            return;
        }
        queue_.push_back(p);
        work_.notify_one();
    }

    // Hands finished pieces to minizip in the entry's order: all of them
    // (`all`), the oldest one (`one`), or those already done.
    void WriteFinished(bool all, bool one = false) {
        for (;;) {
            Piece* p;
            {
                std::unique_lock lock(mutex_);
                if (order_.empty()) return;
                p = order_.front();
                if (!p->done) {
                    if (!all && !one) return;
                    done_.wait(lock, [p] { return p->done; });
                }
                order_.pop_front();
            }
            if (p->failed && error_ == kZipOk) error_ = kZipInternalError;
            if (error_ == kZipOk) {
                crc_ = crc32_combine(crc_, p->crc, static_cast<z_off_t>(p->inLen));
                size_ += p->inLen;
                error_ = realWrite(entry_, p->out, static_cast<unsigned>(p->outLen));
            }
            free_.push_back(p);
            if (one) return;
        }
    }

    void Work() {
        Deflater d;
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            Piece* p = queue_.front();
            queue_.pop_front();
            lock.unlock();
            Compress(*p, d);
            lock.lock();
            p->done = true;
            done_.notify_all();
        }
    }

    const unsigned workers_;
    std::vector<Piece> pieces_;
    Region region_;
    std::vector<Piece*> free_;
    Deflater own_;

    // The entry taken over; only the opening thread touches these.
    void* entry_ = nullptr;
    DeflateParams params_;
    std::uint64_t size_ = 0;
    unsigned long crc_ = 0;
    int error_ = kZipOk;
    Piece* filling_ = nullptr;
    unsigned char tail_[kWindow];
    std::size_t tailLen_ = 0;

    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::deque<Piece*> order_;   // submitted, in the entry's order
    std::deque<Piece*> queue_;   // waiting for a worker
    bool stop_ = false;
    bool alone_ = false;
    std::vector<std::thread> pool_;
};

namespace {
thread_local ParallelZipEntries::Packer* active = nullptr;
}

ParallelZipEntries::ParallelZipEntries() : packer_(std::make_unique<Packer>()) { active = packer_.get(); }

ParallelZipEntries::~ParallelZipEntries() { active = nullptr; }

}  // namespace talvo::tables

using talvo::tables::active;

// At zlib's default level packing costs as much as writing the sheet: a
// caller that leaves the level to minizip gets the fastest (still a plain
// deflated file, a little larger); one that asks for a level keeps it.
// While a ParallelZipEntries lives on this thread, a deflated entry without
// password is opened raw and deflated by it.
extern "C" int zipOpenNewFileInZip4_64(void* file, const char* filename, const void* zipfi,
                                       const void* extrafield_local, unsigned size_extrafield_local,
                                       const void* extrafield_global, unsigned size_extrafield_global,
                                       const char* comment, int method, int level, int raw, int windowBits,
                                       int memLevel, int strategy, const char* password,
                                       unsigned long crcForCrypting, unsigned long versionMadeBy,
                                       unsigned long flagBase, int zip64) {
    if (!realOpen) return kZipInternalError;   // the caller reports the failed file
    if (method == Z_DEFLATED && level == Z_DEFAULT_COMPRESSION) level = Z_BEST_SPEED;
    const bool takeOver = active && active->Ready() && method == Z_DEFLATED && !raw &&
                          windowBits == -MAX_WBITS && !password;
    const int rc = realOpen(file, filename, zipfi, extrafield_local, size_extrafield_local, extrafield_global,
                            size_extrafield_global, comment, method, level, raw || takeOver, windowBits, memLevel,
                            strategy, password, crcForCrypting, versionMadeBy, flagBase, zip64);
    if (takeOver && rc == kZipOk) active->Begin(file, {level, memLevel, strategy});
    return rc;
}

// Nothing may leave these for minizip's C frames but an error code.
extern "C" int zipWriteInFileInZip(void* file, const void* buf, unsigned len) {
    if (active && active->Owns(file)) try {
            return active->Write(buf, len);
        } catch (...) {
            return kZipInternalError;
        }
    return realWrite ? realWrite(file, buf, len) : kZipInternalError;
}

extern "C" int zipCloseFileInZip(void* file) {
    if (active && active->Owns(file)) try {
            return active->Close();
        } catch (...) {
            return kZipInternalError;
        }
    return realClose ? realClose(file) : kZipInternalError;
}
