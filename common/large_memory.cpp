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

// The background thread of PopulateAhead and what it has still to do.
// Made on first use and never destroyed: the thread may outlive every
// static object.
class Populator {
public:
    static Populator& Get() {
        static Populator* const p = new Populator;
        return *p;
    }

    void Add(char* from, char* to) {
        std::lock_guard lock(m_);
        if (failed_) return;
        if (!started_) {
            try {
                std::thread([this] { Run(); }).detach();
            } catch (...) {
                failed_ = true;   // no thread: the owner touches its pages itself
                return;
            }
            started_ = true;
        }
        queue_.push_back({from, to});
        wake_.notify_one();
    }

    // Nothing of [from, to) is populated once this returns.
    void Drop(char* from, char* to) {
        std::unique_lock lock(m_);
        if (!started_) return;
        for (auto it = queue_.begin(); it != queue_.end();) {
            if (it->next < to && it->end > from) {
                // Blocks are dropped whole: a range lies in one block.
                it = queue_.erase(it);
            } else {
                ++it;
            }
        }
        done_.wait(lock, [&] { return !(busy_ && busy_ < to && busy_ + kLargeBlock > from); });
    }

private:
    struct Range {
        char* next;
        char* end;
    };

    void Run() {
        std::unique_lock lock(m_);
        for (;;) {
            wake_.wait(lock, [&] { return !queue_.empty(); });
            Range& r = queue_.front();
            char* step = r.next;
            const std::size_t size = std::min<std::size_t>(kLargeBlock, static_cast<std::size_t>(r.end - step));
            r.next += size;
            if (r.next >= r.end) queue_.pop_front();
            busy_ = step;
            lock.unlock();
            Touch(step, size);
            lock.lock();
            busy_ = nullptr;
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
    char* busy_ = nullptr;   // the step being populated
    bool started_ = false;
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
