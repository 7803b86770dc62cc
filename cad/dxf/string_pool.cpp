#include "cad/dxf/string_pool.h"

#include <cstdint>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace talvo::cad {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// Past this much text the pool grows in huge pages: a drawing that gains a
// million entities keeps hundreds of megabytes here, and on some machines
// each fresh small page costs microseconds to touch the first time.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeFrom = 4 * kHugePage;

}  // namespace

StringPool::LargeChunk::~LargeChunk() {
#if defined(__linux__)
    munmap(p, size);
#endif
}

char* StringPool::Adopt(std::unique_ptr<char[]> buffer) {
    char* p = buffer.get();
    blocks_.push_back(std::move(buffer));
    return p;
}

char* StringPool::Adopt(std::string text) {
    // Held by pointer: moving a short string would move its characters.
    texts_.push_back(std::make_unique<std::string>(std::move(text)));
    return texts_.back()->data();
}

char* StringPool::NewChunk(std::size_t size) {
#if defined(__linux__)
    if (size == kHugePage) {
        // Mapped with a huge page's room to spare, then cut to the aligned
        // huge page inside, which the system may then back by one.
        void* m = mmap(nullptr, 2 * kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(m);
        const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
        if (aligned > start) munmap(m, aligned - start);
        if (const std::uintptr_t end = start + 2 * kHugePage; end > aligned + kHugePage)
            munmap(reinterpret_cast<void*>(aligned + kHugePage), end - aligned - kHugePage);
        void* p = reinterpret_cast<void*>(aligned);
        madvise(p, kHugePage, MADV_HUGEPAGE);
        large_.push_back(std::unique_ptr<LargeChunk>(new LargeChunk{p, kHugePage}));
        return static_cast<char*>(p);
    }
#endif
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    return blocks_.back().get();
}

std::string_view StringPool::Keep(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > kChunk / 4) {
        char* big = NewChunk(text.size());
        std::memcpy(big, text.data(), text.size());
        return {big, text.size()};
    }
    if (left_ < text.size()) {
        const std::size_t size = kept_ >= kLargeFrom ? kHugePage : kChunk;
        cursor_ = NewChunk(size);
        left_ = size;
        kept_ += size;
    }
    std::memcpy(cursor_, text.data(), text.size());
    std::string_view kept{cursor_, text.size()};
    cursor_ += text.size();
    left_ -= text.size();
    return kept;
}

}  // namespace talvo::cad
