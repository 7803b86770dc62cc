#include "common/large_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace talvo::common {

namespace {

std::size_t RoundedUp(std::size_t bytes) {
    if (bytes > std::size_t(-1) - kLargeBlock) throw std::bad_alloc();
    return (bytes + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
}

// The background threads of PopulateAhead and what they have still to do.
// Made on first use and never destroyed: the threads may outlive every
// static object. On a virtual machine a fresh huge page may keep a thread
// for milliseconds while the host backs it, and an owner fills hundreds of
// megabytes a second: one thread falls behind, so up to kThreads take
// different 2 MiB steps at once, oldest range first. A thread is started
// only when more steps wait than threads run; idle ones sleep on the lock.
class Populator {
public:
    static Populator& Get() {
        static Populator* const p = new Populator;
        return *p;
    }

    void Add(char* from, char* to) {
        std::lock_guard lock(m_);
        if (failed_) return;
        queue_.push_back({from, to});
        waiting_ += Steps(from, to);
        if (waiting_ > idle_ && running_ < kThreads) {
            try {
                std::thread([this, slot = running_] { Run(busy_[slot]); }).detach();
                ++running_;
                ++idle_;
            } catch (...) {
                // No more threads: those running do the work, or with
                // none the owner touches its pages itself.
                if (running_ == 0) {
                    failed_ = true;
                    queue_.clear();
                    waiting_ = 0;
                    return;
                }
            }
        }
        wake_.notify_one();
    }

    // Nothing of [from, to) is populated once this returns.
    void Drop(char* from, char* to) {
        std::unique_lock lock(m_);
        for (auto it = queue_.begin(); it != queue_.end();) {
            if (it->next < to && it->end > from) {
                // Blocks are dropped whole: a range lies in one block.
                waiting_ -= Steps(it->next, it->end);
                it = queue_.erase(it);
            } else {
                ++it;
            }
        }
        done_.wait(lock, [&] {
            return std::none_of(std::begin(busy_), std::end(busy_),
                                [&](char* b) { return b && b < to && b + kLargeBlock > from; });
        });
    }

    bool Done(const char* from, const char* to) {
        std::lock_guard lock(m_);
        return std::none_of(queue_.begin(), queue_.end(), [&](const Range& r) { return r.next < to && r.end > from; }) &&
               std::none_of(std::begin(busy_), std::end(busy_),
                            [&](const char* b) { return b && b < to && b + kLargeBlock > from; });
    }

private:
    static constexpr int kThreads = 4;

    struct Range {
        char* next;
        char* end;
    };

    static std::size_t Steps(const char* from, const char* to) {
        return (static_cast<std::size_t>(to - from) + kLargeBlock - 1) / kLargeBlock;
    }

    void Run(char*& busy) {
        std::unique_lock lock(m_);
        for (;;) {
            wake_.wait(lock, [&] { return !queue_.empty(); });
            --idle_;
            Range& r = queue_.front();
            char* step = r.next;
            const std::size_t size = std::min<std::size_t>(kLargeBlock, static_cast<std::size_t>(r.end - step));
            r.next += size;
            if (r.next >= r.end) queue_.pop_front();
            --waiting_;
            busy = step;
            if (waiting_ > 0 && idle_ > 0) wake_.notify_one();
            lock.unlock();
            Touch(step, size);
            lock.lock();
            busy = nullptr;
            ++idle_;
            done_.notify_all();
        }
    }

    // Faults each page of [from, from + size) in by writing it with an
    // atomic add of nothing: a byte the owner writes meanwhile keeps the
    // owner's value. Faults are taken under the lock of the one mapping
    // only, where populating through madvise holds the lock of the whole
    // address space for each huge page and so stalls every mmap, munmap
    // and brk of the other threads for milliseconds.
    static void Touch(char* from, std::size_t size) {
        constexpr std::size_t kPage = 4096;
        for (std::size_t at = 0; at < size; at += kPage) __atomic_fetch_add(from + at, char{0}, __ATOMIC_RELAXED);
    }

    std::mutex m_;
    std::condition_variable wake_, done_;
    std::deque<Range> queue_;
    char* busy_[kThreads] = {};   // the step each thread populates
    std::size_t waiting_ = 0;     // steps in the queue
    std::size_t idle_ = 0;        // threads waiting for work
    int running_ = 0;
    bool failed_ = false;
};

}  // namespace

void PopulateAhead(void* memory, std::size_t bytes) noexcept {
    if (bytes == 0) return;
    char* from = static_cast<char*>(memory);
    try {
        Populator::Get().Add(from, from + bytes);
    } catch (...) {
        // No room to note it: the owner touches the pages itself.
    }
}

bool PopulatedAhead(const void* memory, std::size_t bytes) noexcept {
    const char* from = static_cast<const char*>(memory);
    try {
        return Populator::Get().Done(from, from + bytes);
    } catch (...) {
        return true;   // nothing could have been queued either
    }
}

void* AllocateLarge(std::size_t bytes) {
    const std::size_t size = RoundedUp(bytes == 0 ? 1 : bytes);
    // Mapped with one block to spare, then trimmed to a 2 MiB boundary: the
    // kernel only backs aligned 2 MiB ranges with huge pages.
    void* mapped = ::mmap(nullptr, size + kLargeBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::uintptr_t tail = aligned + size;
    const std::uintptr_t end = start + size + kLargeBlock;
    if (end > tail) ::munmap(reinterpret_cast<void*>(tail), end - tail);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void FreeLarge(void* memory, std::size_t bytes) noexcept {
    if (memory == nullptr) return;
    const std::size_t size = RoundedUp(bytes == 0 ? 1 : bytes);
    char* from = static_cast<char*>(memory);
    Populator::Get().Drop(from, from + size);
    ::munmap(memory, size);
}

void AdviseHugePages(void* memory, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t from = (start + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
    const std::uintptr_t to = (start + bytes) / kLargeBlock * kLargeBlock;
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}

}  // namespace talvo::common
