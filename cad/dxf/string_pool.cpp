/*
 * Gives text an address that stays put while the pool holds it, by keeping whole buffers handed
 * over and copying smaller pieces one after another into shared chunks.
 */
#include "cad/dxf/string_pool.h"

#include <cstring>

namespace talvo::cad {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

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

std::string_view StringPool::Keep(std::string_view text) {
    if (text.empty()) return {};
    // Text over 16384 bytes gets a block of its own and leaves the open chunk as it is, so
    // starting a new chunk wastes at most 16383 bytes of the last.
    if (text.size() > kChunk / 4) {
        char* big = NewChunk(text.size());
        std::memcpy(big, text.data(), text.size());
        return {big, text.size()};
    }
    if (left_ < text.size()) {
        cursor_ = NewChunk(kChunk);
        left_ = kChunk;
    }
    std::memcpy(cursor_, text.data(), text.size());
    std::string_view kept{cursor_, text.size()};
    cursor_ += text.size();
    left_ -= text.size();
    return kept;
}

}  // namespace talvo::cad
