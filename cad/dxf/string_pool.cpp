#include "cad/dxf/string_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "common/large_memory.h"

namespace talvo::cad {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// A pool that outgrows a few chunks grows in huge pages: a drawing that
// gains a million entities keeps hundreds of megabytes here, and on some
// machines each fresh small page costs microseconds to touch the first
// time. The first large chunk is made then and faulted in ahead; the pool
// moves over once that is done. A pool that stays small takes none.
constexpr std::size_t kHugePage = common::kLargeBlock;
constexpr std::size_t kLargeFrom = 4 * kChunk;
constexpr std::size_t kLargestChunk = 8 * kHugePage;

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

std::unique_ptr<StringPool::LargeChunk> StringPool::MakeLargeChunk(std::size_t size) {
    auto chunk = std::unique_ptr<LargeChunk>(new LargeChunk{nullptr, 0});
    chunk->p = common::AllocateLarge(size);
    chunk->size = size;
    return chunk;
}

std::size_t StringPool::LargeChunkSize(std::size_t kept) {
    return std::clamp(kept / 4 / kHugePage * kHugePage, kHugePage, kLargestChunk);
}

void StringPool::MakeSpare(std::size_t size) {
    try {
        spare_ = MakeLargeChunk(size);
        common::PopulateAhead(spare_->p, spare_->size);
    } catch (const std::bad_alloc&) {
        // Made when it is needed, if there is room then.
    }
}

bool StringPool::SpareReady() const { return spare_ && common::PopulatedAhead(spare_->p, kHugePage); }

char* StringPool::TakeSpare(std::size_t& size) {
    large_.reserve(large_.size() + 1);
    large_.push_back(std::move(spare_));
    size = large_.back()->size;
    return static_cast<char*>(large_.back()->p);
}

std::string_view StringPool::Keep(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > kChunk / 4) {
        char* big = NewChunk(text.size());
        std::memcpy(big, text.data(), text.size());
        return {big, text.size()};
    }
    if (left_ < text.size()) {
        // Until the next large chunk's front is faulted in, small chunks
        // cost a few small faults where that huge page would cost
        // milliseconds to fault in on the spot.
        std::size_t size = kChunk;
        cursor_ = SpareReady() ? TakeSpare(size) : NewChunk(size);
        left_ = size;
        kept_ += size;
        // A pool that fills one large chunk soon fills the next: it is made
        // now and faulted in while this one fills.
        if (!spare_ && kept_ >= kLargeFrom) MakeSpare(LargeChunkSize(kept_));
    }
    std::memcpy(cursor_, text.data(), text.size());
    std::string_view kept{cursor_, text.size()};
    cursor_ += text.size();
    left_ -= text.size();
    return kept;
}

}  // namespace talvo::cad
