#include "cad/dxf/string_pool.h"

#include <cstring>

namespace talvo::cad {

namespace {
constexpr std::size_t kChunk = 64 * 1024;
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

std::string_view StringPool::Keep(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > kChunk / 4) {
        auto big = std::make_unique_for_overwrite<char[]>(text.size());
        std::memcpy(big.get(), text.data(), text.size());
        const char* p = big.get();
        blocks_.push_back(std::move(big));
        return {p, text.size()};
    }
    if (left_ < text.size()) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kChunk));
        cursor_ = blocks_.back().get();
        left_ = kChunk;
    }
    std::memcpy(cursor_, text.data(), text.size());
    std::string_view kept{cursor_, text.size()};
    cursor_ += text.size();
    left_ -= text.size();
    return kept;
}

}  // namespace talvo::cad
