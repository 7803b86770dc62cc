#include "cad/dxf/string_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "common/large_memory.h"

namespace talvo::cad {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// Past this much text the pool grows in huge pages: a drawing that gains a
// million entities keeps hundreds of megabytes here, and on some machines
// each fresh small page costs microseconds to touch the first time.
constexpr std::size_t kHugePage = common::kLargeBlock;
constexpr std::size_t kLargeFrom = 4 * kHugePage;
constexpr std::size_t kLargestChunk = 16 * kHugePage;

}  // namespace

StringPool::LargeChunk::~LargeChunk() { common::FreeLarge(p, size); }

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
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    return blocks_.back().get();
}

char* StringPool::NewLargeChunk(std::size_t size) {
    large_.reserve(large_.size() + 1);
    void* p = common::AllocateLarge(size);
    large_.push_back(std::unique_ptr<LargeChunk>(new LargeChunk{p, size}));
    // Filled from the front: the pages past the first are faulted in
    // meanwhile.
    common::PopulateAhead(static_cast<char*>(p) + kHugePage, size - kHugePage);
    return static_cast<char*>(p);
}

std::string_view StringPool::Keep(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > kChunk / 4) {
        char* big = NewChunk(text.size());
        std::memcpy(big, text.data(), text.size());
        return {big, text.size()};
    }
    if (left_ < text.size()) {
        // Large chunks grow with the pool, to a quarter of it, at most kLargestChunk.
        const std::size_t size = kept_ < kLargeFrom
                                     ? kChunk
                                     : std::clamp(kept_ / 4 / kHugePage * kHugePage, kHugePage, kLargestChunk);
        cursor_ = size == kChunk ? NewChunk(size) : NewLargeChunk(size);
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
